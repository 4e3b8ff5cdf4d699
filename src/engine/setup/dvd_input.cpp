#include "engine/setup/dvd_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dvd/dvd_plug_in.h"
#include "dvd/language_codes.h"
#include "dvd/title_stream.h"
#include "engine/setup/chapter_list.h"
#include "engine/setup/custom_io.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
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

// The title's 16 subpicture colours as "rrggbb,…".
std::string PaletteText(const TitleStream& stream) {
  std::string palette;
  for (uint32_t rgb : stream.Palette()) {
    char entry[8];
    std::snprintf(entry, sizeof entry, "%06x", rgb & 0xFFFFFF);
    palette += (palette.empty() ? "" : ",") + std::string(entry);
  }
  return palette;
}

// The demuxer's id of a stream the disc lists: MPEG audio keeps its packet's
// start code (0x1C0 + n), the others their sub-stream byte.
int DemuxerStreamId(int discStreamId) {
  return discStreamId >= 0xC0 && discStreamId <= 0xC7 ? discStreamId | 0x100 : discStreamId;
}

// A subpicture stream shows up in the demuxer with its first packet, often
// minutes into a title; where every stream is delivered, each one the title
// lists is made at once, so none is missing from the outputs. Its extradata
// is the header subtitle files of DVD subpictures carry: the picture size
// and the disc's colours.
void AddSubtitleStreams(AVFormatContext& ctx, const TitleStream& stream) {
  const TDVDTitleInfo info = stream.TitleInfo();
  const std::string header = "size: " + std::to_string(info.Width) + "x" + std::to_string(info.Height) +
                             "\npalette: " + PaletteText(stream) + "\n";
  for (int i = 0; i < std::clamp(info.SubtitleCount, 0, int{DVD_MAX_SUBTITLES}); ++i) {
    AVStream* st = avformat_new_stream(&ctx, nullptr);
    if (st == nullptr) return;
    st->id = info.Subtitles[i].StreamId;
    st->time_base = AVRational{1, 90000};
    st->pts_wrap_bits = 64;  // as the demuxer makes its own streams: the reader's clock does not wrap
    st->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    st->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
    st->codecpar->width = info.Width;
    st->codecpar->height = info.Height;
    st->codecpar->extradata = static_cast<uint8_t*>(av_mallocz(header.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (st->codecpar->extradata == nullptr) return;
    std::copy(header.begin(), header.end(), st->codecpar->extradata);
    st->codecpar->extradata_size = static_cast<int>(header.size());
  }
}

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
  const TitleStream& title = *stream;
  const int opened = OpenCustomInput(ctx, std::string(kDvdInputPrefix) + drive,
                                     std::make_unique<DvdIoSource>(std::move(stream)), av_find_input_format("mpeg"),
                                     options);
  if (opened < 0) return opened;
  if (title.Param().Streams == DVD_STREAMS_ALL) AddSubtitleStreams(**ctx, title);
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
  av_dict_set(options, "palette", PaletteText(*stream).c_str(), 0);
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

void LabelDvdStreams(AVFormatContext* ctx) {
  const TitleStream* stream = DvdInputStream(ctx);
  if (!stream) return;
  const TDVDTitleInfo info = stream->TitleInfo();
  const bool every = stream->Param().Streams == DVD_STREAMS_ALL;
  const auto label = [&](int discStreamId, const char (&langCode)[4], bool chosen) {
    for (unsigned s = 0; s < ctx->nb_streams; ++s) {
      AVStream& st = *ctx->streams[s];
      if (st.id != DemuxerStreamId(discStreamId)) continue;
      const std::string language = OutputLanguageCode(std::string(langCode, strnlen(langCode, sizeof langCode)));
      if (!language.empty()) av_dict_set(&st.metadata, "language", language.c_str(), 0);
      if (every && chosen) st.disposition |= AV_DISPOSITION_DEFAULT;
    }
  };
  for (int i = 0; i < std::clamp(info.AudioCount, 0, int{DVD_MAX_AUDIO}); ++i)
    label(info.Audio[i].StreamId, info.Audio[i].LangCode, info.Audio[i].StreamId == stream->Param().AudioId);
  for (int i = 0; i < std::clamp(info.SubtitleCount, 0, int{DVD_MAX_SUBTITLES}); ++i)
    label(info.Subtitles[i].StreamId, info.Subtitles[i].LangCode,
          info.Subtitles[i].StreamId == stream->Param().SubtitleId);
}

}  // namespace kx
