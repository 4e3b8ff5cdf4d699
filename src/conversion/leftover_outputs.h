#pragma once
// At the window's start: the unfinished files that conversions which died
// (the program killed, the computer off) left in the output folder are
// offered for removal. Main thread; asks through `boxes`.
#include <string>

#include "app/message_boxes.h"

namespace kx {

inline constexpr char kLeftoversCaption[] = "Unfinished files";

// Asks once when `folder` holds leftovers (LeftoverOutputFiles): Yes removes
// them, and any that cannot be removed is told with the reason. No keeps
// them; they are offered again at the next start.
void OfferLeftoverRemoval(const std::string& folder, MessageBoxes& boxes);

}  // namespace kx
