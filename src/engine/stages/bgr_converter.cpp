#include "engine/stages/bgr_converter.h"

namespace kx {

bool TBgrConverter::ToBitmap(const AVFrame& picture, TBitmap& bitmap) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  toBgr_.reset(sws_getCachedContext(toBgr_.release(), picture.width, picture.height, format, picture.width,
                                    picture.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!toBgr_) return false;
  if (bitmap.Width != picture.width || bitmap.Height != picture.height) bitmap.Resize(picture.width, picture.height);
  uint8_t* planes[4] = {bitmap.Pixels.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {bitmap.Stride, 0, 0, 0};
  sws_scale(toBgr_.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
  return true;
}

bool TBgrConverter::FromBitmap(const TBitmap& bitmap, AVFrame& picture) {
  // The scaler's shortcut from BGR to 4:2:0 at the same size is plain C; these
  // flags take its general path, whose colour conversion is vectorised: about
  // 400 instead of 620 us for a 720x576 frame. Both take each 2x2 block's
  // chroma from one pixel.
  constexpr int kFlags = SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP | SWS_FULL_CHR_H_INT;
  const auto format = static_cast<AVPixelFormat>(picture.format);
  fromBgr_.reset(sws_getCachedContext(fromBgr_.release(), bitmap.Width, bitmap.Height, AV_PIX_FMT_BGR24,
                                      picture.width, picture.height, format, kFlags, nullptr, nullptr, nullptr));
  if (!fromBgr_) return false;
  const uint8_t* planes[4] = {bitmap.Pixels.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {bitmap.Stride, 0, 0, 0};
  sws_scale(fromBgr_.get(), planes, strides, 0, bitmap.Height, picture.data, picture.linesize);
  return true;
}

}  // namespace kx
