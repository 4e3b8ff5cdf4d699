/*
 * Finds the unfinished files LeftoverOutputFiles reports for the folder, lists them by name, asks
 * once whether to remove them, and removes each one through RemoveLeftoverPart, gathering every
 * failure into a single warning.
 */
#include "conversion/leftover_outputs.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/setup/part_file.h"
#include "profiles/output_file_name.h"

namespace kx {

void OfferLeftoverRemoval(const std::string& folder, MessageBoxes& boxes) {
  const std::vector<std::string> leftovers = LeftoverOutputFiles(folder);
  if (leftovers.empty()) return;
  std::string text = "Conversions that did not end (the program was stopped by force or the computer went off) left " +
                     std::to_string(leftovers.size()) + " unfinished file(s) in " + folder + ":\n";
  // Only the part after the last "/" is shown; a path without "/" gives npos, and npos + 1 wraps
  // to 0, so the whole path is shown.
  for (const std::string& path : leftovers) text += "  " + path.substr(path.find_last_of('/') + 1) + "\n";
  text += "They cannot be finished. Remove them?";
  if (!boxes.AskYesNo(kLeftoversCaption, text)) return;
  std::string failures;
  for (const std::string& path : leftovers)
    if (!RemoveLeftoverPart(path)) failures += "\n" + path + ": " + std::strerror(errno);
  if (!failures.empty())
    boxes.Show(kLeftoversCaption, "These files could not be removed:" + failures, MessageIcon::Warning);
}

}  // namespace kx
