/*
 * Applies subtitle burning, then the task's effects, then either the owner's custom hook or the
 * hook libraries to one decoded picture. A picture is copied into the pooled writable picture only
 * when something will change it and others share it. An effect or hook whose conversion fails
 * turns itself off for every later picture by clearing pictureHook_ or hookActive_.
 */
#include "engine/stages/picture_preprocessor.h"

#include "engine/stages/planar_picture.h"
#include "engine/stages/subtitle_burner.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"

namespace kx {

TPicturePreprocessor::TPicturePreprocessor(const TEngineCallbacks& callbacks, bool customHook,
                                           std::span<const std::unique_ptr<TFrameHookLibrary>> hookLibraries)
    : callbacks_(callbacks),
      hookLibraries_(hookLibraries),
      hookActive_(customHook && callbacks.customHook != nullptr),
      pictureHook_(customHook && callbacks.pictureHook ? callbacks.pictureHook() : nullptr) {}

void TPicturePreprocessor::Apply(AVFrame*& picture, int64_t ptsUs, int frameNumber, TSubtitleBurner* burner) {
  if (burner != nullptr && burner->Shows(ptsUs)) {
    MakeWritable(picture);
    burner->BurnInto(*picture, ptsUs);
  }
  if (pictureHook_ != nullptr) CallPictureHook(picture, ptsUs);
  // The hook libraries run only when neither the owner's hook nor the effects are in use;
  // customHookWanted, when set, can skip the owner's hook for a single picture.
  if (hookActive_) {
    if (!callbacks_.customHookWanted || callbacks_.customHookWanted()) CallHook(picture, ptsUs, frameNumber);
  } else if (pictureHook_ == nullptr && !hookLibraries_.empty()) {
    CallHookLibraries(picture, ptsUs);
  }
}

AVFrame* TPicturePreprocessor::WritablePicture(const AVFrame& picture) {
  AVFrame& out = *writable_;
  picturePool_.Get(out, picture.width, picture.height, static_cast<AVPixelFormat>(picture.format));
  // Only the properties are copied here: MakeWritable copies the pixels, and CallHook overwrites
  // every pixel.
  CheckAv(av_frame_copy_props(&out, &picture), "av_frame_copy_props");
  return &out;
}

void TPicturePreprocessor::MakeWritable(AVFrame*& picture) {
  // A picture no one else holds (a B picture the decoder let go of, say)
  // is changed where it is.
  if (picture == writable_.get() || av_frame_is_writable(picture)) return;
  AVFrame* copy = WritablePicture(*picture);
  CheckAv(av_frame_copy(copy, picture), "av_frame_copy");
  picture = copy;
}

void TPicturePreprocessor::CallPictureHook(AVFrame*& picture, int64_t ptsUs) {
  if (!pictureHook_->Changes(ptsUs)) return;
  MakeWritable(picture);
  TPlanarPicture planar;
  if (PlanarPictureOf(*picture, planar)) {
    pictureHook_->Apply(planar, ptsUs);
    return;
  }
  // Any other format goes through BGR, as the effects' own fallback.
  const bool converted = hookConverter_.ToBitmap(*picture, hookBitmap_);
  if (converted) pictureHook_->ApplyBgr(hookBitmap_, ptsUs);
  // If either conversion fails, the effects are given up for every later picture.
  if (!converted || !hookConverter_.FromBitmap(hookBitmap_, *picture)) {
    EngineLog(AV_LOG_ERROR, "Cannot initialize the BGR conversion context");
    pictureHook_ = nullptr;
  }
}

void TPicturePreprocessor::CallHookLibraries(AVFrame*& picture, int64_t ptsUs) {
  MakeWritable(picture);
  for (const auto& library : hookLibraries_)
    library->Process(picture->data, picture->linesize, picture->format, picture->width, picture->height, ptsUs);
}

void TPicturePreprocessor::CallHook(AVFrame*& picture, int64_t ptsUs, int frameNumber) {
  // A failed conversion leaves the picture untouched and disables the hook for good.
  if (!hookConverter_.ToBitmap(*picture, hookBitmap_)) {
    EngineLog(AV_LOG_ERROR, "Cannot initialize the toRGB conversion context");
    hookActive_ = false;
    return;
  }
  hookInfo_.Bitmap = &hookBitmap_;
  hookInfo_.FrameNumber = frameNumber;
  hookInfo_.PTS = ptsUs;
  hookInfo_.Update = true;
  hookInfo_.StopHook = false;
  try {
    callbacks_.customHook(hookInfo_);
  } catch (const std::exception& error) {
    EngineLogFmt(AV_LOG_ERROR, "Error occurs OnCustomHook: %s", error.what());
    hookInfo_.Update = false;
  }
  // StopHook takes effect after this picture, so a bitmap marked Update is still written back.
  if (hookInfo_.StopHook) hookActive_ = false;
  if (!hookInfo_.Update) return;
  // The bitmap covers every pixel: no copy of the decoded picture is needed.
  AVFrame* target = picture == writable_.get() ? picture : WritablePicture(*picture);
  if (!hookConverter_.FromBitmap(hookBitmap_, *target)) {
    EngineLog(AV_LOG_ERROR, "Cannot initialize the fromRGB conversion context");
    hookActive_ = false;
    return;
  }
  picture = target;
}

}  // namespace kx
