#include "lib/run.h"

int main() {
  calverond::lib::run();
  return 0;
}
