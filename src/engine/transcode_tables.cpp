/*
 * Out-of-line special members of the stream records and of the output file's closer: an output
 * stream closes its pass log if one is open, and the closer closes the media output before freeing
 * its format context.
 */
#include "engine/transcode_tables.h"

#include "engine/audio_out.h"
#include "engine/deinterlacer.h"
#include "engine/output_opener.h"
#include "engine/subtitle_burner.h"
#include "engine/video_out.h"

namespace kx {

TInputStream::TInputStream() = default;
TInputStream::TInputStream(TInputStream&&) noexcept = default;
TInputStream::~TInputStream() = default;

TOutputStream::TOutputStream() = default;

TOutputStream::~TOutputStream() {
  if (passLog != nullptr) std::fclose(passLog);
}

void TOutputFile::Closer::operator()(AVFormatContext* ctx) const {
  CloseMediaOutput(ctx);
  avformat_free_context(ctx);
}

}  // namespace kx
