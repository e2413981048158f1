#include "lib/run.h"
#include "platform/memory.h"

int main() {
  calverond::platform::release_large_blocks_on_free();
  calverond::lib::run();
  return 0;
}
