#pragma once
// The channel layout an audio encoder gets for the channels asked: the
// largest it can take at or below that count (the resampler downmixes the
// rest, the centre included), never fewer channels than asked when it can
// take as many. Set-up thread.
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kx {

// Sets `enc.ch_layout`. The encoder's own list decides when it has one;
// otherwise, beyond stereo, trial openings with the encoder's rate, sample
// format and bit rate find the largest count it accepts.
void ChooseChannelLayout(AVCodecContext& enc, const AVCodec* codec, int asked);

}  // namespace kx
