/*
 * Opens and closes a muxer's byte output. Unicode names get custom I/O, and the context is flagged
 * AVFMT_FLAG_CUSTOM_IO.
 */
#include "engine/setup/output_opener.h"

#include "engine/setup/unicode_io.h"
#include "engine/support/unicode_names.h"

namespace kx {

int OpenMediaOutput(AVFormatContext* ctx, const std::string& name) {
  if (ctx->oformat && (ctx->oformat->flags & AVFMT_NOFILE)) return 0;
  if (!IsUnicodeName(name)) return avio_open(&ctx->pb, name.c_str(), AVIO_FLAG_WRITE);
  const int result = OpenUnicodeIo(&ctx->pb, name, UnicodeIoMode::Write);
  if (result >= 0) ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  return result;
}

int CloseMediaOutput(AVFormatContext* ctx) {
  if (!ctx->pb) return 0;
  const int result = CloseUnicodeIo(&ctx->pb);
  // A result of 1 hands the close to avio_closep.
  return result == 1 ? avio_closep(&ctx->pb) : result;
}

}  // namespace kx
