#include "engine/stages/source_quality.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/video_enc_params.h>
}

namespace kx {

int SourceQuality(const AVFrame& picture) {
  const AVFrameSideData* data = av_frame_get_side_data(&picture, AV_FRAME_DATA_VIDEO_ENC_PARAMS);
  if (data == nullptr) return 0;
  auto* params = reinterpret_cast<AVVideoEncParams*>(data->data);
  // Other codecs' quantisers (H.264, VP9, AV1) are on scales of their own.
  if (params->type != AV_VIDEO_ENC_PARAMS_MPEG2 || params->nb_blocks == 0) return 0;
  int64_t sum = 0;
  for (unsigned i = 0; i < params->nb_blocks; ++i) sum += params->qp + av_video_enc_params_block(params, i)->delta_qp;
  // The MPEG-2 scale counts twice the quantiser that the encoders take.
  return static_cast<int>(std::lround(static_cast<double>(sum) * FF_QP2LAMBDA / (2.0 * params->nb_blocks)));
}

}  // namespace kx
