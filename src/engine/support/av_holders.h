/*
 * Pairs each FFmpeg handle type with its own free call in a unique_ptr alias, so a handle is
 * released when its holder goes, and adds two helpers that allocate an empty frame or packet.
 */
#pragma once
// RAII holders for the FFmpeg handles of a conversion run.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kx {

struct CodecContextFree {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FilterGraphFree {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct ScalerFree {
  // sws_freeContext and av_audio_fifo_free take the pointer itself, not its address like the other
  // free calls.
  void operator()(SwsContext* ctx) const { sws_freeContext(ctx); }
};
struct ResamplerFree {
  void operator()(SwrContext* ctx) const { swr_free(&ctx); }
};
struct AudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct BitstreamFilterFree {
  void operator()(AVBSFContext* ctx) const { av_bsf_free(&ctx); }
};
struct SubtitleFree {
  // avsubtitle_free releases only what the subtitle holds, not the struct, so the holder also
  // deletes it; a held AVSubtitle must therefore come from new.
  void operator()(AVSubtitle* subtitle) const {
    avsubtitle_free(subtitle);
    delete subtitle;
  }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using BitstreamFilterPtr = std::unique_ptr<AVBSFContext, BitstreamFilterFree>;
using SubtitlePtr = std::unique_ptr<AVSubtitle, SubtitleFree>;

// When allocation fails the holder is simply empty; nothing here raises.
inline FramePtr NewFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr NewPacket() { return PacketPtr(av_packet_alloc()); }

}  // namespace kx
