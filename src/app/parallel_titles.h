#pragma once
// "Titles converted at once", kept in the settings file's section "settings":
// how many titles a run converts side by side, 1 … the number of cores.
#include <string>

namespace kx {

inline constexpr char kParallelTitlesKey[] = "parallelTitles";

// The cores this process may run on (at least 1).
int MaxParallelTitles();
// Half of them, at least 1.
int DefaultParallelTitles();

// The stored count; one above the cores (a file from a larger machine) is
// cut to them, a missing or non-positive one reads as the default.
int ReadParallelTitles(const std::string& iniPath);
// Raises SettingsError.
void StoreParallelTitles(const std::string& iniPath, int titles);

}  // namespace kx
