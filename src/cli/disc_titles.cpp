/*
 * Wraps ReadDiscTitles so that the plug-in's log lines reach standard error with a "dvddec:"
 * prefix, except while titles are being read.
 */
#include "cli/disc_titles.h"

#include <atomic>
#include <cstdio>

#include "dvd/dvd_plug_in.h"

namespace kx::cli {
namespace {

std::atomic<bool> g_readingTitles{false};

// Any thread: conversions log from their workers.
void PrintPlugInLine(int, const char* message) {
  if (!g_readingTitles.load()) std::fprintf(stderr, "dvddec: %s\n", message);
}

}  // namespace

std::vector<DiscTitle> ReadTitlesOf(const std::string& drive, MessageBoxes& messages) {
  DVDPlugIn::SetLogCallback(&PrintPlugInLine);
  // While this flag is set, the callback drops each line; it does not keep them.
  g_readingTitles.store(true);
  std::vector<DiscTitle> titles = ReadDiscTitles(drive, messages);
  g_readingTitles.store(false);
  return titles;
}

}  // namespace kx::cli
