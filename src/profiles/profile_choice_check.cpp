/*
 * Checks a profile's stored choices in a fixed order: first the frame size, then the video and
 * audio encoder names against the encoders FindEncoder knows, and last whether the profile's
 * container can hold each encoder's codec. Each step runs only while no earlier step has found a
 * problem, so the first problem is the one returned. Encoder and size values come from the
 * settings file; "Format" and "FileExt" come from the format file, as the output option builder
 * reads them.
 */
#include "profiles/profile_choice_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/settings_store.h"
#include "engine/setup/codec_by_name.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_parameters.h"
#include "profiles/profile_text.h"

namespace kx {
namespace {

constexpr char kAsSource[] = "as source";
constexpr char kCopyEncoder[] = "copy";
constexpr char kWhatToDo[] = " Please choose another value in the profile's settings.";

// Video encoder values that mean "the container's own codec".
constexpr std::array<std::string_view, 6> kContainerDefaults = {"mov", "3gp", "3g2", "flv", "swf", "wmv3"};

// Empty or only spaces and tabs counts as no encoder.
bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

std::string FrameSizeProblem(const std::string& text, const std::string& profile) {
  // "up to WxH" is checked as the box it names.
  const std::string size = text.starts_with(kUpToPrefix) ? text.substr(std::strlen(kUpToPrefix)) : text;
  const size_t x = size.find('x');
  // Shapes such as "640x", "x480" or "as source" give no problem here.
  if (size == kAsSource || x == std::string::npos || x == 0 || x + 1 >= size.size()) return {};
  const auto width = AsInteger(std::string_view(size).substr(0, x));
  const auto height = AsInteger(std::string_view(size).substr(x + 1));
  // "320x240x2" fails here: "240x2" is no whole number.
  if (!width || !height)
    return "The frame size " + text + " of the profile " + profile +
           " is not two whole numbers WIDTHxHEIGHT (such as 320x240)." + kWhatToDo;
  // "321x240" suggests 322x240, since the odd side is raised by its remainder of 1.
  if (*width % 2 != 0 || *height % 2 != 0)
    return "The frame size " + text + " of the profile " + profile +
           " has an odd side: the encoders take even widths and heights only (such as " +
           std::to_string(*width + *width % 2) + "x" + std::to_string(*height + *height % 2) + ")." + kWhatToDo;
  return {};
}

// The encoder's codec, or null with `problem` set when the name is no encoder of this kind.
const AVCodec* EncoderOf(const std::string& name, AVMediaType type, const char* what, const std::string& profile,
                         std::string& problem) {
  // A copied stream has no codec to check against the container, and no problem is set.
  if (name == kCopyEncoder) return nullptr;  // the disc's stream is copied, nothing is encoded
  const AVCodec* codec = FindEncoder(name);
  // A name that exists but is of the other media type, such as an audio encoder given as the video
  // encoder, is refused too; the codec is still returned, but the caller returns the problem
  // before using it.
  if (codec == nullptr || codec->type != type)
    problem = "The " + std::string(what) + " encoder " + Quoted(name) + " of the profile " + profile +
              " is not an encoder this program has." + kWhatToDo;
  return codec;
}

std::string ContainerProblem(const AVOutputFormat& format, const AVCodec& codec, const char* what,
                             const std::string& profile) {
  // The query returns 1 when the codec fits, 0 when it does not, and a negative code when the
  // container gives no answer; only 0 counts as a problem.
  if (avformat_query_codec(&format, codec.id, FF_COMPLIANCE_NORMAL) != 0) return {};
  return "The " + std::string(what) + " encoder " + Quoted(codec.name) + " of the profile " + profile +
         " cannot be written into " + format.name + " files." + kWhatToDo;
}

}  // namespace

std::string ProfileChoiceProblem(const ProfileIniFiles& ini, int code) {
  const std::string section = FormatSection(code);
  const std::string profile = Quoted(ProfileName(code));
  const std::string videoName = ReadString(ini.settings, section, "paraVideoEncoder", "");
  const bool video = !IsBlank(videoName);
  std::string problem;
  if (video) problem = FrameSizeProblem(ReadString(ini.settings, section, "paraVideoSize", "null"), profile);

  const AVCodec* videoCodec = nullptr;
  const bool containerDefault =
      std::find(kContainerDefaults.begin(), kContainerDefaults.end(), videoName) != kContainerDefaults.end();
  // Container-default names are not looked up, so the video side gets no container check.
  if (problem.empty() && video && !containerDefault)
    videoCodec = EncoderOf(videoName, AVMEDIA_TYPE_VIDEO, "video", profile, problem);
  // As the output option builder reads it.
  std::string audioName = ReadString(ini.settings, section, "paraAudioEncoder", video ? "" : "libfaac");
  if (video && audioName == "libamr_nb") audioName = "libopencore_amrnb";
  const AVCodec* audioCodec = nullptr;
  if (problem.empty() && !IsBlank(audioName))
    audioCodec = EncoderOf(audioName, AVMEDIA_TYPE_AUDIO, "audio", profile, problem);
  if (!problem.empty()) return problem;

  const std::string container = Lower(ReadString(ini.format, section, "Format", ""));
  const AVOutputFormat* format = av_guess_format(container.c_str(), nullptr, nullptr);
  // When the short name is unknown, the extension picks the container: "mkv" becomes "x.mkv"; a
  // missing "FileExt" means mp4.
  if (format == nullptr)
    format = av_guess_format(nullptr, ("x." + ReadString(ini.format, section, "FileExt", "mp4")).c_str(), nullptr);
  // With no container found there is nothing to check against.
  if (format == nullptr) return {};
  // Video is checked before audio; the first mismatch is returned.
  for (const auto& [codec, what] : {std::pair{videoCodec, "video"}, std::pair{audioCodec, "audio"}})
    if (codec != nullptr)
      if (std::string text = ContainerProblem(*format, *codec, what, profile); !text.empty()) return text;
  return {};
}

}  // namespace kx
