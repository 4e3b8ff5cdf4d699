#pragma once
// The frame hook on a decoded picture in its own planar form, for effects
// that can work without the 24-bit BGR copy OnCustomHook hands out: the
// owner implements it, the engine calls it on the picture stage's thread of
// the task (one thread at a time) for every picture it converts.
#include <cstdint>

#include "engine/support/bitmap.h"

namespace kx {

// An 8-bit planar YUV picture: plane 0 luma, planes 1 and 2 the blue and red
// differences, each subsampled by 2^ChromaShiftX across and 2^ChromaShiftY
// down (1 and 1 for 4:2:0).
struct TPlanarPicture {
  std::uint8_t* Planes[3] = {};
  int Strides[3] = {};
  int Width = 0;
  int Height = 0;
  int ChromaShiftX = 0;
  int ChromaShiftY = 0;
  bool FullRange = false;       // levels 0 … 255 rather than 16 … 235 (luma), 16 … 240 (chroma)
  bool ChromaCositedX = true;   // a chroma sample on each even column (MPEG-2's siting), not between two
  bool ChromaCositedY = false;  // on each even row, not between two (4:2:0 from DVDs: between)

  int ChromaWidth() const { return -(-Width >> ChromaShiftX); }
  int ChromaHeight() const { return -(-Height >> ChromaShiftY); }
};

class TPictureHook {
 public:
  virtual ~TPictureHook() = default;
  // Whether Apply would change a picture at `ptsUs`; when not, the picture
  // goes on untouched and uncopied.
  virtual bool Changes(std::int64_t ptsUs) const = 0;
  virtual void Apply(TPlanarPicture& picture, std::int64_t ptsUs) = 0;
  // A picture in any other format, converted to BGR and back for the call.
  virtual void ApplyBgr(TBitmap& picture, std::int64_t ptsUs) = 0;
};

}  // namespace kx
