#pragma once
// How a title's picture is fitted into an output frame as a player shows it:
// the display shapes of pictures and frames, letterbox bars, and the side or
// top crops of pan and scan to 4:3. Stored pixels of a DVD are not square
// (720 × 576 is shown 4:3 or 16:9), so every decision here is made on display
// shapes and only then turned into pixels.
#include <string>

#include "dvddec/dvddec_api.h"

namespace kx {

// A display shape, width : height, kept as a reduced integer ratio so that it
// can be handed to the encoder exactly.
struct Shape {
  long long num = 4, den = 3;
  double Value() const { return static_cast<double>(num) / static_cast<double>(den); }
  std::string Text() const { return std::to_string(num) + ":" + std::to_string(den); }
};
Shape MakeShape(long long num, long long den);

// The title's display aspect from the disc's code: 16:9 for code 3, else 4:3.
Shape TitleShape(const TDVDTitleInfo& title);
// The display shape of the cw × ch part of the title's stored picture.
Shape PictureShape(const TDVDTitleInfo& title, int cw, int ch);
// How wide one pixel of a width × height picture of the title is shown
// against its height; 1 without a size.
double PixelAspect(const TDVDTitleInfo& title, int width, int height);

struct Pads {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Bars that keep a picture of display shape `picture` inside a W × H frame
// shown at `frame`, each an even count and alike on opposite edges. No bars
// when a size is not positive or the shapes differ by less than the rounding.
Pads LetterboxPads(Shape picture, int W, int H, Shape frame);
// "scale=…,pad=…" that draws the picture into W × H with those bars.
std::string LetterboxFilter(int W, int H, const Pads& pads);

// Pan and scan of a cw × ch stored picture of display shape `picture`: the
// extra crop for each of two opposite edges that leaves a 4:3 display shape,
// left and right for a wide picture, top and bottom for a tall one.
struct PanCrop {
  enum class Edges { None, LeftRight, TopBottom } edges = Edges::None;
  int extra = 0;
};
PanCrop PanScanCrop(Shape picture, int cw, int ch);

}  // namespace kx
