/*
 * Turns a BGRA overlay placed at (x, y) into fixed-point take and put values for each sample of
 * the three planes it touches, then blends them onto planar YUV pictures. The constructor fills a
 * LumaGrid with fractions over the clipped overlay, copies it into the luma Plane, and builds each
 * chroma Plane by weighting grid samples with SiteTaps. Plane::Add stores the fractions in 16-bit
 * halves, and BlendOnto only reads them, once per picture.
 */
#include "edit/planar_overlay.h"

#include <algorithm>
#include <cmath>

#include "edit/yuv_levels.h"

namespace kx {
namespace {

// Take and put are kept as fractions of 65536, which BlendOnto's >> 16 divides out.
constexpr double kOne = 65536;

struct Tap {
  int offset;
  double weight;
};

// The luma samples a chroma sample stands for along one axis, from the
// luma position of its index << shift.
std::vector<Tap> SiteTaps(int shift, bool cosited) {
  if (shift == 0) return {{0, 1.0}};
  if (shift == 1) return cosited ? std::vector<Tap>{{-1, 0.25}, {0, 0.5}, {1, 0.25}} : std::vector<Tap>{{0, 0.5}, {1, 0.5}};
  std::vector<Tap> taps;
  // Wider subsampling gets a box of 1 << shift equal taps from the site on; for shift 2, that is
  // four taps of 0.25. Every tap set sums to 1.
  for (int i = 0; i < 1 << shift; ++i) taps.push_back({i, 1.0 / (1 << shift)});
  return taps;
}

// The blend over a rectangle of luma positions, plane by plane, in fractions.
struct LumaGrid {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<double> take;              // per position
  std::array<std::vector<double>, 3> put;  // per plane, per position

  // Outside the rectangle both are 0, so chroma taps that fall off the overlay leave the picture
  // there, and edge chroma samples blend only partly.
  double Take(int x, int y) const { return Inside(x, y) ? take[Index(x, y)] : 0.0; }
  double Put(int plane, int x, int y) const { return Inside(x, y) ? put[plane][Index(x, y)] : 0.0; }
  bool Inside(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y - top) * width + (x - left); }
};

}  // namespace

void TPlanarOverlay::Plane::Add(double take, double put) {
  // The added half makes BlendOnto's truncating shift round to nearest. For example, put 100.5
  // gives 6586368 + 32768 = 6619136, stored as PutHigh 101 and PutLow 0.
  const std::int32_t withHalf = static_cast<std::int32_t>(std::lround(put * kOne)) + 32768;
  Take.push_back(static_cast<std::uint16_t>(std::lround(take * kOne)));
  PutHigh.push_back(static_cast<std::int16_t>(withHalf >> 16));
  PutLow.push_back(static_cast<std::uint16_t>(withHalf & 0xffff));
}

bool SameLayout(const TPlanarPicture& a, const TPlanarPicture& b) {
  return a.Width == b.Width && a.Height == b.Height && a.ChromaShiftX == b.ChromaShiftX &&
         a.ChromaShiftY == b.ChromaShiftY && a.FullRange == b.FullRange && a.ChromaCositedX == b.ChromaCositedX &&
         a.ChromaCositedY == b.ChromaCositedY;
}

TPlanarOverlay::TPlanarOverlay(const TOverlay& overlay, int x, int y, int alpha, const TPlanarPicture& layout) {
  // Dividing by 256 keeps mix at most 255/256, so take * 65536 stays at most 65280 and fits Take's
  // 16 bits.
  const double mix = std::clamp(alpha, 0, 255) / 256.0;
  // 64-bit: positions come from job records and may be anywhere.
  const auto cut = [](std::int64_t from, int size, int limit) {
    return std::pair{static_cast<int>(std::clamp<std::int64_t>(from, 0, limit)),
                     static_cast<int>(std::clamp<std::int64_t>(from + size, 0, limit))};
  };
  const auto [left, right] = cut(x, overlay.Width, layout.Width);
  const auto [top, bottom] = cut(y, overlay.Height, layout.Height);
  // With nothing to blend, every Plane stays empty and BlendOnto writes nothing.
  if (mix == 0 || left >= right || top >= bottom) return;

  LumaGrid grid{left, top, right - left, bottom - top, {}, {}};
  const std::size_t count = static_cast<std::size_t>(grid.width) * grid.height;
  grid.take.resize(count);
  for (auto& plane : grid.put) plane.resize(count);
  const std::array<double, 3> offsets = YuvOffsets(layout.FullRange);
  for (int row = top; row < bottom; ++row) {
    // Picture position (left, row) is overlay row row - y, column left - x, at four bytes a pixel.
    const std::uint8_t* bgra = overlay.Row(static_cast<int>(row - std::int64_t{y})) + (left - std::int64_t{x}) * 4;
    for (int col = left; col < right; ++col, bgra += 4) {
      const double coverage = bgra[3] / 255.0;
      const std::array<double, 3> colour = YuvContribution(bgra[2], bgra[1], bgra[0], layout.FullRange);
      const std::size_t i = grid.Index(col, row);
      grid.take[i] = mix * coverage;
      for (int p = 0; p < 3; ++p) grid.put[p][i] = mix * (colour[p] + coverage * offsets[p]);
    }
  }

  Plane& luma = planes_[0];
  luma = {grid.left, grid.top, grid.width, grid.height, {}, {}, {}};
  for (std::size_t i = 0; i < count; ++i) luma.Add(grid.take[i], grid.put[0][i]);

  const int shiftX = layout.ChromaShiftX, shiftY = layout.ChromaShiftY;
  const std::vector<Tap> tapsX = SiteTaps(shiftX, layout.ChromaCositedX);
  const std::vector<Tap> tapsY = SiteTaps(shiftY, layout.ChromaCositedY);
  // Every chroma sample whose taps reach the grid.
  const auto span = [](int first, int end, const std::vector<Tap>& taps, int shift, int limit) {
    // Example, on a cosited halved axis (taps -1…1) with grid columns 5…8: low = (5 - 1 + 1) >> 1
    // = 2 and high = ((9 - 1 + 1) >> 1) + 1 = 5, so chroma 2…4. Chroma 1 (luma 1…3) and chroma 5
    // (luma 9…11) miss the grid.
    const int low = std::max(0, (first - taps.back().offset + (1 << shift) - 1) >> shift);
    const int high = std::min(limit, ((end - 1 - taps.front().offset) >> shift) + 1);
    // The max keeps the span empty, not negative, when the clamp to the chroma plane crosses it.
    return std::pair{low, std::max(low, high)};
  };
  const auto [chromaLeft, chromaRight] = span(left, right, tapsX, shiftX, layout.ChromaWidth());
  const auto [chromaTop, chromaBottom] = span(top, bottom, tapsY, shiftY, layout.ChromaHeight());
  for (int p = 1; p < 3; ++p) {
    Plane& chroma = planes_[p];
    chroma = {chromaLeft, chromaTop, chromaRight - chromaLeft, chromaBottom - chromaTop, {}, {}, {}};
    for (int cy = chromaTop; cy < chromaBottom; ++cy)
      for (int cx = chromaLeft; cx < chromaRight; ++cx) {
        double take = 0, put = 0;
        for (const Tap& ty : tapsY)
          for (const Tap& tx : tapsX) {
            const int lx = (cx << shiftX) + tx.offset, ly = (cy << shiftY) + ty.offset;
            take += tx.weight * ty.weight * grid.Take(lx, ly);
            put += tx.weight * ty.weight * grid.Put(p, lx, ly);
          }
        chroma.Add(take, put);
      }
  }
}

void TPlanarOverlay::BlendOnto(TPlanarPicture& picture) const {
  for (int p = 0; p < 3; ++p) {
    const Plane& plane = planes_[p];
    for (int row = 0; row < plane.Height; ++row) {
      // Plane coordinates are in that plane's own samples, so Left and Top index it directly.
      std::uint8_t* out = picture.Planes[p] + static_cast<std::ptrdiff_t>(picture.Strides[p]) * (plane.Top + row) + plane.Left;
      const std::size_t first = static_cast<std::size_t>(row) * plane.Width;
      const std::uint16_t* take = plane.Take.data() + first;
      const std::int16_t* putHigh = plane.PutHigh.data() + first;
      const std::uint16_t* putLow = plane.PutLow.data() + first;
      // (out * (65536 - take) + put) >> 16 is out + ((put - out * take) >> 16),
      // taken half by half with the borrow of the low halves, all in 16 bits.
      // The width is a local: a byte store could change anything in memory.
      const int width = plane.Width;
      for (int i = 0; i < width; ++i) {
        const std::uint16_t level = out[i];
        const std::uint16_t low = static_cast<std::uint16_t>(level * take[i]);
        // level * take is below 2^24, so its high half fits 16 bits; the cast on the line above
        // keeps its low half.
        const std::uint16_t high = static_cast<std::uint16_t>((static_cast<std::uint32_t>(level) * take[i]) >> 16);
        // Example: level 200, take 32768, put 50 (PutHigh 50, PutLow 32768). This gives high 100,
        // low 0 and no borrow, so 200 + 50 - 100 = 150, as (200 · 32768 + 3309568) >> 16 also
        // gives.
        const std::int16_t blended = static_cast<std::int16_t>(level + putHigh[i] - high - (putLow[i] < low));
        out[i] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(blended, 0, 255));
      }
    }
  }
}

}  // namespace kx
