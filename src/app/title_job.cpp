/*
 * Builds and edits a title's job record and turns its choices into plug-in read parameters.
 * NewTitleJob fills in the first streams and the full chapter range. ChooseAudio and
 * ChooseSubtitle move a list position and its stream id together. The parameter builders then read
 * those fields back.
 */
#include "app/title_job.h"

#include <algorithm>

namespace kx {

namespace {

// Clamping the count into 0 … the array size keeps a damaged count from indexing past Audio or
// Subtitles in the functions below.
int AudioEntries(const TDVDTitleInfo& info) { return std::clamp(info.AudioCount, 0, int{DVD_MAX_AUDIO}); }

int SubtitleEntries(const TDVDTitleInfo& info) {
  return std::clamp(info.SubtitleCount, 0, int{DVD_MAX_SUBTITLES});
}

}  // namespace

TlvFilesRecord NewTitleJob(int titleIndex, const TDVDTitleInfo& info) {
  TlvFilesRecord rec;
  rec.TitleIndex = titleIndex;
  rec.TitleInfo = info;
  rec.AudioStreamId = AudioEntries(info) > 0 ? info.Audio[0].StreamId : 0;
  rec.SubtitleStreamId = SubtitleEntries(info) > 0 ? info.Subtitles[0].StreamId : 0;
  rec.ChapterFrom = 1;
  rec.ChapterTo = info.ChapterCount;
  return rec;
}

void ChooseAudio(TlvFilesRecord& rec, int position) {
  if (position < 0 || position >= AudioEntries(rec.TitleInfo)) return;
  rec.AudioIndex = position;
  rec.AudioStreamId = rec.TitleInfo.Audio[position].StreamId;
}

void ChooseSubtitle(TlvFilesRecord& rec, int position) {
  const int entries = SubtitleEntries(rec.TitleInfo);
  // position == entries is the extra "Default" entry: with 3 subtitles, position 3 sets stream id
  // 0, while 4 or -1 changes nothing.
  if (entries == 0 || position < 0 || position > entries) return;
  rec.SubtitleIndex = position;
  rec.SubtitleStreamId = position == entries ? 0 : rec.TitleInfo.Subtitles[position].StreamId;
}

TDVDParam ChosenChaptersParam(const TlvFilesRecord& rec) {
  // Negative stream ids are passed to the plug-in as 0.
  return TDVDParam{rec.TitleIndex, rec.ChapterFrom, rec.ChapterTo, std::max(rec.AudioStreamId, 0),
                   std::max(rec.SubtitleStreamId, 0), 2, 0};
}

TDVDParam WholeTitleParam(const TlvFilesRecord& rec) {
  TDVDParam param = ChosenChaptersParam(rec);
  param.ChapterStart = 0;
  param.ChapterEnd = 99;  // beyond the count: up to the last chapter
  return param;
}

bool NeedsFrameHook(const TlvFilesRecord& rec) {
  if (rec.Brightness != kNeutralBrightness || rec.Contrast != kNeutralContrast ||
      rec.Saturation != kNeutralSaturation || rec.Exposure != kNeutralExposure)
    return true;
  return std::any_of(rec.WaterMarks.begin(), rec.WaterMarks.end(),
                     [](const TWmRec& item) { return !item.Text.empty() || !item.ImageFile.empty(); });
}

}  // namespace kx
