#pragma once
// What a title's converted file shows of a picture, for the main preview's
// "Preview as converted": the frame effects (colours, then the watermarks
// of the picture's second) and the crop. Built on the main thread from the
// job record, then only read: the player's decoding thread applies it.
#include <cstdint>

#include "app/title_job.h"
#include "edit/frame_effects.h"

namespace kx {

class TConvertedLook {
 public:
  explicit TConvertedLook(const TlvFilesRecord& rec);

  // Any thread; `titlePtsUs` is the picture's time in the whole title. The
  // area the crop keeps is stretched back over the picture, as the file
  // scales it to its frame size, so the preview keeps its place and shape.
  void Apply(TBitmap& picture, std::int64_t titlePtsUs) const;

 private:
  TFrameEffects effects_;
  int cropTop_, cropLeft_, cropBottom_, cropRight_;
};

}  // namespace kx
