/*
 * Defines out of line the special members of the run tables, where the stage types held by
 * unique_ptr are complete.
 */
#include "engine/setup/transcode_tables.h"

#include "engine/stages/audio_out.h"
#include "engine/stages/deinterlacer.h"
#include "engine/setup/output_opener.h"
#include "engine/stages/subtitle_burner.h"
#include "engine/stages/video_out.h"
#include "engine/text_subtitles/text_subtitle_stage.h"

namespace kx {

TInputStream::TInputStream() = default;
TInputStream::TInputStream(TInputStream&&) noexcept = default;
TInputStream::~TInputStream() = default;

TOutputStream::TOutputStream() = default;

TOutputStream::~TOutputStream() {
  if (passLog != nullptr) std::fclose(passLog);
}

void TOutputFile::Closer::operator()(AVFormatContext* ctx) const {
  // The output is closed by CloseMediaOutput before its context is freed.
  CloseMediaOutput(ctx);
  avformat_free_context(ctx);
}

}  // namespace kx
