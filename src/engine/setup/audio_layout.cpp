/*
 * Chooses the channel layout an audio encoder gets. ChooseChannelLayout starts from the default
 * layout for the asked count, raised to at least one. If the codec publishes a layout list,
 * FromList picks the nearest entry. Otherwise, above stereo, OpensWith opens throwaway contexts at
 * falling channel counts until one succeeds.
 */
#include "engine/setup/audio_layout.h"

#include <algorithm>
#include <mutex>

#include "engine/support/av_holders.h"
#include "engine/support/codec_lock.h"

namespace kx {
namespace {

// The listed layout nearest to `wanted`: the same layout, else the most
// channels up to its count, else the fewest above it.
const AVChannelLayout* FromList(const AVChannelLayout* list, const AVChannelLayout& wanted) {
  const int asked = wanted.nb_channels;
  const AVChannelLayout* best = nullptr;
  // The codec's list ends at an entry with zero channels. Among entries with equal channel counts,
  // the earlier one stays best.
  for (const AVChannelLayout* l = list; l->nb_channels != 0; ++l) {
    if (av_channel_layout_compare(l, &wanted) == 0) return l;
    if (best == nullptr) {
      best = l;
      continue;
    }
    const bool fits = l->nb_channels <= asked, bestFits = best->nb_channels <= asked;
    // A fitting entry always beats one above the asked count. Asked 6 with {stereo, 5.0, 7.1}:
    // stereo seeds best, 5.0 fits with more channels and replaces it, and 7.1 is above while best
    // fits, so 5.0 wins.
    if (fits && (!bestFits || l->nb_channels > best->nb_channels)) best = l;
    if (!fits && !bestFits && l->nb_channels < best->nb_channels) best = l;
  }
  return best;
}

bool OpensWith(const AVCodec& codec, const AVCodecContext& enc, int channels) {
  CodecContextPtr trial(avcodec_alloc_context3(&codec));
  if (!trial) return false;
  // The trial copies the fields that can make opening fail, but with the default layout for the
  // count being tested.
  trial->sample_fmt = enc.sample_fmt;
  trial->sample_rate = enc.sample_rate;
  trial->time_base = enc.time_base;
  trial->bit_rate = enc.bit_rate;
  trial->flags = enc.flags;
  trial->global_quality = enc.global_quality;
  av_channel_layout_default(&trial->ch_layout, channels);
  // Opening runs under the shared CodecLock, like the other codec openings in the engine.
  std::lock_guard lock(CodecLock());
  return avcodec_open2(trial.get(), &codec, nullptr) >= 0;
}

}  // namespace

void ChooseChannelLayout(AVCodecContext& enc, const AVCodec* codec, int asked) {
  // A zero or negative request becomes mono.
  const int channels = std::max(1, asked);
  // The previous layout is released before the default replaces it.
  av_channel_layout_uninit(&enc.ch_layout);
  av_channel_layout_default(&enc.ch_layout, channels);
  if (codec == nullptr) return;
  if (codec->ch_layouts != nullptr) {
    av_channel_layout_copy(&enc.ch_layout, FromList(codec->ch_layouts, enc.ch_layout));
    return;
  }
  // Mono and stereo every encoder takes; beyond, the largest count that opens.
  int count = channels;
  while (count > 2 && !OpensWith(*codec, enc, count)) --count;
  // Example: asked 6, the encoder refuses 6 and 5 but opens at 4, so the layout becomes the
  // default for 4. Counts of 1 and 2 are never trialled.
  if (count != channels) {
    av_channel_layout_uninit(&enc.ch_layout);
    av_channel_layout_default(&enc.ch_layout, count);
  }
}

}  // namespace kx
