#pragma once
#include <string>

namespace kx {

// Where the program finds its own files. The build tree keeps LibAV/, skin/
// and data/ beside the executables; an install puts the executables in
// PREFIX/bin, the DVD plug-in in PREFIX/lib/kestrix/LibAV and skin/ and data/
// in PREFIX/share/kestrix. The executable's folder decides which layout is in
// use, so the same binary runs from both.

// The folder holding skin/ and data/, with a trailing "/".
std::string ProgramFolder();

// The folder holding the DVD plug-in ("LibAV"), without a trailing "/";
// empty when the executable's path cannot be read.
std::string PlugInFolder();

}  // namespace kx
