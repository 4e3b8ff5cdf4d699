#pragma once
// Time stamps read from damaged disc data. A moved PTS is not a new clock:
// taken as one it makes the frame-rate sync fill hours of duplicates. Pure;
// the run's thread applies it before the discontinuity rule
// (transcode_loop.cpp).
#include <climits>
#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

namespace kx {

// Where a title plays on its input's own clock (µs), as its program chain
// says: from its first chapter's start to its last one's end.
struct TTitleSpan {
  int64_t startUs = INT64_MIN;
  int64_t endUs = INT64_MAX;
};

// Forgets (sets to AV_NOPTS_VALUE) every time stamp of `packet` that cannot
// be right: a DTS or PTS more than a second outside the span, a PTS more
// than a second from its DTS (pictures are reordered by a few frames only).
// The decoder then times the picture from its neighbours. Answers how many
// it forgot.
int ForgetDamagedTimes(AVPacket& packet, AVRational timeBase, const TTitleSpan& span);

}  // namespace kx
