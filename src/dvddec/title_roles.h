#pragma once
// Which title of a disc is its main feature and which are decoys, judged from
// the program chains alone (no video is read). Commercial discs hide the film
// among titles that play its cells in a scrambled order, loop a cell, or claim
// hours over a few sectors; a player following them shows garbage or nothing.
#include <string>
#include <vector>

#include "dvddec/disc_layout.h"
#include "dvddec/title_role_api.h"

namespace kx::dvddec {

struct TitleVerdict {
  int role = DVD_TITLE_ORDINARY;  // DVD_TITLE_*
  std::string reason;             // why a decoy is one; empty otherwise
};

// One verdict per title of `titles` (a title without a layout stays
// ordinary). The main feature is the longest title whose cells play once and
// in the order they lie on the disc, and that is no decoy.
std::vector<TitleVerdict> JudgeTitles(const std::vector<DiscTitle>& titles);

// Below this many bits per second of its claimed length, a title cannot hold
// the pictures it claims: DVD video with its sound never runs this thin.
inline constexpr double kLeastBitsPerSecond = 64000;

}  // namespace kx::dvddec
