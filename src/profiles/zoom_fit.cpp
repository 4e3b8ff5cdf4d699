/*
 * Computes display shapes and how a picture fits a frame. MakeShape reduces a ratio, and
 * PictureShape turns a stored crop into a display shape. LetterboxPads and PanScanCrop compare
 * such shapes and only then decide bars or crops in pixels.
 */
#include "profiles/zoom_fit.h"

#include <cmath>
#include <numeric>

namespace kx {

Shape MakeShape(long long num, long long den) {
  // Non-positive parts give 1:1; otherwise both parts are divided by their gcd, so 1920:1080
  // becomes 16:9.
  if (num <= 0 || den <= 0) return {1, 1};
  const long long divisor = std::gcd(num, den);
  return {num / divisor, den / divisor};
}

Shape TitleShape(const TDVDTitleInfo& title) { return title.AspectRatio == 3 ? Shape{16, 9} : Shape{4, 3}; }

Shape PictureShape(const TDVDTitleInfo& title, int cw, int ch) {
  const Shape whole = TitleShape(title);
  if (title.Width <= 0 || title.Height <= 0 || cw <= 0 || ch <= 0) return whole;
  // The stored pixel is (whole × height / width) wide; cw of them across ch lines.
  return MakeShape(static_cast<long long>(cw) * whole.num * title.Height,
                   static_cast<long long>(ch) * whole.den * title.Width);
}

double PixelAspect(const TDVDTitleInfo& title, int width, int height) {
  return width > 0 && height > 0 ? TitleShape(title).Value() * height / width : 1;
}

Pads LetterboxPads(Shape picture, int W, int H, Shape frame) {
  Pads pads;
  if (W <= 0 || H <= 0) return pads;
  const double ratio = picture.Value() / frame.Value();
  if (ratio > 1) {
    const int shown = static_cast<int>(std::lround(H / ratio));
    // Example: a 16:9 picture in a 640×480 frame shown at 4:3 gives ratio 4/3, so 360 lines are
    // shown and each bar is 2·(120/4) = 60. Dividing by 4 and doubling keeps every bar even.
    pads.top = pads.bottom = 2 * ((H - shown) / 4);
  } else if (ratio < 1) {
    const int shown = static_cast<int>(std::lround(W * ratio));
    pads.left = pads.right = 2 * ((W - shown) / 4);
  }
  return pads;
}

std::string LetterboxFilter(int W, int H, const Pads& pads) {
  return "scale=" + std::to_string(W - pads.left - pads.right) + ":" + std::to_string(H - pads.top - pads.bottom) +
         ",pad=" + std::to_string(W) + ":" + std::to_string(H) + ":" + std::to_string(pads.left) + ":" +
         std::to_string(pads.top);
}

PanCrop PanScanCrop(Shape picture, int cw, int ch) {
  PanCrop crop;
  if (cw <= 0 || ch <= 0) return crop;
  // Compared and cut in integers: picture.num / picture.den against 4 / 3.
  const long long wide = 3 * picture.num, narrow = 4 * picture.den;
  if (wide > narrow) {
    crop.edges = PanCrop::Edges::LeftRight;
    // Example: a 16:9 picture 720 wide gives wide 48 and narrow 36, so each side loses (720 −
    // 540)/2 = 90 pixels.
    crop.extra = static_cast<int>((cw - cw * narrow / wide) / 2);
  } else if (wide < narrow) {
    crop.edges = PanCrop::Edges::TopBottom;
    crop.extra = static_cast<int>((ch - ch * wide / narrow) / 2);
  }
  return crop;
}

}  // namespace kx
