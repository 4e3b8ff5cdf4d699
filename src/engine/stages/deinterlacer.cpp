/*
 * Runs each picture through a bwdif filter graph built on the first picture, and flushes and
 * rebuilds the graph whenever a picture no longer matches it.
 */
#include "engine/stages/deinterlacer.h"

namespace kx {
namespace {

// bwdif: motion-adaptive with cubic interpolation; "interlaced" leaves pictures
// the decoder calls progressive untouched.
constexpr char kChain[] = "bwdif=mode=send_frame:parity=auto:deint=interlaced";

}  // namespace

void TDeinterlacer::Push(AVFrame& picture, const Deliver& deliver) {
  // The old graph is ended first, so its held-back picture comes out before any picture of the new
  // graph.
  if (open_ && graph_.Differs(picture)) End(deliver);
  if (!open_) {
    graph_.Build(kChain, SWS_BICUBIC, picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
                 picture.sample_aspect_ratio);
    open_ = true;
  }
  graph_.Push(picture);
  Drain(deliver);
}

void TDeinterlacer::End(const Deliver& deliver) {
  if (!open_) return;
  graph_.PushEnd();
  Drain(deliver);
  open_ = false;
}

void TDeinterlacer::Drain(const Deliver& deliver) {
  while (graph_.Pull(*out_)) {
    deliver(*out_);
    // deliver only borrows out_; unreferencing it lets the next Pull reuse the frame.
    av_frame_unref(out_.get());
  }
}

}  // namespace kx
