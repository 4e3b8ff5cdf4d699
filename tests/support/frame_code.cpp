#include "frame_code.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

namespace kx::test {
namespace {

constexpr int kBlocks = 16;
constexpr int kCodeBits = 12;
constexpr int kWhiteAbove = 180, kBlackBelow = 70;

int Luma(const AVFrame& picture, int x, int y) { return picture.data[0][y * picture.linesize[0] + x]; }

// Mean luma around (x, y), over a quarter of a block's width and three lines.
double MeanLuma(const AVFrame& picture, int x, int y) {
  const int half = std::max(1, picture.width / kBlocks / 8);
  double sum = 0;
  int count = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -half; dx <= half; ++dx, ++count) sum += Luma(picture, x + dx, std::clamp(y + dy, 0, picture.height - 1));
  return sum / count;
}

// The middle line of the first white run in the first block column, met
// from the top or from the bottom; -1 when there is none. Bars above and
// below the picture (letterboxing) are passed over this way.
int WhiteRunMiddle(const AVFrame& picture, bool fromTop) {
  const int x = picture.width / kBlocks / 2;
  const int step = fromTop ? 1 : -1;
  int y = fromTop ? 0 : picture.height - 1;
  while (y >= 0 && y < picture.height && Luma(picture, x, y) <= kWhiteAbove) y += step;
  const int first = y;
  while (y >= 0 && y < picture.height && Luma(picture, x, y) > kWhiteAbove) y += step;
  if (first < 0 || first >= picture.height) return -1;
  return (first + y - step) / 2;
}

double BlockLuma(const AVFrame& picture, int column, int y) {
  return MeanLuma(picture, (2 * column + 1) * picture.width / (2 * kBlocks), y);
}

}  // namespace

int FrameCodeOf(const AVFrame& picture) {
  const int y = WhiteRunMiddle(picture, true);
  if (y < 0) return -1;
  auto white = [&](int column) { return BlockLuma(picture, column, y) > kWhiteAbove; };
  auto black = [&](int column) { return BlockLuma(picture, column, y) < kBlackBelow; };
  if (!white(0) || !black(1) || !black(kBlocks - 2) || !white(kBlocks - 1)) return -1;
  int number = 0;
  for (int bit = 0; bit < kCodeBits; ++bit) {
    if (!white(2 + bit) && !black(2 + bit)) return -1;
    number = number * 2 + (white(2 + bit) ? 1 : 0);
  }
  return number;
}

bool HasSyncFlash(const AVFrame& picture) {
  const int y = WhiteRunMiddle(picture, false);
  if (y < picture.height / 2) return false;
  for (int column = 0; column < kBlocks; ++column)
    if (BlockLuma(picture, column, y) <= kWhiteAbove) return false;
  return true;
}

}  // namespace kx::test
