/*
 * Keeps the automatic-crop preference as an integer in the settings file and crops a record's
 * title. FindTitleBars runs the black-bar search on the DVD input path for the record's title and
 * chapter range. ApplyAutoCrop writes the margins only when the search reports no problem, and
 * AutoCropText turns the outcome into a message.
 */
#include "conversion/auto_crop.h"

#include "app/settings_store.h"
#include "engine/analysis/title_bars.h"
#include "engine/setup/dvd_input.h"

namespace kx {

bool ReadAutoCrop(const std::string& settingsIni) {
  // A missing key reads as the default 0, so any stored value other than 1 means off.
  return ReadInteger(settingsIni, kSettingsSection, kAutoCropKey, 0) == 1;
}

void StoreAutoCrop(const std::string& settingsIni, bool on) {
  WriteInteger(settingsIni, kSettingsSection, kAutoCropKey, on ? 1 : 0);
}

TitleBars FindTitleBars(const TlvFilesRecord& rec, const std::string& drive) {
  // No sound and no subtitle: burnt-in subtitles must not hide a bar.
  const TDVDParam param{rec.TitleIndex, rec.ChapterFrom, rec.ChapterTo, 0, 0, 2, 0};
  const BarSearch search = FindBlackBars(std::string(kDvdInputPrefix) + drive, &param);
  // When no bars were found, zero margins come back along with the problem text.
  return {search.bars.value_or(BarMargins{}), search.problem};
}

void SetSourceCrop(TlvFilesRecord& rec, const BarMargins& margins) {
  rec.CropLeft = margins.left;
  rec.CropTop = margins.top;
  rec.CropRight = margins.right;
  rec.CropBottom = margins.bottom;
  rec.ViewCropLeft = rec.ViewCropTop = rec.ViewCropRight = rec.ViewCropBottom = 0;
}

std::string ApplyAutoCrop(TlvFilesRecord& rec, const std::string& drive) {
  const TitleBars found = FindTitleBars(rec, drive);
  if (found.problem.empty()) SetSourceCrop(rec, found.bars);
  return found.problem;
}

std::string AutoCropText(const std::string& caption, const TlvFilesRecord& rec, const std::string& problem) {
  // The numbers are taken from the record's current crop, so the text matches only once
  // ApplyAutoCrop has run.
  if (!problem.empty()) return caption + ": no black bars cropped: " + problem;
  return caption + ": black bars cropped (left " + std::to_string(rec.CropLeft) + ", top " +
         std::to_string(rec.CropTop) + ", right " + std::to_string(rec.CropRight) + ", bottom " +
         std::to_string(rec.CropBottom) + ")";
}

}  // namespace kx
