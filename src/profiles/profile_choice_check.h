#pragma once
// Profile choices that no conversion can use, found before a conversion
// starts instead of as a failure deep in the encoder ("Could not write
// header", an error of the filter graph) or as a silent substitute (an
// encoder name nobody knows becoming the container's default codec, a frame
// size "320x240x2" becoming 320 by the title's height). Main thread only
// (settings store).
#include <string>

#include "profiles/output_options.h"

namespace kx {

// Empty when the profile's frame size, encoders and container go together;
// otherwise a text that names the value and the profile and says what to do.
// A frame size without "x" (or "x" first or last) is left to the output
// option builder's question.
std::string ProfileChoiceProblem(const ProfileIniFiles& ini, int code);

}  // namespace kx
