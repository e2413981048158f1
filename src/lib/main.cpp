/*
 * Settles the heap before run, which starts further threads.
 */
#include "lib/run.h"
#include "platform/memory.h"

int main() {
  calverond::platform::use_one_heap_for_all_threads();
  calverond::lib::run();
  return 0;
}
