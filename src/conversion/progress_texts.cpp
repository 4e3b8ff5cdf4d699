/*
 * Turns progress numbers into the texts the progress window and the title list show. The remaining
 * time is a straight projection of the pace so far, and long captions are cut by UTF-8 code
 * points, not bytes.
 */
#include "conversion/progress_texts.h"

#include <algorithm>
#include <cstddef>

#include "app/title_row_texts.h"
#include "base/time_units.h"

namespace kx {
namespace {

// UTF-8 continuation bytes look like 10xxxxxx. Counting every other byte counts code points,
// provided the text is valid UTF-8.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += IsContinuationByte(c) ? 0 : 1;
  return count;
}

// The bytes of the first `n` code points.
std::string FirstCodePoints(const std::string& text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    // Stops at the lead byte of code point n (0-based). For "héllo" with n = 2 it stops at byte 3,
    // giving "hé"; a shorter text is returned whole.
    if (!IsContinuationByte(text[end]) && seen++ == n) break;
  }
  return text.substr(0, end);
}

}  // namespace

std::optional<double> SecondsLeft(double elapsedSeconds, std::int64_t doneUs, std::int64_t totalUs) {
  // A zero done amount would divide by zero, and a done amount at or past the total leaves nothing
  // to project.
  if (doneUs <= 0 || totalUs <= doneUs || elapsedSeconds < 0) return std::nullopt;
  // For example, 30 s spent on 10 of 40 minutes gives 30 × 30 / 10 = 90 s left.
  return elapsedSeconds * static_cast<double>(totalUs - doneUs) / static_cast<double>(doneUs);
}

std::string SpeedText(int fps) { return fps < 0 ? std::string() : std::to_string(fps) + " fps"; }

std::string TimeLeftText(std::optional<double> seconds) { return seconds ? DurationText(*seconds) : "…"; }

int ProgressPercent(std::int64_t currentUs, std::int64_t totalUs) {
  // An unknown or zero total would divide by zero.
  if (totalUs <= 0) return 0;
  // The output may run a frame past the expected length.
  return static_cast<int>(std::clamp<std::int64_t>(currentUs * 100 / totalUs, 0, 100));
}

std::string PercentText(int percent) { return std::to_string(percent) + "%"; }

std::string ProgressSecondsText(std::int64_t us) { return std::to_string(WholeSecondsOf(us)) + " Second"; }

std::string ProgressSizeText(std::int64_t bytes) { return std::to_string(bytes / 1000) + " kb"; }

std::string TaskNumberText(int taskIndex, int tasksCount) {
  return "[" + std::to_string(taskIndex + 1) + "/" + std::to_string(tasksCount) + "]";
}

std::string ShortCaption(const std::string& caption) {
  // Up to 50 code points are kept as they are.
  if (CodePoints(caption) < 51) return caption;
  const std::size_t dot = caption.rfind('.');
  // The extension keeps its dot, so a 60-character "….mp4" becomes its first 44 characters + "..."
  // + "mp4". A caption without a dot gets no extension.
  return FirstCodePoints(caption, 44) + ".." + (dot == std::string::npos ? "" : caption.substr(dot));
}

}  // namespace kx
