/*
 * Plays one stream's decoded audio through SDL. SDL's callback thread calls Fill, which copies
 * bytes from buffer_ and refills it through DecodeMore. DecodeMore drains frames from the decoder,
 * converts each one to the device format in Convert, and trims it after a flush in
 * SkipEarlySamples. When the decoder needs input, it takes packets from the queue without waiting.
 * Each Fill resets the clock under clockMutex_. Between fills, ClockSec advances that clock by
 * wall time unless the device is paused.
 */
#include "player/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"
#include "player/wall_clock.h"

namespace kx {

namespace {
// NaN marks an unknown time; arithmetic with it stays NaN, which Fill and SkipEarlySamples test
// with isnan.
constexpr double kNoClock = std::numeric_limits<double>::quiet_NaN();
// Device buffer length in sample frames; at 48000 Hz, 1024 frames last about 21 ms.
constexpr int kDeviceSamples = 1024;
}  // namespace

// SDL counts the subsystem's users, so several players may hold it.
TAudioOutput::SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw FFmpegException(std::string("SDL_OpenAudio() failed: ") + SDL_GetError());
}
TAudioOutput::SdlAudio::~SdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

int TAudioOutput::DeviceChannels(const AVCodecContext& decoder) {
  // Mono and stereo pass through; more channels are mixed down to 2 by the resampler, and a count
  // of 0 gives 1.
  return std::clamp(decoder.ch_layout.nb_channels, 1, 2);
}

int TAudioOutput::DeviceFrames() { return kDeviceSamples; }

TAudioOutput::TAudioOutput(AVCodecContext& decoder, AVRational timeBase, TPacketQueue& queue,
                           const TAudioControls& controls, TWaveform* waveform)
    : decoder_(decoder),
      timeBase_(timeBase),
      queue_(queue),
      controls_(controls),
      waveform_(waveform),
      clockSec_(kNoClock) {
  SDL_AudioSpec wanted{};
  wanted.freq = decoder.sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(DeviceChannels(decoder));
  wanted.silence = 0;
  wanted.samples = kDeviceSamples;
  wanted.callback = &TAudioOutput::Callback;
  wanted.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_, 0);
  if (device_ == 0) throw FFmpegException(std::string("SDL_OpenAudio() failed: ") + SDL_GetError());
  // Uses spec_, what SDL granted, not `wanted`. Two bytes per 16-bit sample: 44100 Hz stereo gives
  // 176400 bytes per second.
  bytesPerSec_ = spec_.freq * spec_.channels * 2;
  SDL_PauseAudioDevice(device_, 0);
}

TAudioOutput::~TAudioOutput() {
  SDL_CloseAudioDevice(device_);
  av_channel_layout_uninit(&resamplerInLayout_);
}

void TAudioOutput::SetPaused(bool paused) {
  {
    std::lock_guard lock(clockMutex_);
    if (paused == paused_) return;
    const double now = WallClockSec();
    // Pausing folds the wall time since the last fill into clockSec_, freezing it. Resuming only
    // moves the wall reference, so paused time is not counted.
    if (paused) clockSec_ += now - clockWallSec_;
    clockWallSec_ = now;
    paused_ = paused;
  }
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

double TAudioOutput::ClockSec() const {
  std::lock_guard lock(clockMutex_);
  return paused_ ? clockSec_ : clockSec_ + (WallClockSec() - clockWallSec_);
}

void TAudioOutput::Callback(void* self, Uint8* stream, int len) { static_cast<TAudioOutput*>(self)->Fill(stream, len); }

void TAudioOutput::Fill(Uint8* stream, int len) {
  const int wanted = len;
  while (len > 0) {
    if (bufferPos_ >= bufferSize_ && !DecodeMore()) {
      std::memset(stream, 0, len);  // no samples yet: silence, playback goes on
      // The waveform counts 16-bit samples, hence len / 2; null stands for silence.
      if (waveform_) waveform_->Append(nullptr, len / 2);
      break;
    }
    const int n = std::min(len, bufferSize_ - bufferPos_);
    // SDL_MixAudioFormat adds into the stream, so the stream is zeroed first; when muted, those
    // zeros are what plays.
    std::memset(stream, 0, n);
    if (waveform_) waveform_->Append(reinterpret_cast<const std::int16_t*>(buffer_.data() + bufferPos_), n / 2);
    if (!controls_.mute)
      SDL_MixAudioFormat(stream, buffer_.data() + bufferPos_, AUDIO_S16SYS, n, controls_.volume.load());
    stream += n;
    len -= n;
    bufferPos_ += n;
  }
  // What is heard now lies behind the decoded end by the unplayed rest of the
  // buffer and by the device buffer just handed over.
  std::lock_guard lock(clockMutex_);
  // Example: bufferEndSec_ 10.0, 2048 bytes unplayed, wanted 4096, bytesPerSec_ 176400 gives 10.0
  // − 6144 / 176400 ≈ 9.965 s.
  clockSec_ = bufferEndSec_ - static_cast<double>(bufferSize_ - bufferPos_ + wanted) / bytesPerSec_;
  // Until a frame is decoded after a flush, the clock stays unknown.
  if (std::isnan(bufferEndSec_)) clockSec_ = kNoClock;
  clockWallSec_ = WallClockSec();
}

bool TAudioOutput::DecodeMore() {
  while (true) {
    const int received = avcodec_receive_frame(&decoder_, frame_.get());
    if (received == 0) {
      const bool converted = Convert(*frame_);
      // A timestamped frame sets the buffer's end. Without a timestamp, time continues from the
      // previous end, or from 0 after a flush.
      if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
        bufferEndSec_ = frame_->best_effort_timestamp * av_q2d(timeBase_);
      else if (std::isnan(bufferEndSec_))
        bufferEndSec_ = 0;
      const double startSec = bufferEndSec_;
      // Example: 1152 samples at 48000 Hz add 24 ms.
      bufferEndSec_ += static_cast<double>(frame_->nb_samples) / frame_->sample_rate;
      av_frame_unref(frame_.get());
      // Only a converted, non-empty buffer with samples left after trimming is returned; otherwise
      // the next frame is tried.
      if (converted && bufferSize_ > 0 && SkipEarlySamples(startSec)) return true;
      continue;
    }
    if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
      EngineLog(AV_LOG_INFO, "avcodec_decode_audio2() failed");
    }
    TQueuedPacket entry;
    // Never waits: with no packet queued, Fill plays silence.
    if (queue_.Get(entry, false) != TQueueGet::Got) return false;
    // After a flush, the time is unknown until the next frame, and samples before dropBeforeSec
    // are dropped.
    if (entry.kind == TPacketKind::Flush) {
      avcodec_flush_buffers(&decoder_);
      bufferEndSec_ = kNoClock;
      dropBeforeSec_ = entry.dropBeforeSec;
      continue;
    }
    if (entry.kind == TPacketKind::Data && avcodec_send_packet(&decoder_, entry.packet.get()) < 0)
      EngineLog(AV_LOG_INFO, "avcodec_decode_audio2() failed");
  }
}

bool TAudioOutput::SkipEarlySamples(double startSec) {
  const double early = dropBeforeSec_ - startSec;
  // NaN: no drop is pending, so the whole buffer is kept.
  if (std::isnan(early)) return true;
  const int frameBytes = spec_.channels * 2;
  // Seconds become whole frames, then bytes, so bufferPos_ stays on a frame boundary: 0.01 s at
  // 48000 Hz stereo skips 480 frames, 1920 bytes.
  bufferPos_ = std::min(bufferSize_, static_cast<int>(std::max(early, 0.0) * spec_.freq) * frameBytes);
  if (bufferPos_ >= bufferSize_) return false;
  dropBeforeSec_ = kNoClock;
  return true;
}

bool TAudioOutput::Convert(AVFrame& frame) {
  // The resampler is rebuilt whenever the input layout, rate or sample format differs from the
  // last frame's.
  if (!resampler_ || av_channel_layout_compare(&resamplerInLayout_, &frame.ch_layout) != 0 ||
      resamplerInRate_ != frame.sample_rate || resamplerInFormat_ != frame.format) {
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, spec_.channels);
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, spec_.freq, &frame.ch_layout,
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    resampler_.reset(raw);
    av_channel_layout_uninit(&resamplerInLayout_);
    av_channel_layout_copy(&resamplerInLayout_, &frame.ch_layout);
    resamplerInRate_ = frame.sample_rate;
    resamplerInFormat_ = frame.format;
    if (made < 0 || swr_init(resampler_.get()) < 0) {
      // With no resampler left, the next frame tries building again; this frame is dropped.
      resampler_.reset();
      EngineLogFmt(AV_LOG_ERROR, "Cannot convert %s sample format to %s sample format",
                   av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame.format)),
                   av_get_sample_fmt_name(AV_SAMPLE_FMT_S16));
      return false;
    }
  }
  // Upper bound on output samples, including any delay held inside the resampler.
  const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
  const std::size_t bytes = static_cast<std::size_t>(capacity) * spec_.channels * 2;
  // The buffer only grows.
  if (buffer_.size() < bytes) buffer_.resize(bytes);
  uint8_t* out[1] = {buffer_.data()};
  const int samples = swr_convert(resampler_.get(), out, capacity, const_cast<const uint8_t**>(frame.extended_data),
                                  frame.nb_samples);
  if (samples < 0) {
    EngineLog(AV_LOG_ERROR, "av_audio_convert() failed");
    return false;
  }
  // Size comes from the samples actually produced, which may be fewer than capacity.
  bufferSize_ = samples * spec_.channels * 2;
  bufferPos_ = 0;
  return true;
}

}  // namespace kx
