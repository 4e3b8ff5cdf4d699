#pragma once
// The IFO parsing that a disc gets in a process of its own before the
// plug-in opens it: libdvdread can crash (double frees, wild reads) on
// damaged IFO files, and such a crash must end only that short-lived process.
#include <string>

namespace kx::dvddec {

// Opens the disc and parses the video manager, then title sets `firstSet`
// onwards, with libdvdread, and reports to the file descriptor `out`, one line
// each, written unbuffered so that a crash loses none:
//   "try N"        before title set N (0: the video manager) is parsed;
//   "ok 0 SETS"    the video manager is sound and names SETS title sets;
//   "ok N", "bad N" for a title set that parsed or did not;
//   "bad 0"        the disc or its video manager cannot be read;
//   "end"          all done.
// Title sets before `firstSet` are not touched.
void ProbeIfoFiles(const std::string& drive, int firstSet, int out);

}  // namespace kx::dvddec
