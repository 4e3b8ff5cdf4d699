#pragma once
// An overlay made ready, once, for blending onto planar YUV pictures of one
// layout: for each sample under it, the share of the picture it takes away
// and what it puts in, so that a frame costs one multiply-add per sample and
// only over the overlay's rectangle. The blend is BlendBitmap's (the
// premultiplied overlay over the frame by its coverage, then mixed in by
// alpha / 256) carried into YUV, which it commutes with. A chroma sample
// takes the luma samples around its site, [1 2 1] / 4 for a site on a column
// or row and [1 1] / 2 for one between two, so the overlay's colour sits
// where its luma does. The blend's sum is kept as its high and low 16-bit
// halves, so a frame's loop runs on 16-bit lanes that the compiler
// vectorises. Pure computation; any thread.
#include <array>
#include <cstdint>
#include <vector>

#include "edit/overlay_blend.h"
#include "engine/component/picture_hook.h"

namespace kx {

// Whether two pictures have the same size, subsampling, siting and levels.
bool SameLayout(const TPlanarPicture& a, const TPlanarPicture& b);

class TPlanarOverlay {
 public:
  TPlanarOverlay() = default;
  // `layout` gives the pictures' layout only; its planes are not read.
  TPlanarOverlay(const TOverlay& overlay, int x, int y, int alpha, const TPlanarPicture& layout);

  // `picture` has the layout given above.
  void BlendOnto(TPlanarPicture& picture) const;

 private:
  struct Plane {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::uint16_t> Take;  // of 65536, what the picture loses
    // Of 65536, what the overlay adds with the rounding half, as
    // PutHigh * 65536 + PutLow.
    std::vector<std::int16_t> PutHigh;
    std::vector<std::uint16_t> PutLow;

    // Adds the next sample's take and put, as fractions.
    void Add(double take, double put);
  };
  std::array<Plane, 3> planes_;
};

}  // namespace kx
