#pragma once
// A SubRip (.srt) file beside an output: numbered captions with their times
// ("00:01:02,500 --> 00:01:04,000") and text lines, UTF-8. The file is the
// one reserved for it (its ".part" file, empty); a caption that cannot be written is logged
// and the file counts as broken. One thread at a time.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/text_subtitles/caption_timeline.h"

namespace kx {

inline constexpr char kSubRipExtension[] = ".srt";

// "01:02:03,045": hours, minutes, seconds, milliseconds (rounded).
std::string SubRipTime(int64_t us);
// One numbered caption with the blank line that ends it.
std::string SubRipBlock(int number, const TTimedCaption& caption);

class TSubRipFile {
 public:
  explicit TSubRipFile(std::string path) : path_(std::move(path)) {}
  // Opens the file on the first caption.
  void Write(const TTimedCaption& caption);
  // Flushes and closes; false when a caption could not be written.
  bool Close();
  int Captions() const { return written_; }

 private:
  struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, FileClose> file_;
  int written_ = 0;
  bool failed_ = false;
};

}  // namespace kx
