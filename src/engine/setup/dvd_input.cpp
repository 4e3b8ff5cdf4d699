#include "engine/setup/dvd_input.h"

#include <cstdio>

#include "dvd/dvd_plug_in.h"
#include "dvd/title_stream.h"
#include "engine/setup/chapter_list.h"
#include "engine/setup/custom_io.h"

extern "C" {
#include <libavutil/log.h>
}

namespace kx {
namespace {

static_assert(DVDDEC_LOG_ERROR == AV_LOG_ERROR && DVDDEC_LOG_WARNING == AV_LOG_WARNING &&
              DVDDEC_LOG_INFO == AV_LOG_INFO);

// The plug-in's messages join FFmpeg's, so the log sink sees both.
void ForwardToAvLog(int level, const char* message) { av_log(nullptr, level, "dvddec: %s\n", message); }

class DvdIoSource : public CustomIoSource {
 public:
  explicit DvdIoSource(std::unique_ptr<TitleStream> stream) : stream_(std::move(stream)) {}

  int Read(uint8_t* buffer, int size) override {
    int got = stream_->Read(buffer, size);
    if (got > 0) return got;
    return got == 0 ? AVERROR_EOF : got == DVDREADER_EIO ? AVERROR(EIO) : AVERROR(EINVAL);
  }

  int64_t Seek(int64_t offset, int whence) override {
    if (whence == AVSEEK_SIZE) return stream_->Size();
    int64_t position = stream_->Seek(offset, whence);
    return position < 0 ? AVERROR(EINVAL) : position;
  }

  const TitleStream& Stream() const { return *stream_; }

 private:
  std::unique_ptr<TitleStream> stream_;
};

}  // namespace

int OpenDvdInput(AVFormatContext** ctx, const std::string& drive, AVDictionary** options, const TDVDParam* param) {
  if (!DVDPlugIn::IsDVDLibLoaded()) {
    if (!DVDPlugIn::LoadDVDLib(DVDPlugIn::ProgramLibAVFolder()))
      return FreeUnopenedInput(ctx, AVERROR_PROTOCOL_NOT_FOUND);
  }
  DVDPlugIn::SetLogCallback(ForwardToAvLog);
  std::unique_ptr<TitleStream> stream = param ? TitleStream::Open(drive, *param) : TitleStream::Open(drive);
  if (!stream) return FreeUnopenedInput(ctx, AVERROR_INVALIDDATA);  // the plug-in logged why
  const std::vector<TDVDChapterMark> chapters = stream->Chapters();
  const int opened = OpenCustomInput(ctx, std::string(kDvdInputPrefix) + drive,
                                     std::make_unique<DvdIoSource>(std::move(stream)), av_find_input_format("mpeg"),
                                     options);
  if (opened < 0) return opened;
  // The title's chapters, as a demuxer of a file with chapters would list them.
  for (const TDVDChapterMark& mark : chapters) {
    AVChapter* chapter = AppendChapter(**ctx, mark.Number, AVRational{1, 90000}, mark.Start, mark.End);
    if (chapter == nullptr) break;
    av_dict_set(&chapter->metadata, "title", ("Chapter " + std::to_string(mark.Number)).c_str(), 0);
  }
  return opened;
}

const TitleStream* DvdInputStream(const AVFormatContext* ctx) {
  auto* source = dynamic_cast<const DvdIoSource*>(CustomSourceOf(ctx));
  return source ? &source->Stream() : nullptr;
}

void AddDvdSubtitleOptions(const AVFormatContext* ctx, AVDictionary** options) {
  const TitleStream* stream = DvdInputStream(ctx);
  if (!stream) return;
  std::string palette;
  for (uint32_t rgb : stream->Palette()) {
    char entry[8];
    std::snprintf(entry, sizeof entry, "%06x", rgb & 0xFFFFFF);
    palette += (palette.empty() ? "" : ",") + std::string(entry);
  }
  av_dict_set(options, "palette", palette.c_str(), 0);
  if (stream->ForcedCaptionsOnly()) av_dict_set(options, "forced_subs_only", "1", 0);
}

std::int64_t DvdTitleStartUs(const AVFormatContext* ctx) {
  const TitleStream* stream = DvdInputStream(ctx);
  if (!stream) return 0;
  const std::vector<TDVDChapterMark> chapters = stream->Chapters();
  return chapters.empty() ? 0 : av_rescale(chapters.front().TitleTime, AV_TIME_BASE, 90000);
}

bool DvdForcedCaptionsOnly(const AVFormatContext* ctx) {
  const TitleStream* stream = DvdInputStream(ctx);
  return stream != nullptr && stream->ForcedCaptionsOnly();
}

}  // namespace kx
