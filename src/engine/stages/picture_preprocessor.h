#pragma once
// What happens to a decoded picture before the filter graph: subtitle
// burning, the task's effects, the owner's frame hook, the hook libraries.
// The picture stage's own state (the writable picture and its pool, the
// hook's converter, bitmap and record): the stage makes one when it starts
// and keeps it in its work, so no other thread can reach it. Picture stage
// thread.
#include <cstdint>
#include <memory>
#include <span>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/component/engine_callbacks.h"
#include "engine/stages/bgr_converter.h"
#include "engine/stages/frame_hook_library.h"
#include "engine/stages/picture_pool.h"
#include "engine/support/av_holders.h"

namespace kx {

class TSubtitleBurner;

class TPicturePreprocessor {
 public:
  // `customHook`: the run calls the owner's hooks (CustomHook is on); the
  // hook libraries are called for every picture otherwise.
  TPicturePreprocessor(const TEngineCallbacks& callbacks, bool customHook,
                       std::span<const std::unique_ptr<TFrameHookLibrary>> hookLibraries);

  // Burns what `burner` (null: none) shows at `ptsUs` and calls the hooks;
  // `frameNumber` counts the task's decoded pictures from 1. A picture to be
  // changed that others hold too is copied into the stage's own first:
  // `picture` then points at that one, valid until the next call.
  void Apply(AVFrame*& picture, int64_t ptsUs, int frameNumber, TSubtitleBurner* burner);

 private:
  void CallPictureHook(AVFrame*& picture, int64_t ptsUs);
  void CallHook(AVFrame*& picture, int64_t ptsUs, int frameNumber);
  void CallHookLibraries(AVFrame*& picture, int64_t ptsUs);
  // The picture itself when the stage may change it (no one else holds it),
  // else a copy that it may.
  void MakeWritable(AVFrame*& picture);
  // The kept picture buffer, writable, with the geometry and properties of `picture`.
  AVFrame* WritablePicture(const AVFrame& picture);

  const TEngineCallbacks& callbacks_;
  std::span<const std::unique_ptr<TFrameHookLibrary>> hookLibraries_;
  FramePtr writable_ = NewFrame();  // decoded picture that the hook or the burner changes
  TPicturePool picturePool_;        // its buffers
  TBgrConverter hookConverter_;
  TBitmap hookBitmap_;
  THookInfo hookInfo_;
  bool hookActive_;            // until the hook asks to stop or cannot be converted for
  TPictureHook* pictureHook_;  // the task's effects (null: none, or given up)
};

}  // namespace kx
