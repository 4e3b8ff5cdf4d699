#pragma once
// A disc's titles read for the command line. The DVD plug-in logs each
// problem it finds on the terminal; while the titles are read the disc
// opening tells those problems itself, with their reasons, so the plug-in's
// own lines would say each one twice. Main thread.
#include <string>
#include <vector>

#include "app/disc_opening.h"
#include "app/message_boxes.h"

namespace kx::cli {

// ReadDiscTitles, with the plug-in's log lines ("dvddec: …" on standard
// error) held back while it runs and printed again afterwards.
std::vector<DiscTitle> ReadTitlesOf(const std::string& drive, MessageBoxes& messages);

}  // namespace kx::cli
