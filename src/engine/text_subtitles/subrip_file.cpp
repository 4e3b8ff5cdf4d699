/*
 * Writes timed captions as numbered SubRip blocks to one path, opening the file on the first
 * caption. After any open or write failure, later captions are skipped and Close reports false.
 */
#include "engine/text_subtitles/subrip_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/support/ffmpeg_logger.h"

namespace kx {

std::string SubRipTime(int64_t us) {
  // Negative times count as zero, and the time is rounded to ms: 3723045600 µs gives 3723046 ms,
  // which prints as "01:02:03,046".
  const int64_t ms = (std::max<int64_t>(us, 0) + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

std::string SubRipBlock(int number, const TTimedCaption& caption) {
  return std::to_string(number) + "\n" + SubRipTime(caption.startUs) + " --> " + SubRipTime(caption.endUs) + "\n" +
         caption.text + "\n\n";
}

void TSubRipFile::Write(const TTimedCaption& caption) {
  if (failed_) return;
  if (!file_) {
    // The reserved file, never another one put in its place: a link is not followed.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) file_.reset(::fdopen(fd, "wb"));
    if (!file_) {
      EngineLogFmt(AV_LOG_ERROR, "Cannot write the subtitle file %s: %s", path_.c_str(), std::strerror(errno));
      // fdopen failed, so nothing owns the descriptor yet and it must be closed here.
      if (fd >= 0) ::close(fd);
      failed_ = true;
      return;
    }
  }
  // Block numbers count only the blocks actually written, starting at 1.
  const std::string block = SubRipBlock(written_ + 1, caption);
  if (std::fwrite(block.data(), 1, block.size(), file_.get()) != block.size()) {
    EngineLogFmt(AV_LOG_ERROR, "Cannot write the subtitle file %s: %s", path_.c_str(), std::strerror(errno));
    failed_ = true;
    return;
  }
  ++written_;
}

bool TSubRipFile::Close() {
  if (file_) {
    const bool flushed = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    if (!flushed) EngineLogFmt(AV_LOG_ERROR, "Cannot write the subtitle file %s: %s", path_.c_str(), std::strerror(errno));
    failed_ = failed_ || !flushed;
    file_.reset();
  }
  // With no caption the file was never opened, and true comes back.
  return !failed_;
}

}  // namespace kx
