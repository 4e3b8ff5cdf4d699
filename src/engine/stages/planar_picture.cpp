/*
 * Lets the picture hook work directly on 8-bit three-plane YUV pictures. It describes their
 * planes, strides, chroma subsampling, range and chroma siting, and rejects every other layout.
 */
#include "engine/stages/planar_picture.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kx {
namespace {

// The levels the BGR conversion assumes: full range for the "J" formats only,
// as the scaler reads them.
bool FullRangeFormat(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PlanarPictureOf(AVFrame& picture, TPlanarPicture& planar) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  // RGB, palette, bit-packed, hardware, big-endian and float formats are rejected even when planar
  // with three components.
  constexpr auto kNotYuv = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                           AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_FLOAT;
  if (desc == nullptr || desc->nb_components != 3 || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) ||
      (desc->flags & kNotYuv) != 0)
    return false;
  for (int c = 0; c < 3; ++c)
    if (desc->comp[c].plane != c || desc->comp[c].depth != 8 || desc->comp[c].step != 1 || desc->comp[c].shift != 0)
      return false;
  for (int p = 0; p < 3; ++p) {
    planar.Planes[p] = picture.data[p];
    planar.Strides[p] = picture.linesize[p];
  }
  planar.Width = picture.width;
  planar.Height = picture.height;
  planar.ChromaShiftX = desc->log2_chroma_w;
  planar.ChromaShiftY = desc->log2_chroma_h;
  planar.FullRange = FullRangeFormat(format);
  const AVChromaLocation location = picture.chroma_location;
  // Horizontal cositing is assumed for every location except center, top and bottom, unspecified
  // included; vertical cositing only for top-left and top.
  planar.ChromaCositedX = location != AVCHROMA_LOC_CENTER && location != AVCHROMA_LOC_TOP && location != AVCHROMA_LOC_BOTTOM;
  planar.ChromaCositedY = location == AVCHROMA_LOC_TOPLEFT || location == AVCHROMA_LOC_TOP;
  return true;
}

}  // namespace kx
