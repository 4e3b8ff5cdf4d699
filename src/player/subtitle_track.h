#pragma once
// The subpicture stream of a playback (the disc reader delivers only the
// chosen one): the read thread decodes its packets with the disc's palette
// as they are read, and the video decoding thread draws the cue of each
// picture's time into the picture before the hook and the display see it,
// as a conversion burns subtitles in.
#include <cstdint>
#include <memory>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/support/av_holders.h"
#include "engine/stages/subtitle_burner.h"

namespace kx {

class TSubtitleTrack {
 public:
  // Takes the first bitmap subtitle stream `input` knows; one that shows up
  // only later, with its first packet, is taken then. `input` outlives this.
  explicit TSubtitleTrack(AVFormatContext& input);
  ~TSubtitleTrack();
  TSubtitleTrack(const TSubtitleTrack&) = delete;
  TSubtitleTrack& operator=(const TSubtitleTrack&) = delete;

  // Read thread: decodes the packet if it is the track's.
  void Take(const AVPacket& packet);
  // Read thread, after a seek: the cues belong to the old place.
  void Flush();
  // Video decoding thread: draws the cue on screen at `ptsSec` (the input's
  // seconds) into the picture, which is made writable first if need be.
  void BurnInto(AVFrame& picture, double ptsSec);

 private:
  // Read thread (or the constructor).
  bool Open(int streamIndex);

  AVFormatContext& input_;
  int streamIndex_ = -1;
  CodecContextPtr decoder_;
  std::mutex mutex_;  // guards the burner
  std::unique_ptr<TSubtitleBurner> burner_;  // made with the decoder
};

}  // namespace kx
