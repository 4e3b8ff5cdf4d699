/*
 * Turns a target such as "pal-dvd" into a norm and a list of option lines. SplitTargetName strips
 * a norm prefix. The norm then comes from NormByName, or from DecideNorm, which uses frame rates
 * rounded to thousandths and then a fallback. TargetSettings builds the ordered option list for
 * the type. It adds an aspect ratio and stereo only where the pending settings leave room, and
 * writes a note for each aspect ratio it assumes.
 */
#include "engine/options/disc_target.h"

#include <cmath>

#include "engine/support/ffmpeg_exception.h"
#include "engine/options/option_values.h"

namespace kx {
namespace {

std::optional<TNorm> NormByRate(AVRational rate) {
  // A zero denominator marks an unusable rate; it is skipped instead of being passed to av_q2d.
  if (rate.den == 0) return std::nullopt;
  // Rounding to thousandths lets 30000/1001 (29.97003…) count as 29970 and 24000/1001 (23.97602…)
  // as 23976; rates such as 30 or 50 give no norm.
  const long milli = std::lround(av_q2d(rate) * 1000);
  if (milli == 25000) return TNorm::PAL;
  // Both the 23.976 and the 29.97 rates count as NTSC, so a rate never yields FILM; FILM comes
  // only from a name or the fallback.
  if (milli == 23976 || milli == 29970) return TNorm::NTSC;
  return std::nullopt;
}

}  // namespace

TTargetName SplitTargetName(const std::string& text) {
  const std::string target = Trim(text);
  // Only these three prefixes are recognised. For example, "film-dvd" gives {"dvd", "film"}, while
  // "secam-dvd" keeps the whole text as the type with norm "auto".
  for (const char* norm : {"pal", "ntsc", "film"}) {
    const std::string prefix = std::string(norm) + "-";
    if (target.starts_with(prefix)) return {target.substr(prefix.size()), norm};
  }
  return {target, "auto"};
}

std::optional<TNorm> NormByName(const std::string& norm) {
  if (norm == "pal") return TNorm::PAL;
  if (norm == "ntsc") return TNorm::NTSC;
  if (norm == "film") return TNorm::FILM;
  return std::nullopt;
}

TNorm DecideNorm(AVRational pendingRate, const std::vector<AVRational>& inputVideoRates, const std::string& fallback) {
  // An unusable pending rate is an error, whereas unusable input rates are just skipped.
  if (pendingRate.den == 0) throw FFmpegException("frame_rate is invalid.");
  if (const auto norm = NormByRate(pendingRate)) return *norm;
  for (const AVRational rate : inputVideoRates)
    if (const auto norm = NormByRate(rate)) return *norm;
  // Any other fallback, "auto" and "pal" included, gives PAL.
  if (fallback == "film") return TNorm::FILM;
  if (fallback == "ntsc") return TNorm::NTSC;
  return TNorm::PAL;
}

TTargetSettings TargetSettings(const std::string& type, TNorm norm, const TPendingSettings& pending) {
  const bool pal = norm == TNorm::PAL;
  const auto size = [&](const char* ntscSize, const char* palSize) { return std::string(pal ? palSize : ntscSize); };
  // FILM takes 24000/1001 but shares NTSC's frame sizes and 18-frame GOP, because only PAL differs
  // in those.
  const std::string rate = pal ? "25" : norm == TNorm::NTSC ? "30000/1001" : "24000/1001";
  const std::string gop = pal ? "15" : "18";

  TTargetSettings target;
  auto& o = target.options;
  const auto assumeAspect = [&](const char* aspect) {
    // An aspect ratio is assumed only when none is pending, so an explicit one wins.
    if (pending.frameAspectRatio != 0) return;
    o.emplace_back("aspect", aspect);
    target.notes.push_back(std::string("Assuming ") + aspect + " for aspect ratio");
  };
  const auto stereoForMono = [&] {
    // SVCD and DVD turn mono into stereo, while VCD and DV set ac=2 outright.
    if (pending.audioChannels == 1) o.emplace_back("ac", "2");
  };

  if (type == "vcd") {
    o = {{"vcodec", "mpeg1video"}, {"acodec", "mp2"}, {"f", "vcd"}, {"s", size("352x240", "352x288")},
         {"r", rate}, {"g", gop}, {"b", "1150000"}, {"maxrate", "1150000"}, {"minrate", "1150000"},
         {"bufsize", "327680"}, {"ab", "224000"}, {"ar", "44100"}, {"ac", "2"}, {"packetsize", "2324"},
         {"muxrate", "1411200"}, {"muxpreload", "0.44"}};
    assumeAspect("4:3");
  } else if (type == "svcd") {
    // The SVCD scan-offset reservation is an option of the MPEG-2 encoder now,
    // no longer a bit of the generic "flags".
    o = {{"vcodec", "mpeg2video"}, {"acodec", "mp2"}, {"f", "svcd"}, {"s", size("480x480", "480x576")},
         {"r", rate}, {"g", gop}, {"b", "2040000"}, {"maxrate", "2516000"}, {"minrate", "0"},
         {"bufsize", "1835008"}, {"scan_offset", "1"}, {"ab", "224000"}, {"ar", "44100"},
         {"packetsize", "2324"}};
    stereoForMono();
    assumeAspect("4:3");
  } else if (type == "dvd") {
    o = {{"vcodec", "mpeg2video"}, {"acodec", "ac3"}, {"f", "dvd"}, {"s", size("720x480", "720x576")},
         {"r", rate}, {"g", gop}, {"b", "6000000"}, {"maxrate", "9000000"}, {"minrate", "0"},
         {"bufsize", "1835008"}, {"packetsize", "2048"}, {"muxrate", "10080000"}, {"ab", "448000"},
         {"ar", "48000"}};
    stereoForMono();
    assumeAspect("16:9");
  } else if (type == "dv" || type == "dv50") {
    // dv50 always gets yuv422p; plain DV gets yuv420p for PAL and yuv411p for NTSC and FILM.
    const char* pixFmt = type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p";
    o = {{"f", "dv"}, {"s", size("720x480", "720x576")}, {"pix_fmt", pixFmt}, {"r", rate}, {"g", gop},
         {"ar", "48000"}, {"ac", "2"}};
  } else {
    // Any other type raises an error, and nothing is returned for it.
    throw FFmpegException("Unknown target type");
  }
  return target;
}

}  // namespace kx
