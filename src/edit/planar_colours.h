#pragma once
// A title's colour adjustment on planar YUV pictures, without a BGR copy.
// A pixel's new levels depend on its luma and on its chroma pair; for every
// chroma pair a title meets, the new luma and chroma of all 256 lumas are
// worked out once, through the 24-bit routine itself (the pixels to BGR by
// the frame hook's own converter, TColorAdjustment, back to YUV), and kept.
// The converter's rounding, a level or two darker than exact, thus stays as
// titles with effects always came out, and as the effect dialog shows them. Every later
// pixel costs one table read and its block's chroma the mean of its pixels':
// the result is the 24-bit routine's on the block's chroma, exactly for luma
// and within rounding for chroma, whatever kinks the tables have.
// One thread at a time (the tables fill while pictures pass).
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "edit/colour_adjustment.h"
#include "engine/component/picture_hook.h"
#include "engine/stages/bgr_converter.h"
#include "engine/support/av_holders.h"

namespace kx {

class TPlanarColours {
 public:
  // `colours` must outlive this.
  explicit TPlanarColours(const TColorAdjustment& colours) : colours_(colours) {}

  void Apply(TPlanarPicture& picture);

 private:
  // New luma, blue and red difference of each luma level side by side (a
  // block's similar lumas then share a cache line or two): 256 x 3 bytes.
  static constexpr int kRowBytes = 3 * 256;
  const std::uint8_t* Levels(int u, int v, bool fullRange);
  // 4:2:0 of even width and height, the pictures of every DVD, in a pass
  // that keeps a block's sums in registers; Apply's loop takes any other.
  void ApplyWholeBlocks420(TPlanarPicture& picture);

  const TColorAdjustment& colours_;
  struct RangeLevels {
    struct Free {
      void operator()(std::uint8_t* rows) const { std::free(rows); }
    };
    std::unique_ptr<std::uint8_t, Free> rows;  // one row per chroma pair u * 256 + v, filled when first met
    std::vector<bool> filled;
  };
  std::array<RangeLevels, 2> ranges_;  // studio, full
  FramePtr ramp_;         // 4:2:0, 256 x 2: every luma level over one chroma pair
  TBgrConverter toBgr_;
  TBitmap scratch_;       // the ramp through the 24-bit routine
  std::vector<const std::uint8_t*> blockLevels_;
  std::vector<int> sums_;  // blue and red differences of a chroma row's blocks
};

}  // namespace kx
