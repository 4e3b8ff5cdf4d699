#pragma once
// Whether a title can still be set up under the limit of open files. Each
// title set up keeps its disc input open until its turn; past the limit the
// settings file could no longer be opened and would read as its defaults, so
// the title would convert with another profile into another folder. Any
// thread.
#include <string>

namespace kx {

// Empty while `settingsIni` can be opened with room for the files a run
// opens besides (its output, its lock); otherwise why not and what to do.
std::string OpenFilesProblem(const std::string& settingsIni);

}  // namespace kx
