#pragma once
// What the run's thread hands to the picture stage, in decoding order.
// Subtitles for burning travel in the same queue as the pictures, so each
// picture is burnt with exactly the subtitles read before it was let go.
#include <cstdint>
#include <utility>

#include "engine/support/av_holders.h"

namespace kx {

struct TPictureItem {
  int stream = -1;           // input stream: the picture's, or the subtitle's (its burner)
  FramePtr picture;          // a decoded picture, pts in µs; or
  SubtitlePtr subtitle;      // a decoded subtitle for the stream's burner, at subtitlePtsUs;
  int64_t subtitlePtsUs = 0; // or neither: the stream's decoder was drained, its pictures end here

  static TPictureItem Picture(int stream, FramePtr picture) {
    TPictureItem item;
    item.stream = stream;
    item.picture = std::move(picture);
    return item;
  }
  static TPictureItem Subtitle(int stream, SubtitlePtr subtitle, int64_t ptsUs) {
    TPictureItem item;
    item.stream = stream;
    item.subtitle = std::move(subtitle);
    item.subtitlePtsUs = ptsUs;
    return item;
  }
  static TPictureItem DecoderDrained(int stream) {
    TPictureItem item;
    item.stream = stream;
    return item;
  }
};

}  // namespace kx
