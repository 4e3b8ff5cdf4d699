/*
 * Reads and stores the parallel-title count, bounded by the cores the calling thread may run on.
 */
#include "app/parallel_titles.h"

#include <sched.h>

#include <algorithm>

#include "app/settings_store.h"

namespace kx {

int MaxParallelTitles() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(CPU_COUNT(&cores), 1);
}

int DefaultParallelTitles() { return std::max(MaxParallelTitles() / 2, 1); }

int ReadParallelTitles(const std::string& iniPath) {
  const int stored = ReadInteger(iniPath, kSettingsSection, kParallelTitlesKey, 0);
  // With 8 usable cores, a stored 12 reads as 8, and a stored 0 or a missing key reads as 4.
  return stored >= 1 ? std::min(stored, MaxParallelTitles()) : DefaultParallelTitles();
}

void StoreParallelTitles(const std::string& iniPath, int titles) {
  WriteInteger(iniPath, kSettingsSection, kParallelTitlesKey, std::clamp(titles, 1, MaxParallelTitles()));
}

}  // namespace kx
