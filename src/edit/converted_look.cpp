#include "edit/converted_look.h"

#include <QImage>
#include <algorithm>
#include <cstring>

namespace kx {

TConvertedLook::TConvertedLook(const TlvFilesRecord& rec)
    : effects_(rec, 0),
      cropTop_(std::max(rec.CropTop, 0)),
      cropLeft_(std::max(rec.CropLeft, 0)),
      cropBottom_(std::max(rec.CropBottom, 0)),
      cropRight_(std::max(rec.CropRight, 0)) {}

void TConvertedLook::Apply(TBitmap& picture, std::int64_t titlePtsUs) const {
  effects_.Apply(picture, titlePtsUs);
  const int keptWidth = picture.Width - cropLeft_ - cropRight_;
  const int keptHeight = picture.Height - cropTop_ - cropBottom_;
  const bool cuts = cropTop_ + cropLeft_ + cropBottom_ + cropRight_ > 0;
  if (!cuts || keptWidth <= 0 || keptHeight <= 0) return;
  const QImage whole(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride, QImage::Format_BGR888);
  const QImage kept = whole.copy(cropLeft_, cropTop_, keptWidth, keptHeight)
                          .scaled(picture.Width, picture.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_BGR888);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 3;
  for (int y = 0; y < picture.Height; ++y) std::memcpy(picture.Row(y), kept.constScanLine(y), rowBytes);
}

}  // namespace kx
