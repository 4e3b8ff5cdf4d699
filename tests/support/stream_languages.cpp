/*
 * Opens a media file with libavformat and answers the language tag of the first stream of a given
 * type; only that first stream is looked at, even when a later stream of the same type has a tag.
 */
#include "stream_languages.h"

#include <memory>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kx::test {

std::string StreamLanguage(const std::string& path, AVMediaType type) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("cannot open " + path);
  const auto close = [](AVFormatContext* ctx) { avformat_close_input(&ctx); };
  const std::unique_ptr<AVFormatContext, decltype(close)> input(opened, close);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    if (stream->codecpar->codec_type != type) continue;
    const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
    return language ? language->value : "";
  }
  return "<no stream>";
}

}  // namespace kx::test
