// DVD subpictures read as text (text_subtitles/): which subtitle stream each
// output reads its captions from, the caption stages, and the captions to
// the text subtitle streams and SubRip files. Run thread, but CaptionOut
// (the caption stage's thread).
#include <algorithm>
#include <climits>
#include <string>

#include "engine/support/ffmpeg_exception.h"
#include "engine/stages/transcode_run.h"
#include "engine/text_subtitles/ass_caption.h"
#include "engine/text_subtitles/subrip_file.h"
#include "engine/text_subtitles/text_subtitle_stage.h"

namespace kx {
namespace {

bool IsBitmapSubtitle(const AVStream& stream) {
  const AVCodecDescriptor* desc = avcodec_descriptor_get(stream.codecpar->codec_id);
  return stream.codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && stream.discard != AVDISCARD_ALL && desc != nullptr &&
         (desc->props & AV_CODEC_PROP_BITMAP_SUB);
}

}  // namespace

void TTranscodeRun::SetUpCaptionReading() {
  captionSources_.assign(env_.outputs.size(), -1);
  subRipFiles_.clear();
  subRipFiles_.resize(env_.outputs.size());
  for (size_t f = 0; f < env_.outputs.size(); ++f) {
    TOutputFile& file = *env_.outputs[f];
    if (file.captionModel.empty()) continue;
    // The stream its text subtitle stream is mapped to, else the subtitle
    // stream that would be burnt in: the first bitmap one of the input.
    int source = -1;
    for (const auto& ost : file.streams)
      if (ost->captionText) source = ost->source;
    const TInputFileState& input = inputFiles_[env_.join ? joinInput_ : 0];
    for (int s = input.firstStream; s < input.firstStream + input.streamCount && source < 0; ++s)
      if (IsBitmapSubtitle(*inputStreams_[s].stream)) source = s;
    if (source < 0) continue;
    captionSources_[f] = source;
    inputStreams_[source].decodingNeeded = true;
    inputStreams_[source].readsCaptions = true;
    if (file.subRipPart.Reserved()) subRipFiles_[f] = std::make_unique<TSubRipFile>(file.subRipPart.PartName());
  }
}

void TTranscodeRun::StartCaptionStages(const TRunControl& control) {
  for (size_t s = 0; s < inputStreams_.size(); ++s) {
    TInputStream& ist = inputStreams_[s];
    if (!ist.readsCaptions || !ist.decoder) continue;
    // One recogniser per stream, with the model of the first output that reads it.
    const auto reader = std::find(captionSources_.begin(), captionSources_.end(), static_cast<int>(s));
    std::unique_ptr<TTextRecognizer> recognizer =
        TTextRecognizer::Open(env_.outputs[reader - captionSources_.begin()]->captionModel);
    if (!recognizer) continue;
    ist.captions = std::make_unique<TTextSubtitleStage>(
        std::move(recognizer), TCaptionTimeline(StartUs(), EndUs()),
        [this, s, packet = std::shared_ptr<AVPacket>(NewPacket())](const TTimedCaption& caption) {
          CaptionOut(static_cast<int>(s), caption, *packet);
        },
        control);
  }
}

void TTranscodeRun::CaptionOut(int streamIndex, const TTimedCaption& caption, AVPacket& packet) {
  for (size_t f = 0; f < env_.outputs.size(); ++f) {
    if (captionSources_[f] != streamIndex) continue;
    if (subRipFiles_[f]) subRipFiles_[f]->Write(caption);
    for (const auto& ost : env_.outputs[f]->streams) {
      if (!ost->captionText || !ost->active || !ost->encoder) continue;
      const std::string dialogue = AssDialogue(caption.text);
      AVSubtitleRect rect{};
      rect.type = SUBTITLE_ASS;
      rect.ass = const_cast<char*>(dialogue.c_str());
      AVSubtitleRect* rects[] = {&rect};
      AVSubtitle subtitle{};
      subtitle.num_rects = 1;
      subtitle.rects = rects;
      subtitle.pts = caption.startUs;
      subtitle.end_display_time = static_cast<uint32_t>(std::min<int64_t>((caption.endUs - caption.startUs) / 1000, UINT32_MAX - 1));
      EncodeSubtitle(*ost, subtitle, packet);
    }
  }
}

void TTranscodeRun::FinishCaptions() {
  // The held caption ends with the picture (the sound in a file without one).
  int64_t lastUs = 0;
  for (const auto& file : env_.outputs) lastUs = std::max(lastUs, PictureEndUs(*file));
  for (TInputStream& ist : inputStreams_)
    if (ist.captions) ist.captions->Finish(lastUs + StartUs());
  for (size_t f = 0; f < subRipFiles_.size(); ++f)
    if (subRipFiles_[f]) env_.outputs[f]->subRipComplete = subRipFiles_[f]->Close();
}

void TTranscodeRun::AbortCaptions() {
  for (TInputStream& ist : inputStreams_)
    if (ist.captions) ist.captions->Abort();
}

}  // namespace kx
