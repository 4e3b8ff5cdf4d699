#include "engine/text_subtitles/subpicture_image.h"

#include <algorithm>
#include <array>
#include <climits>

namespace kx {
namespace {

// Blank pixels kept around the letters at the subpicture's own size: the
// recogniser misreads letters that touch the picture's edge.
constexpr int kMarginPixels = 8;
// Ink from which a pixel counts as drawn when the picture is cut.
constexpr int kDrawnInk = 64;

struct Bounds {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  void Add(int x, int y, int w, int h) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + w);
    y1 = std::max(y1, y + h);
  }
};

bool Usable(const AVSubtitleRect& rect) {
  return rect.type == SUBTITLE_BITMAP && rect.w > 0 && rect.h > 0 && rect.data[0] != nullptr &&
         rect.data[1] != nullptr && rect.nb_colors > 0 && rect.linesize[0] >= rect.w;
}

int Luma(uint32_t argb) { return (77 * ((argb >> 16) & 0xFF) + 150 * ((argb >> 8) & 0xFF) + 29 * (argb & 0xFF)) >> 8; }

// How much of each palette entry is letter (0 … 255): its brightness between
// the darkest and the brightest opaque colour the rectangle uses, times its
// opacity. One opaque colour alone is all letter.
std::array<int, 256> InkOf(const AVSubtitleRect& rect) {
  const int colours = std::min(rect.nb_colors, 256);
  const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
  std::array<bool, 256> used{};
  for (int y = 0; y < rect.h; ++y)
    for (int x = 0; x < rect.w; ++x) used[rect.data[0][y * rect.linesize[0] + x]] = true;
  int darkest = 255, brightest = 0;
  for (int i = 0; i < colours; ++i) {
    if (!used[i] || (palette[i] >> 24) == 0) continue;
    darkest = std::min(darkest, Luma(palette[i]));
    brightest = std::max(brightest, Luma(palette[i]));
  }
  std::array<int, 256> ink{};
  for (int i = 0; i < colours; ++i) {
    const int alpha = static_cast<int>(palette[i] >> 24);
    const int level = brightest > darkest ? (Luma(palette[i]) - darkest) * 255 / (brightest - darkest) : 255;
    ink[i] = std::clamp(level, 0, 255) * alpha / 255;
  }
  return ink;
}

}  // namespace

TOcrImage SubpictureForOcr(const AVSubtitle& subtitle, int scale) {
  // The rectangles on one ground at their places: ink 0 … 255.
  Bounds canvas;
  for (unsigned r = 0; r < subtitle.num_rects; ++r)
    if (const AVSubtitleRect& rect = *subtitle.rects[r]; Usable(rect)) canvas.Add(rect.x, rect.y, rect.w, rect.h);
  if (canvas.Empty() || scale < 1) return {};
  const int width = canvas.x1 - canvas.x0, height = canvas.y1 - canvas.y0;
  std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
  Bounds drawn;
  for (unsigned r = 0; r < subtitle.num_rects; ++r) {
    const AVSubtitleRect& rect = *subtitle.rects[r];
    if (!Usable(rect)) continue;
    const std::array<int, 256> inkOf = InkOf(rect);
    for (int y = 0; y < rect.h; ++y)
      for (int x = 0; x < rect.w; ++x) {
        const int value = inkOf[rect.data[0][y * rect.linesize[0] + x]];
        uint8_t& pixel = ink[static_cast<size_t>(rect.y - canvas.y0 + y) * width + (rect.x - canvas.x0 + x)];
        pixel = static_cast<uint8_t>(std::max<int>(pixel, value));
        if (value >= kDrawnInk) drawn.Add(rect.x - canvas.x0 + x, rect.y - canvas.y0 + y, 1, 1);
      }
  }
  if (drawn.Empty()) return {};
  // Cut with a margin (blank where it reaches past the canvas), then enlarge.
  const int x0 = drawn.x0 - kMarginPixels, y0 = drawn.y0 - kMarginPixels;
  const int cutWidth = drawn.x1 - drawn.x0 + 2 * kMarginPixels, cutHeight = drawn.y1 - drawn.y0 + 2 * kMarginPixels;
  const auto inkAt = [&](int x, int y) -> int {
    x += x0;
    y += y0;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return ink[static_cast<size_t>(y) * width + x];
  };
  TOcrImage image;
  image.width = cutWidth * scale;
  image.height = cutHeight * scale;
  image.grey.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Sample centres, in 1/scale steps between the source pixels' centres.
    // 2·scale × the source row, less half a pixel; the first half pixel is the first row's.
    const int sy = std::max(2 * y + 1 - scale, 0);
    const int row = sy / (2 * scale), fy = sy % (2 * scale);
    for (int x = 0; x < image.width; ++x) {
      const int sx = std::max(2 * x + 1 - scale, 0);
      const int col = sx / (2 * scale), fx = sx % (2 * scale);
      const int top = inkAt(col, row) * (2 * scale - fx) + inkAt(col + 1, row) * fx;
      const int bottom = inkAt(col, row + 1) * (2 * scale - fx) + inkAt(col + 1, row + 1) * fx;
      const int value = (top * (2 * scale - fy) + bottom * fy) / (4 * scale * scale);
      image.grey[static_cast<size_t>(y) * image.width + x] = static_cast<uint8_t>(255 - value);
    }
  }
  return image;
}

}  // namespace kx
