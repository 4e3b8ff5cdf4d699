#include "engine/stages/timestamp_check.h"

#include <cstdlib>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace kx {
namespace {

// Sound may start half a second before the first picture of a chapter and
// the span's ends are rounded to frames; a damaged stamp is far further off.
constexpr int64_t kSpanSlackUs = 1000000;
// An MPEG picture is shown at most a few frames after it is decoded.
constexpr int64_t kMaxReorderUs = 1000000;

bool OutsideSpan(int64_t us, const TTitleSpan& span) {
  return (span.startUs != INT64_MIN && us < span.startUs - kSpanSlackUs) ||
         (span.endUs != INT64_MAX && us > span.endUs + kSpanSlackUs);
}

}  // namespace

int ForgetDamagedTimes(AVPacket& packet, AVRational timeBase, const TTitleSpan& span) {
  int forgotten = 0;
  const auto forget = [&](int64_t& ts) {
    ts = AV_NOPTS_VALUE;
    ++forgotten;
  };
  const auto toUs = [&](int64_t ts) { return av_rescale_q(ts, timeBase, AV_TIME_BASE_Q); };
  if (packet.dts != AV_NOPTS_VALUE && OutsideSpan(toUs(packet.dts), span)) forget(packet.dts);
  if (packet.pts != AV_NOPTS_VALUE &&
      (OutsideSpan(toUs(packet.pts), span) ||
       (packet.dts != AV_NOPTS_VALUE && std::llabs(toUs(packet.pts) - toUs(packet.dts)) > kMaxReorderUs)))
    forget(packet.pts);
  return forgotten;
}

}  // namespace kx
