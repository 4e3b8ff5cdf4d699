#pragma once
// Converting test disc titles with a TCustomFFmpeg and reading back what the
// output holds. Header-only helper for the transcoder integration tests.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "dvd_title_probe.h"
#include "engine/setup/custom_ffmpeg.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/component/engine_callbacks.h"
#include "engine/component/run_control.h"
#include "support/decoded_media.h"

namespace kx::test {

using OptionList = std::vector<std::pair<std::string, std::string>>;

inline OptionList With(OptionList list, const OptionList& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

struct TitleJob {
  std::string disc = "three_titles";
  TDVDParam param = Param(0, 0, 99, 0x80, 0);
  OptionList inputOptions;   // before the input is opened
  OptionList outputOptions;  // after it, before the output is created
};

// Opens the title and creates the output; the engine is ready to Transcode.
inline void SetUpJob(TCustomFFmpeg& engine, const TitleJob& job, const std::string& output) {
  DVDPlugIn::SetDVDParam(job.param);
  for (const auto& [name, value] : job.inputOptions) engine.SetOption(name, value);
  ASSERT_TRUE(engine.OpenInput("opendvd:" + DiscFolder(job.disc))) << engine.LastError();
  for (const auto& [name, value] : job.outputOptions) engine.SetOption(name, value);
  ASSERT_GT(engine.CreateOutput(output, false), 0) << engine.LastError();
}

// Runs an engine whose inputs and outputs are set up, then releases it; answers
// Transcode's result, or fails the test with the exception's text.
inline bool RunToEnd(TCustomFFmpeg& engine, const TEngineCallbacks& callbacks = {}) {
  TRunControl control;
  bool finished = false;
  try {
    finished = engine.Transcode(control, callbacks);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  engine.Release();
  return finished;
}

// Converts a title to the end, as RunToEnd.
inline bool Convert(const TitleJob& job, const std::string& output, const TEngineCallbacks& callbacks = {}) {
  TCustomFFmpeg engine;
  SetUpJob(engine, job, output);
  if (testing::Test::HasFatalFailure()) return false;
  return RunToEnd(engine, callbacks);
}

// Runs a title into `output`; answers the text of the FFmpegException it raised (empty: none).
inline std::string FailureOf(const TitleJob& job, const std::string& output) {
  TCustomFFmpeg engine;
  DVDPlugIn::SetDVDParam(job.param);
  if (!engine.OpenInput("opendvd:" + DiscFolder(job.disc))) return engine.LastError();
  for (const auto& [name, value] : job.outputOptions) engine.SetOption(name, value);
  if (engine.CreateOutput(output, false) < 0) return engine.LastError();
  std::string text;
  TRunControl control;
  try {
    engine.Transcode(control, {});
  } catch (const FFmpegException& error) {
    text = error.what();
  }
  engine.Release();
  engine.Release();  // twice is harmless
  return text;
}

struct ProbedStream {
  std::string codec;
  int width = 0, height = 0;
  double startSeconds = 0;
};

struct ProbedFile {
  std::vector<ProbedStream> video, audio, subtitle;
};

inline ProbedFile Probe(const std::string& path) {
  ProbedFile probed;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return probed;
  }
  Input ctx(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) ADD_FAILURE() << "no stream information in " << path;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream* stream = raw->streams[i];
    ProbedStream one{avcodec_get_name(stream->codecpar->codec_id), stream->codecpar->width, stream->codecpar->height,
                     stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time * av_q2d(stream->time_base)};
    switch (stream->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO: probed.video.push_back(one); break;
      case AVMEDIA_TYPE_AUDIO: probed.audio.push_back(one); break;
      case AVMEDIA_TYPE_SUBTITLE: probed.subtitle.push_back(one); break;
      default: break;
    }
  }
  return probed;
}

// A file opened with its streams' information read, and the index of its
// best stream of one kind (-1: none, or the file cannot be opened).
struct BestStream {
  Input input;
  int index = -1;
};

inline BestStream OpenBestStream(const std::string& path, AVMediaType type) {
  BestStream best;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return best;
  best.input.reset(raw);
  avformat_find_stream_info(raw, nullptr);
  best.index = av_find_best_stream(raw, type, -1, -1, nullptr, 0);
  return best;
}

struct PictureRun {
  double seconds;
  bool drawn;  // pixels far from the picture's solid colour
};

// Decodes the video of `path` and tells for each picture whether anything
// but the solid colour of the test disc is drawn on it.
inline std::vector<PictureRun> DrawnPictures(const std::string& path) {
  std::vector<PictureRun> runs;
  const BestStream video = OpenBestStream(path, AVMEDIA_TYPE_VIDEO);
  if (video.index < 0) return runs;
  AVFormatContext* raw = video.input.get();
  const int index = video.index;
  auto decoder = OpenDecoder(raw->streams[index]);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  const AVRational timeBase = raw->streams[index]->time_base;
  const auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      const uint8_t* luma = frame->data[0];
      const int stride = frame->linesize[0];
      const int solid = luma[(frame->height / 2) * stride + frame->width / 2];
      int far = 0;
      for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) far += std::abs(luma[y * stride + x] - solid) > 40;
      runs.push_back({frame->best_effort_timestamp * av_q2d(timeBase), far > 20});
    }
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    drain();
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  return runs;
}

inline double ToneOf(const DecodedMedia& media) {
  return DominantTone(media.samples.data(), media.samples.size(), media.sampleRate, {440, 880});
}

}  // namespace kx::test
