#include "player/playback_context.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/support/av_dictionary.h"
#include "engine/support/codec_lock.h"
#include "engine/support/codec_open.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/setup/input_opener.h"
#include "engine/component/main_thread_queue.h"
#include "player/wall_clock.h"

namespace kx {

namespace {

constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();
// Reading stops while the queues hold this much, or while every open stream
// has enough queued (audio by bytes, video by packets).
constexpr std::int64_t kMaxQueuedBytes = 15 * 1024 * 1024;
constexpr std::int64_t kEnoughAudioBytes = 320 * 1024;
constexpr int kEnoughVideoPackets = 5;
// Clock differences beyond this are not corrected (a jump, not a drift).
constexpr double kNoSyncBeyondSec = 10.0;
// Clock differences below this are left alone: the sound clock moves in steps.
constexpr double kInSyncSec = 0.01;

// The image demuxer of numbered sequences and the per-format demuxers of
// single pictures ("png_pipe", "jpeg_pipe", ...; "image2pipe").
bool ReadsStillPictures(const AVInputFormat& format) {
  const std::string_view name = format.name;
  return name == "image2" || name == "image2pipe" || name.ends_with("_pipe");
}

int Interrupted(void* context) { return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

void TPlaybackContext::InputClose::operator()(AVFormatContext* ctx) const { CloseMediaInput(&ctx); }

void TPlaybackContext::DecoderClose::operator()(AVCodecContext* ctx) const {
  auto lock = LockDraining(CodecLock());
  avcodec_free_context(&ctx);
}

TPlaybackContext::TPlaybackContext(const std::string& fileName, TPlaybackSetup setup)
    : setup_(std::move(setup)), fileName_(fileName) {
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) throw FFmpegException("av_mallocz() failed.");
  raw->interrupt_callback = {&Interrupted, &abort_};
  DictionaryPtr options;
  if (setup_.frameWidth > 0 && setup_.frameHeight > 0)
    DictionarySet(options, "video_size",
                  (std::to_string(setup_.frameWidth) + "x" + std::to_string(setup_.frameHeight)).c_str());
  // Demuxers that have no use for the size leave it in the dictionary.
  AVDictionary* unused = options.release();
  const int opened = OpenMediaInput(&raw, fileName, &unused);
  options.reset(unused);
  if (opened < 0) throw FFmpegException(AvErrorText(fileName, opened));
  input_.reset(raw);
  {
    auto lock = LockDraining(CodecLock());
    if (avformat_find_stream_info(raw, nullptr) < 0)
      throw FFmpegException(fileName + ": could not find codec parameters");
  }
  if (raw->pb) raw->pb->eof_reached = 0;
  startUs_ = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : 0;
  stillPictures_ = ReadsStillPictures(*raw->iformat);
  if (stillPictures_)
    durationUs_ = 0;
  else if (raw->duration != AV_NOPTS_VALUE)
    durationUs_ = raw->duration;
  for (unsigned i = 0; i < raw->nb_streams; ++i) raw->streams[i]->discard = AVDISCARD_ALL;

  if (!setup_.disableAudio) {
    audioIndex_ = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex_ >= 0) audioCodec_ = OpenDecoder(audioIndex_);
  }
  if (!setup_.disableVideo) {
    videoIndex_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ >= 0) videoCodec_ = OpenDecoder(videoIndex_);
  }
  if (audioCodec_) {
    if (!videoCodec_ && setup_.surface) {
      waveform_ = std::make_unique<TWaveform>(TAudioOutput::DeviceChannels(*audioCodec_));
      surfaceSeen_ = setup_.surface->SurfaceSize();
    }
    try {
      audio_ = std::make_unique<TAudioOutput>(*audioCodec_, raw->streams[audioIndex_]->time_base, audioPackets_,
                                              *setup_.audio, waveform_.get());
    } catch (const FFmpegException& e) {
      // Without a sound device the pictures still play.
      EngineLog(AV_LOG_ERROR, e.what());
      audioCodec_.reset();
    }
  }
  if (!audioCodec_ && !videoCodec_) throw FFmpegException(fileName + ": could not open codecs, no stream to play.");
  if (!audioCodec_) audioIndex_ = -1;
  if (!videoCodec_) videoIndex_ = -1;
  if (videoCodec_) subtitles_ = std::make_unique<TSubtitleTrack>(*raw);

  // Every decoder starts with a flush, so serial 0 is the first generation.
  // A queue nobody takes from gets nothing: the end waits for empty queues.
  if (audioCodec_) audioPackets_.Put({TPacketKind::Flush, nullptr, 0});
  if (videoCodec_) videoPackets_.Put({TPacketKind::Flush, nullptr, 0});
  if (setup_.startPaused) {
    paused_ = true;
    showOnce_ = true;
    pauseReportPending_ = true;
    if (audio_) audio_->SetPaused(true);
  }
}

TPlaybackContext::~TPlaybackContext() {
  RequestStop();
  if (displayThread_.joinable()) displayThread_.join();
  videoDecoder_.reset();
  audio_.reset();
  if (readThread_.joinable()) readThread_.join();
}

TPlaybackContext::DecoderPtr TPlaybackContext::OpenDecoder(int streamIndex) {
  AVStream* stream = input_->streams[streamIndex];
  const std::string name = std::string(av_get_media_type_string(stream->codecpar->codec_type)) + " stream #" +
                           std::to_string(streamIndex);
  try {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) throw FFmpegException("No decoder for the " + name);
    DecoderPtr decoder(NewCodecContext(codec, name).release());
    CheckAv(avcodec_parameters_to_context(decoder.get(), stream->codecpar), "avcodec_parameters_to_context");
    decoder->pkt_timebase = stream->time_base;
    decoder->workaround_bugs = 1;
    decoder->err_recognition = AV_EF_CAREFUL;
    decoder->error_concealment = 3;
    decoder->thread_count = 1;
    OpenCodec(*decoder, *codec, nullptr, name);
    stream->discard = AVDISCARD_DEFAULT;
    return decoder;
  } catch (const FFmpegException& error) {
    // The other stream may still play.
    EngineLog(AV_LOG_ERROR, error.what());
    return nullptr;
  }
}

void TPlaybackContext::Start() {
  readThread_ = std::thread([this] { ReadLoop(); });
  if (videoCodec_) {
    AVStream& stream = *input_->streams[videoIndex_];
    TVideoDecoder::Hook hook;
    if (setup_.hook)
      hook = [this](TBitmap& picture, double ptsSec) { setup_.hook(picture, ToUs(ptsSec)); };
    videoDecoder_ = std::make_unique<TVideoDecoder>(*videoCodec_, stream, videoPackets_, pictures_, subtitles_.get(),
                                                    std::move(hook), [this](int serial) {
                                                      decodedSerial_ = serial;
                                                      if (paused_) Wake();
                                                    });
  }
  displayThread_ = std::thread([this] { DisplayLoop(); });
}

void TPlaybackContext::RequestStop() {
  abort_ = true;
  audioPackets_.Abort();
  videoPackets_.Abort();
  pictures_.Abort();
  Wake();
}

void TPlaybackContext::Wake() {
  {
    std::lock_guard lock(wakeMutex_);
    wakeRequested_ = true;
  }
  wake_.notify_all();
}

void TPlaybackContext::SetPaused(bool paused) {
  // Paused right after a seek: the picture of the new place is still shown.
  if (paused && (!seekDone_ || shownSerial_ != serial_)) showOnce_ = true;
  if (paused_.exchange(paused) == paused) return;
  if (audio_) audio_->SetPaused(paused);
  Wake();
}

void TPlaybackContext::Relayout() {
  relayout_ = true;
  Wake();
}

void TPlaybackContext::StepOnce() {
  stepping_ = true;
  SetPaused(false);
}

bool TPlaybackContext::RequestSeek(std::int64_t target, int flags) {
  std::lock_guard lock(seekMutex_);
  if (seekPending_) return false;
  seekPending_ = true;
  seekTarget_ = target;
  seekFlags_ = flags;
  seekDone_ = false;
  if (paused_) showOnce_ = true;
  return true;
}

bool TPlaybackContext::SeekSettled() const {
  if (!seekDone_) return false;
  if (!videoCodec_ || decodedSerial_ == serial_) return true;
  // Nothing left to decode at the new place.
  return inputEnded_ && videoPackets_.Count() == 0 && videoDecoder_->Drained();
}

int TPlaybackContext::FrameWidth() const { return videoCodec_ ? videoCodec_->width : -1; }
int TPlaybackContext::FrameHeight() const { return videoCodec_ ? videoCodec_->height : -1; }

std::int64_t TPlaybackContext::CurrentFrame(TBitmap& picture) const {
  if (!videoCodec_) {
    picture.Resize(0, 0);
    return -1;
  }
  std::lock_guard lock(shownMutex_);
  if (shown_.Width == 0) {
    picture.Resize(videoCodec_->width, videoCodec_->height);
    std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0);
    return 0;
  }
  picture = shown_;
  return ToUs(shownPtsSec_);
}

std::int64_t TPlaybackContext::ToUs(double sec) const { return std::llround(sec * 1e6) - startUs_; }

// Read thread.
void TPlaybackContext::ReadLoop() {
  AVFormatContext* input = input_.get();
  bool demuxerPaused = false;
  bool endQueued = false;
  while (!abort_) {
    if (paused_ != demuxerPaused) {
      demuxerPaused = paused_;
      demuxerPaused ? av_read_pause(input) : av_read_play(input);
    }
    if (!seekDone_) {
      PerformSeek();
      endQueued = false;
    }
    if (QueuesFull()) {
      Sleep(10);
      continue;
    }
    if (inputEnded_) {
      // The video decoder still holds its delayed pictures: the End marker lets them out.
      if (videoCodec_ && !endQueued) videoPackets_.Put({TPacketKind::End, nullptr, serial_});
      endQueued = true;
      Sleep(10);
      continue;
    }
    PacketPtr packet = NewPacket();
    const int read = av_read_frame(input, packet.get());
    if (abort_) break;
    if (read == AVERROR(EAGAIN)) {
      Sleep(10);
      continue;
    }
    if (read < 0) {
      // A read error ends the input like its end does: what was read still plays.
      if (read == AVERROR_EOF)
        EngineLogFmt(AV_LOG_INFO, "reach end of file: %s", fileName_.c_str());
      else
        EngineLogFmt(AV_LOG_ERROR, "error #%d while reading file: %s", read, fileName_.c_str());
      inputEnded_ = true;
      continue;
    }
    if (packet->stream_index == audioIndex_)
      audioPackets_.Put({TPacketKind::Data, std::move(packet), serial_});
    else if (packet->stream_index == videoIndex_)
      videoPackets_.Put({TPacketKind::Data, std::move(packet), serial_});
    else if (subtitles_)
      subtitles_->Take(*packet);
  }
}

// Read thread.
void TPlaybackContext::PerformSeek() {
  std::int64_t target;
  int flags;
  {
    std::lock_guard lock(seekMutex_);
    target = seekTarget_;
    flags = seekFlags_;
  }
  AVFormatContext* input = input_.get();
  int sought = avformat_seek_file(input, -1, std::numeric_limits<std::int64_t>::min(), target,
                                  std::numeric_limits<std::int64_t>::max(), flags);
  if (sought < 0) sought = av_seek_frame(input, -1, target, flags);
  if (sought < 0) sought = av_seek_frame(input, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
  if (sought < 0) {
    EngineLogFmt(AV_LOG_ERROR, "%s: error while seeking", fileName_.c_str());
  } else {
    const int serial = serial_ + 1;
    for (TPacketQueue* queue : {&audioPackets_, &videoPackets_}) queue->Clear();
    const double targetSec = (flags & AVSEEK_FLAG_BYTE) ? kNoTime : target / 1e6;
    if (audioCodec_) audioPackets_.Put({TPacketKind::Flush, nullptr, serial, targetSec});
    if (videoCodec_) videoPackets_.Put({TPacketKind::Flush, nullptr, serial});
    if (subtitles_) subtitles_->Flush();
    serial_ = serial;
  }
  inputEnded_ = false;
  endReported_ = false;
  {
    std::lock_guard lock(seekMutex_);
    seekPending_ = false;
  }
  seekDone_ = true;
  Wake();
}

bool TPlaybackContext::QueuesFull() const {
  if (audioPackets_.Bytes() + videoPackets_.Bytes() > kMaxQueuedBytes) return true;
  const bool audioWants = audioCodec_ && audioPackets_.Bytes() <= kEnoughAudioBytes;
  const bool videoWants = videoCodec_ && videoPackets_.Count() <= kEnoughVideoPackets;
  return !audioWants && !videoWants;
}

// Display thread.
void TPlaybackContext::DisplayLoop() {
  if (setup_.state) setup_.state(TPlayState::psPlay);
  while (!abort_) {
    const double sleepSec = Refresh();
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(sleepSec), [this] { return wakeRequested_ || abort_; });
    wakeRequested_ = false;
  }
  if (setup_.surface) setup_.surface->ClearPicture();
  ended_ = true;
  if (setup_.state) setup_.state(TPlayState::psStop);
}

double TPlaybackContext::Refresh() {
  constexpr double kIdleSec = 0.005;
  constexpr double kPausedWaitSec = 1.0;
  const double now = WallClockSec();
  if (paused_) {
    if (pauseStartedSec_ < 0) pauseStartedSec_ = now;
  } else if (pauseStartedSec_ >= 0) {
    // Resuming: the schedule moves on by the time spent paused.
    frameTimerSec_ += now - pauseStartedSec_;
    driftSec_ = shownPtsSec_ - now;
    pauseStartedSec_ = -1;
  }
  // Only the display thread writes shown_, so it reads it without the lock.
  if (relayout_.exchange(false) && setup_.surface && shown_.Width > 0)
    setup_.surface->ShowPicture(shown_, DisplayAspect(shownAspect_));
  // Pictures decoded before a seek are never shown.
  while (TPictureSlot* head = pictures_.Peek(0)) {
    if (head->serial == serial_) break;
    pictures_.Pop();
  }
  TPictureSlot* head = pictures_.Peek(0);
  if (paused_) {
    // A seek asked for while paused shows its first picture once it is performed.
    if (showOnce_ && seekDone_ && head) {
      showOnce_ = false;
      shownSerial_ = head->serial;
      // Playing on from here times the next picture after this one, as
      // if it had just been shown while playing.
      lastPtsSec_ = head->ptsSec;
      frameTimerSec_ = now;
      pauseStartedSec_ = now;
      Show(*head, now);
      pictures_.Pop();
      ReportPosition();
      if (std::exchange(pauseReportPending_, false) && setup_.state) setup_.state(TPlayState::psPause);
    }
    return kPausedWaitSec;  // woken by a seek, a queued picture, resuming and stopping
  }
  if (!head) {
    if (waveform_) ShowWaveform(now);
    if (!videoCodec_) ReportPosition();
    if (!endReported_ && AtEnd()) {
      endReported_ = true;
      ReportPosition();
      if (setup_.state) setup_.state(TPlayState::psEnd);
    }
    return kIdleSec;
  }
  if (head->serial != shownSerial_) {
    // First picture after opening or a seek: shown at once.
    shownSerial_ = head->serial;
    lastPtsSec_ = kNoTime;
    lastDelaySec_ = 0;
    frameTimerSec_ = now;
  }
  const double target = TargetOf(*head, now);
  if (now < target) return std::min(target - now, 0.02);
  if (!stepping_) {
    // The successor already due (timed, or one picture's length after this
    // one) means the display is behind: a queued successor replaces this
    // picture, and the decoder is told.
    TPictureSlot* next = pictures_.Peek(1);
    if (now > (next ? TargetOf(*next, now) : target + head->durationSec)) {
      videoDecoder_->DisplayLate();
      if (next) {
        pictures_.Pop();
        return 0;
      }
    }
  }
  Show(*head, now);
  pictures_.Pop();
  ReportPosition();
  if (stepping_.exchange(false)) SetPaused(true);
  return 0;
}

// The time a picture is due: one frame delay after the previous one,
// moved toward the audio clock by their difference.
double TPlaybackContext::TargetOf(TPictureSlot& slot, double now) {
  if (slot.targetSec >= 0) return slot.targetSec;
  const double previousPts = lastPtsSec_;
  double delay = slot.ptsSec - previousPts;
  if (std::isnan(delay) || delay <= 0 || delay >= kNoSyncBeyondSec)
    delay = lastDelaySec_;
  else
    lastDelaySec_ = delay;
  lastPtsSec_ = slot.ptsSec;
  const double audioClock = audio_ ? audio_->ClockSec() : kNoTime;
  if (!std::isnan(audioClock) && !std::isnan(previousPts)) {
    // The video clock as scheduled (the previous picture's time, moved on
    // from when it is due), so a correction already made for a picture not
    // yet shown is not made twice. The picture moves by the whole
    // difference, at most one frame delay either way: a lag of a frame or
    // more shows it at once, a lead of a frame or more doubles its delay.
    const double diff = previousPts + (now - frameTimerSec_) - audioClock;
    if (std::fabs(diff) < kNoSyncBeyondSec && std::fabs(diff) >= kInSyncSec)
      delay = std::clamp(delay + diff, 0.0, 2 * delay);
  }
  frameTimerSec_ += delay;
  slot.targetSec = frameTimerSec_;
  return slot.targetSec;
}

void TPlaybackContext::Show(const TPictureSlot& slot, double now) {
  {
    std::lock_guard lock(shownMutex_);
    shown_ = slot.picture;
    shownPtsSec_ = slot.ptsSec;
  }
  driftSec_ = slot.ptsSec - now;
  shownAspect_ = slot.aspect;
  endReported_ = false;
  if (setup_.surface) setup_.surface->ShowPicture(slot.picture, DisplayAspect(slot.aspect));
}

double TPlaybackContext::DisplayAspect(double pictureAspect) const {
  const float forced = setup_.aspectRatio ? setup_.aspectRatio->load() : 0.0f;
  return forced != 0 ? forced : pictureAspect;
}

void TPlaybackContext::ShowWaveform(double now) {
  constexpr double kIntervalSec = 0.04;
  constexpr int kLargest = 4096;
  if (waveShownSec_ >= 0 && now - waveShownSec_ < kIntervalSec) return;
  waveShownSec_ = now;
  // A resized surface is the screen's size from now on; before any resize
  // the owner's size (or the surface's at opening) holds.
  const TVideoSurface::TSize surface = setup_.surface->SurfaceSize();
  if (!(surface == surfaceSeen_) && surface.width > 0 && surface.height > 0 && setup_.screenWidth) {
    *setup_.screenWidth = surface.width;
    *setup_.screenHeight = surface.height;
  }
  surfaceSeen_ = surface;
  int width = setup_.screenWidth ? setup_.screenWidth->load() : 0;
  int height = setup_.screenHeight ? setup_.screenHeight->load() : 0;
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
  waveform_->Draw(wavePicture_, std::min(width, kLargest), std::min(height, kLargest), TAudioOutput::DeviceFrames());
  setup_.surface->ShowPicture(wavePicture_, 0);
}

void TPlaybackContext::ReportPosition() {
  if (stillPictures_) return;
  double clockSec;
  if (videoCodec_) {
    if (shownPtsSec_ < 0) return;
    clockSec = paused_ ? shownPtsSec_ : WallClockSec() + driftSec_;
  } else {
    clockSec = audio_->ClockSec();
    if (std::isnan(clockSec)) return;
  }
  std::int64_t positionUs = std::max<std::int64_t>(ToUs(clockSec), 0);
  if (durationUs_ > 0) positionUs = std::min(positionUs, durationUs_);
  if (setup_.position) setup_.position(positionUs);
}

bool TPlaybackContext::AtEnd() {
  if (stillPictures_) return false;  // they report no end
  if (!inputEnded_ || audioPackets_.Count() > 0 || videoPackets_.Count() > 0) return false;
  return !videoCodec_ || (videoDecoder_->Drained() && !pictures_.Peek(0));
}

}  // namespace kx
