#include "engine/support/ffmpeg_exception.h"

#include <cerrno>
#include <utility>

extern "C" {
#include <libavutil/error.h>
}

namespace kx {

std::string ErrorCodeText(int errnum) {
  // The texts users of the engine know; each FFmpeg code of the same meaning
  // (an errno value or one of FFmpeg's own tags) reads the same.
  static const std::pair<int, const char*> kTexts[] = {
      {AVERROR(ENOENT), "No such file or directory"},
      {AVERROR(EIO), "I/O error"},
      {AVERROR(ENOMEM), "Not enough memory"},
      {AVERROR(EINVAL), "Invalid data found when processing input"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR(EPIPE), "End of file"},
      {AVERROR_EOF, "End of file"},
      {AVERROR(EDOM), "Number syntax expected in filename"},
      {AVERROR(EILSEQ), "Unknown format"},
      {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
      {AVERROR(EPROTONOSUPPORT), "Unsupported network protocol"},
      {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
  };
  for (const auto& [code, text] : kTexts)
    if (code == errnum) return text;
  // Anything else (permission denied, a full disk, ...) in FFmpeg's words,
  // which still say more than a bare number.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(errnum, text, sizeof text);
  return text;
}

std::string AvErrorText(const std::string& operation, int errnum) { return operation + ": " + ErrorCodeText(errnum); }

int CheckAv(int errnum, const std::string& operation) {
  if (errnum < 0) throw FFmpegException(AvErrorText(operation, errnum));
  return errnum;
}

}  // namespace kx
