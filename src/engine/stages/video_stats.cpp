/*
 * Writes one statistics line per encoded video packet. The file is opened on the first call that
 * has a name, and a frame counter is kept for each encoder, keyed by the encoder context's
 * address. The quantiser and picture type come from the packet's quality side data, and the bit
 * rates come from the packet's size and the running video byte total.
 */
#include "engine/stages/video_stats.h"

#include <algorithm>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

#include "engine/stages/coding_errors.h"
#include "engine/support/ffmpeg_exception.h"

namespace kx {

void TVideoStatsFile::Write(const std::string& name, const AVCodecContext& enc, const AVPacket& packet,
                            int64_t videoBytes) {
  if (name.empty()) return;
  if (!file_) {
    file_.reset(std::fopen(name.c_str(), "w"));
    if (!file_) throw FFmpegException("fopen fail: " + name);
  }
  // The encoder's quality side data: quantiser × lambda, picture type, then the squared errors.
  size_t size = 0;
  const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  // The first four bytes are the quantiser times lambda, little-endian; dividing by FF_QP2LAMBDA
  // gives the quantiser, and -1 marks side data that is missing or too short.
  const float q = size >= 4 ? static_cast<float>(static_cast<int32_t>(AV_RL32(stats))) / FF_QP2LAMBDA : -1.0f;
  const auto pictureType = size >= 5 ? static_cast<AVPictureType>(stats[4]) : AV_PICTURE_TYPE_NONE;

  std::FILE* out = file_.get();
  std::fprintf(out, "frame= %5d q= %2.1f ", ++frames_[&enc], q);
  // Byte 5 must be non-zero and the first squared error sits at offset 8; it is divided by width ×
  // height × 255² before Psnr gets it.
  if ((enc.flags & AV_CODEC_FLAG_PSNR) && size >= 16 && stats[5] > 0)
    std::fprintf(out, "PSNR= %6.2f ", Psnr(AV_RL64(stats + 8) / (enc.width * enc.height * 255.0 * 255.0)));
  std::fprintf(out, "f_size= %6d ", packet.size);
  const double frameSeconds = av_q2d(enc.time_base);
  // The time is at least 0.01 s, so the average rate never divides by zero; a packet without pts
  // also counts as 0.01 s.
  const double seconds = std::max(packet.pts != AV_NOPTS_VALUE ? packet.pts * frameSeconds : 0.0, 0.01);
  // Takes the packet to last one time-base tick: 5000 bytes at 1/25 give 40000 / 0.04 / 1000 =
  // 1000 kbit/s.
  const double bitRate = packet.size * 8 / frameSeconds / 1000.0;
  const double averageBitRate = videoBytes * 8 / seconds / 1000.0;
  std::fprintf(out, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ", videoBytes / 1024.0, seconds,
               bitRate, averageBitRate);
  std::fprintf(out, "type= %c\n", av_get_picture_type_char(pictureType));
}

}  // namespace kx
