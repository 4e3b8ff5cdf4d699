#pragma once
// A DVD subpicture as a picture to read text from: dark letters on a white
// ground, their anti-aliased edges kept as grey, cut to what is drawn and
// enlarged. Subpictures draw bright letters in a dark outline over nothing
// (four palette colours with their own transparency); the recogniser reads
// dark letters on white best, and letters some 40 pixels high better than
// the 20 or so of a DVD caption. Pure; any thread.
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kx {

struct TOcrImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;  // rows of `width` bytes, 0 black … 255 white
  bool Empty() const { return grey.empty(); }
};

// How many times larger than the subpicture the picture is made.
inline constexpr int kOcrScale = 3;

// The subpicture's bitmap rectangles on one white ground: the brightest of
// the opaque colours it uses becomes black and the darkest white, each
// weighted by its opacity, so an outline or a shadow drops away and a grey
// or yellow letter reads as well as a white one. Cut to the drawn pixels
// with a margin, then enlarged `scale` times with smooth steps. Empty when
// nothing is drawn.
TOcrImage SubpictureForOcr(const AVSubtitle& subtitle, int scale = kOcrScale);

}  // namespace kx
