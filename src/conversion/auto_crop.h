#pragma once
// Cropping a title's black bars: found from pictures sampled across the
// chosen chapters and stored as the row's crop, for the crop dialog's "Auto"
// button, new rows (Preference "Crop black bars automatically") and
// kestrix-cli --crop auto. Main thread; blocks while the pictures are read.
#include <string>

#include "app/title_job.h"
#include "engine/analysis/black_bars.h"

namespace kx {

// Preference "Crop black bars automatically", in the section "settings";
// off unless stored as 1.
inline constexpr char kAutoCropKey[] = "autoCropBars";
bool ReadAutoCrop(const std::string& settingsIni);
void StoreAutoCrop(const std::string& settingsIni, bool on);

// The black bars of the record's title and chapters on `drive`, or the reason
// none were found.
struct TitleBars {
  BarMargins bars;
  std::string problem;
};
TitleBars FindTitleBars(const TlvFilesRecord& rec, const std::string& drive);

// `margins` as the record's crop in source pixels. The preview margins are
// cleared: the crop dialog shows the source margins when it opens.
void SetSourceCrop(TlvFilesRecord& rec, const BarMargins& margins);

// Finds the bars and crops them; answers the reason when none were found
// (the record is left as it was).
std::string ApplyAutoCrop(TlvFilesRecord& rec, const std::string& drive);

// "DVD Title 1: black bars cropped (left 8, top 72, right 8, bottom 72)", or
// with a problem "DVD Title 1: no black bars cropped: " and the problem.
std::string AutoCropText(const std::string& caption, const TlvFilesRecord& rec, const std::string& problem);

}  // namespace kx
