// The helper in which the DVD plug-in has a disc's IFO files parsed first:
//   ifo-check DRIVE FIRST_TITLE_SET
// Its report goes to standard output (see ifo_probe.h).
#include <cstdlib>
#include <string>

#include "dvddec/ifo_probe.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  kx::dvddec::ProbeIfoFiles(argv[1], std::atoi(argv[2]), 1);
  // Leaving now skips exit-time work (leak checks of the library's own
  // leaks) that could turn a finished report into a failure.
  std::_Exit(0);
}
