/*
 * Builds and runs the libavfilter graph of one encoded video stream. The chain text is put
 * together from crop bands rescaled to the current source size, a scale step only when the cropped
 * size differs from the target, the user's text and a closing format conversion; it is then parsed
 * between a buffer source and a buffersink. Build records the input size and format so that
 * Differs can tell when a picture needs a new graph. Push, PushEnd and Pull then move pictures
 * through with times in microseconds, and Pull rescales from the sink's time base.
 */
#include "engine/stages/video_filter_graph.h"

#include <memory>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include "engine/support/ffmpeg_exception.h"

namespace kx {
namespace {

// avfilter_inout_free takes the holder's address and frees the whole linked list, so one deleter
// covers lists that parsing leaves longer or shorter.
struct InOutFree {
  void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutFree>;

// Every set-up failure raises the same prefixed exception that the header promises to callers of
// Build.
[[noreturn]] void Fail(const std::string& reason) { throw FFmpegException("Error opening filters: " + reason); }

// Only negative libav results throw; zero and positive results pass, and the text names the
// failing step.
void Check(int result, const char* what) {
  if (result < 0) Fail(AvErrorText(what, result));
}

// Bands of the first source scaled to a new source size, each rounded down to even.
int ScaledBand(int band, int newSize, int oldSize) {
  // A zero source size keeps the band as given. Example: a band of 10 on an old height of 480 with
  // a new height of 720 gives 10*720/480 = 15, rounded down to 14. The product is formed in 64
  // bits so that it cannot overflow.
  if (oldSize <= 0) return band;
  return static_cast<int>(static_cast<int64_t>(band) * newSize / oldSize) & ~1;
}

// Example: a 720x576 source with top and bottom bands of 16, made for that size, and a target of
// 720x544 gives "crop=720:544:0:16," with no scale step, followed by the user's text and "format="
// plus the encoder's format name.
std::string ChainText(const TFilterGraphSpec& spec, int width, int height) {
  const TCropBands bands{ScaledBand(spec.crop.top, height, spec.sourceHeight),
                         ScaledBand(spec.crop.bottom, height, spec.sourceHeight),
                         ScaledBand(spec.crop.left, width, spec.sourceWidth),
                         ScaledBand(spec.crop.right, width, spec.sourceWidth)};
  std::string chain;
  const int croppedWidth = width - bands.left - bands.right;
  const int croppedHeight = height - bands.top - bands.bottom;
  // Bands that meet or cross leave no area, and no filter text is built from them.
  if (croppedWidth <= 0 || croppedHeight <= 0) Fail("the crop bands leave no picture");
  if (bands.Any())
    chain += "crop=" + std::to_string(croppedWidth) + ":" + std::to_string(croppedHeight) + ":" +
             std::to_string(bands.left) + ":" + std::to_string(bands.top) + ",";
  // Scale is compared with the cropped size, so a crop that already reaches the target adds no
  // scaler.
  if (croppedWidth != spec.width || croppedHeight != spec.height)
    chain += "scale=" + std::to_string(spec.width) + ":" + std::to_string(spec.height) + ",";
  if (!spec.text.empty()) chain += spec.text + ",";
  return chain + "format=" + av_get_pix_fmt_name(spec.format);
}

}  // namespace

void TVideoFilterGraph::Build(const TFilterGraphSpec& spec, int width, int height, AVPixelFormat format,
                              AVRational sampleAspect) {
  Build(ChainText(spec, width, height), spec.scalerFlags, width, height, format, sampleAspect);
}

void TVideoFilterGraph::Build(const std::string& chain, int scalerFlags, int width, int height, AVPixelFormat format,
                              AVRational sampleAspect) {
  // reset frees any earlier graph together with its filters, so a rebuild also replaces source_
  // and sink_ with filters of the new graph.
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) Fail("Cannot allocate the filter graph");
  // One thread per graph: the encoders and decoders already use every core.
  graph_->nb_threads = 1;
  // These options go to any scale filter in the graph, including the ones it inserts itself; the
  // string is duplicated because the graph frees it.
  graph_->scale_sws_opts = av_strdup(("flags=" + std::to_string(scalerFlags)).c_str());
  // A missing or invalid aspect becomes square pixels, so the buffer source is always given a
  // valid pixel_aspect.
  if (sampleAspect.num <= 0 || sampleAspect.den <= 0) sampleAspect = AVRational{1, 1};
  // The 1/1000000 time base matches the microsecond pts that pictures carry into Push.
  const std::string sourceArgs = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                 ":pix_fmt=" + std::to_string(format) + ":time_base=1/1000000:pixel_aspect=" +
                                 std::to_string(sampleAspect.num) + "/" + std::to_string(sampleAspect.den);
  Check(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "src", sourceArgs.c_str(), nullptr,
                                     graph_.get()),
        "buffer");
  Check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     graph_.get()),
        "buffersink");

  // "in" labels the source's output pad and "out" labels the sink's input pad, the names the chain
  // text is joined to.
  InOutPtr outputs(avfilter_inout_alloc());
  InOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) Fail("Cannot allocate the filter links");
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source_;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink_;
  // Parsing consumes and rewrites both lists and hands back what is left unused; the raw pointers
  // are taken back into holders so the remainder is freed exactly once on either outcome.
  AVFilterInOut* rawInputs = inputs.release();
  AVFilterInOut* rawOutputs = outputs.release();
  const int parsed = avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &rawInputs, &rawOutputs, nullptr);
  inputs.reset(rawInputs);
  outputs.reset(rawOutputs);
  // The result is checked only after the lists are held again, so the throw frees them.
  Check(parsed, chain.c_str());
  Check(avfilter_graph_config(graph_.get(), nullptr), "avfilter_graph_config");
  width_ = width;
  height_ = height;
  format_ = format;
}

bool TVideoFilterGraph::Differs(const AVFrame& picture) const {
  return picture.width != width_ || picture.height != height_ || picture.format != format_;
}

void TVideoFilterGraph::Push(AVFrame& picture) {
  // KEEP_REF makes the source take its own reference, so the caller's frame stays filled and
  // remains the caller's to unref.
  CheckAv(av_buffersrc_add_frame_flags(source_, &picture, AV_BUFFERSRC_FLAG_KEEP_REF), "Error while filtering");
}

void TVideoFilterGraph::PushEnd() {
  // A null frame marks the end of the stream, and filters that look ahead release what they hold.
  CheckAv(av_buffersrc_add_frame_flags(source_, nullptr, 0), "Error while filtering");
}

bool TVideoFilterGraph::Pull(AVFrame& picture) {
  const int result = av_buffersink_get_frame(sink_, &picture);
  // EAGAIN means more input is needed and EOF means the graph is drained after PushEnd; both
  // answer false, and any other error throws.
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return false;
  CheckAv(result, "Error while filtering");
  // Filters may change the time base (the deinterlacer halves it).
  if (picture.pts != AV_NOPTS_VALUE)
    picture.pts = av_rescale_q(picture.pts, av_buffersink_get_time_base(sink_), AVRational{1, 1000000});
  return true;
}

// Read from the sink after configuration, so a size change in the user's text is reflected here
// rather than the spec's size.
int TVideoFilterGraph::OutputWidth() const { return av_buffersink_get_w(sink_); }
int TVideoFilterGraph::OutputHeight() const { return av_buffersink_get_h(sink_); }

}  // namespace kx
