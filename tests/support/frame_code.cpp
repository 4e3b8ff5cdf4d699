#include "frame_code.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
}

namespace kx::test {
namespace {

constexpr int kBlocks = 16;
constexpr int kCodeBits = 12;
constexpr int kWhiteAbove = 180, kBlackBelow = 70;

int Luma(const AVFrame& picture, int x, int y) { return picture.data[0][y * picture.linesize[0] + x]; }

// A row of blocks: where it lies in the picture (bars around it excluded).
struct BlockRow {
  int left, right;  // first and last column of its white end blocks
  int y;            // its middle line
  double BlockWidth() const { return (right - left + 1.0) / kBlocks; }
};

// The first row of blocks, met from the top or from the bottom, that is white
// at both ends: its first line spans more than half the picture in white.
std::optional<BlockRow> FindRow(const AVFrame& picture, bool fromTop) {
  const int step = fromTop ? 1 : -1;
  for (int y = fromTop ? 0 : picture.height - 1; y >= 0 && y < picture.height; y += step) {
    int left = 0, right = picture.width - 1;
    while (left < picture.width && Luma(picture, left, y) <= kWhiteAbove) ++left;
    while (right > left && Luma(picture, right, y) <= kWhiteAbove) --right;
    if (right - left < picture.width / 2) continue;
    int end = y;
    while (end + step >= 0 && end + step < picture.height && Luma(picture, left + 1, end + step) > kWhiteAbove)
      end += step;
    return BlockRow{left, right, (y + end) / 2};
  }
  return std::nullopt;
}

// Mean luma in the middle of block `column` of `row`, over a third of its
// width and three lines.
double BlockLuma(const AVFrame& picture, const BlockRow& row, int column) {
  const double width = row.BlockWidth();
  const int centre = row.left + static_cast<int>((column + 0.5) * width);
  const int half = std::max(1, static_cast<int>(width / 6));
  double sum = 0;
  int count = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -half; dx <= half; ++dx, ++count)
      sum += Luma(picture, centre + dx, std::clamp(row.y + dy, 0, picture.height - 1));
  return sum / count;
}

}  // namespace

int FrameCodeOf(const AVFrame& picture) {
  const std::optional<BlockRow> row = FindRow(picture, true);
  if (!row) return -1;
  auto white = [&](int column) { return BlockLuma(picture, *row, column) > kWhiteAbove; };
  auto black = [&](int column) { return BlockLuma(picture, *row, column) < kBlackBelow; };
  if (!white(0) || !black(1) || !black(kBlocks - 2) || !white(kBlocks - 1)) return -1;
  int number = 0;
  for (int bit = 0; bit < kCodeBits; ++bit) {
    if (!white(2 + bit) && !black(2 + bit)) return -1;
    number = number * 2 + (white(2 + bit) ? 1 : 0);
  }
  return number;
}

bool HasSyncFlash(const AVFrame& picture) {
  const std::optional<BlockRow> row = FindRow(picture, false);
  if (!row || row->y < picture.height / 2) return false;
  for (int column = 0; column < kBlocks; ++column)
    if (BlockLuma(picture, *row, column) <= kWhiteAbove) return false;
  return true;
}

}  // namespace kx::test
