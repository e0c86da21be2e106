// A process for the tests to find in a snapshot and to terminate. It ends by itself after a
// minute, so that a failed test never leaves it behind for long.
#include <windows.h>

int main() {
  Sleep(60 * 1000);
  return 0;
}
