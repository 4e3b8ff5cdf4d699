/*
 * Resolves codec names given by options to libavcodec codecs. Encoder names first pass through a
 * fixed rename table. CodecByName then checks the codec's media type and its experimental flag,
 * raising FFmpegException with text meant for the user. FindEncoder only looks up and answers null
 * when nothing matches.
 */
#include "engine/setup/codec_by_name.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/support/ffmpeg_exception.h"

namespace kx {
namespace {

// Only exact, case-sensitive matches are renamed; "libflac" becomes "flac", while "LibFlac" stays
// as given.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kEncoderNames = {{
    {"libfaac", "aac"},
    {"libflac", "flac"},
    // FFmpeg's own Vorbis encoder is experimental; the library one is not.
    {"vorbis", "libvorbis"},
}};

// Decoder names are never renamed.
const AVCodec* FindByName(const std::string& name, bool encoder) {
  return encoder ? avcodec_find_encoder_by_name(InstalledEncoderName(name).c_str())
                 : avcodec_find_decoder_by_name(name.c_str());
}

}  // namespace

std::string InstalledEncoderName(const std::string& name) {
  for (const auto& [old, now] : kEncoderNames)
    if (name == old) return std::string(now);
  return name;
}

const AVCodec* FindEncoder(const std::string& name) { return name.empty() ? nullptr : FindByName(name, true); }

const AVCodec* CodecByName(const std::string& name, AVMediaType type, bool encoder, int strict) {
  if (name.empty()) return nullptr;
  const std::string kind = encoder ? "encoder" : "decoder";
  const AVCodec* codec = FindByName(name, encoder);
  if (codec == nullptr) throw FFmpegException("Unknown " + kind + " '" + name + "'");
  if (codec->type != type) throw FFmpegException("Invalid " + kind + " type '" + name + "'");
  // Only a strict level above FF_COMPLIANCE_EXPERIMENTAL refuses an experimental codec; at that
  // level or below it is returned.
  if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && strict > FF_COMPLIANCE_EXPERIMENTAL) {
    std::string text = kind + " '" + codec->name +
                       "' is experimental and might produce bad results.\r\n"
                       "Add '-strict experimental' if you want to use it.";
    // The default codec for the same id is looked up to suggest an alternative. It is named only
    // if it is not experimental itself.
    const AVCodec* other = encoder ? avcodec_find_encoder(codec->id) : avcodec_find_decoder(codec->id);
    if (other != nullptr && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      text += "\r\nOr use the non experimental " + kind + " '" + other->name + "'.";
    throw FFmpegException(text);
  }
  return codec;
}

}  // namespace kx
