/*
 * Finds a title's black bars by opening it, preparing a decoder for its best video stream and
 * taking kBarSamples key pictures through byte seeks spread over the title, away from its ends.
 * Each picture with 8-bit luma is measured by PictureBars and SteadyBars agrees on the result.
 * Every failure returns no bars with a short problem text.
 */
#include "engine/analysis/title_bars.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "engine/setup/input_opener.h"
#include "engine/support/av_holders.h"
#include "engine/support/codec_lock.h"

namespace kx {
namespace {

struct InputClose {
  // CloseMediaInput takes the pointer's address; the deleter hands it a local copy.
  void operator()(AVFormatContext* ctx) const { CloseMediaInput(&ctx); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;

// A key picture lets the decoder start afresh after a seek; so many packets
// without one mean the seek landed somewhere no picture comes from.
constexpr int kPacketsPerSample = 600;

// The luma plane can be read one byte per sample only when component 0 is 8 bits deep, on plane 0,
// one byte apart, and the format is neither RGB nor paletted: yuv420p passes, rgb24 and 10-bit
// formats fail.
bool HasEightBitLuma(int format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && desc->nb_components >= 1 &&
         desc->comp[0].depth == 8 && desc->comp[0].plane == 0 && desc->comp[0].step == 1;
}

class PictureSampler {
 public:
  PictureSampler(AVFormatContext& input, int stream, AVCodecContext& decoder)
      : input_(input), stream_(stream), decoder_(decoder), packet_(NewPacket()), frame_(NewFrame()) {}

  // The first whole key picture after byte `position`; null when none came.
  const AVFrame* At(std::int64_t position) {
    if (av_seek_frame(&input_, stream_, position, AVSEEK_FLAG_BYTE) < 0) return nullptr;
    // Drops pictures and references from before the seek.
    avcodec_flush_buffers(&decoder_);
    bool started = false;
    for (int read = 0; read < kPacketsPerSample && av_read_frame(&input_, packet_.get()) >= 0; ++read) {
      const bool ours = packet_->stream_index == stream_;
      // Packets are sent only from the video stream's first key packet on, so decoding starts
      // where no earlier reference is needed.
      started = started || (ours && (packet_->flags & AV_PKT_FLAG_KEY));
      const int sent = ours && started ? avcodec_send_packet(&decoder_, packet_.get()) : 0;
      av_packet_unref(packet_.get());
      // A send error other than EAGAIN skips draining for that packet.
      if (sent < 0 && sent != AVERROR(EAGAIN)) continue;
      while (avcodec_receive_frame(&decoder_, frame_.get()) >= 0) {
        // Only intact I-pictures count; frame_ is reused, so the returned picture lasts until the
        // next At.
        if (!(frame_->flags & AV_FRAME_FLAG_CORRUPT) && frame_->pict_type == AV_PICTURE_TYPE_I) return frame_.get();
      }
    }
    return nullptr;
  }

 private:
  AVFormatContext& input_;
  int stream_;
  AVCodecContext& decoder_;
  PacketPtr packet_;
  FramePtr frame_;
};

}  // namespace

BarSearch FindBlackBars(const std::string& name, const TDVDParam* dvdParam) {
  AVFormatContext* raw = nullptr;
  if (OpenMediaInput(&raw, name, nullptr, nullptr, dvdParam) < 0) return {std::nullopt, "the title cannot be opened"};
  InputPtr input(raw);
  CodecContextPtr decoder;
  int stream = -1;
  {
    // Probing and opening the decoder hold the shared codec lock; the later decoding does not.
    const std::lock_guard lock(CodecLock());
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return {std::nullopt, "the title cannot be read"};
    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return {std::nullopt, "the title has no picture"};
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
      return {std::nullopt, "the title's picture cannot be decoded"};
  }
  const std::int64_t size = avio_size(input->pb);
  if (size <= 0) return {std::nullopt, "the title has no length"};
  // The edges to skip as a share of the bytes; a title of unknown length
  // skips a fiftieth at each end.
  const double edge = input->duration > 0 ? std::clamp(static_cast<double>(kEdgeSkipUs) / input->duration, 0.0, 0.25)
                                          : 0.02;
  // The edge share is capped at a quarter, so a title under 8 seconds samples its middle half.
  PictureSampler sampler(*input, stream, *decoder);
  std::vector<BarMargins> pictures;
  for (int i = 0; i < kBarSamples; ++i) {
    // Each sample sits mid-way in one of kBarSamples equal slices between the edges; with edge
    // 0.02, sample 0 is at 0.06 of the bytes and sample 11 at 0.94.
    const double share = edge + (1 - 2 * edge) * (i + 0.5) / kBarSamples;
    const AVFrame* picture = sampler.At(static_cast<std::int64_t>(share * static_cast<double>(size)));
    // Missing pictures, those without 8-bit luma and all-black ones add nothing toward
    // kLeastBarSamples.
    if (!picture || !HasEightBitLuma(picture->format)) continue;
    if (auto bars = PictureBars(picture->data[0], picture->linesize[0], picture->width, picture->height))
      pictures.push_back(*bars);
  }
  std::optional<BarMargins> bars = SteadyBars(pictures);
  if (!bars) return {std::nullopt, "too few pictures of the title show anything"};
  return {bars, {}};
}

}  // namespace kx
