#pragma once
// The video statistics file ("vstats", "vstats_file"): one line per encoded
// video frame with its quantiser, size, time and bit rates. Worker thread.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kx {

class TVideoStatsFile {
 public:
  // One line for `packet` as the encoder `enc` gave it (times in the
  // encoder's time base), numbered from 1 per encoder; `videoBytes` of
  // encoded video were written including this packet. Opens `name` on first
  // use; nothing happens while `name` is empty. Raises "fopen fail: " with
  // the name when it cannot be written.
  void Write(const std::string& name, const AVCodecContext& enc, const AVPacket& packet, int64_t videoBytes);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::map<const AVCodecContext*, int> frames_;  // lines written per encoder
};

}  // namespace kx
