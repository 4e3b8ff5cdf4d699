#include "player/ff_player.h"

#include <algorithm>
#include <future>
#include <utility>

#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_loader.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/component/main_thread_queue.h"
#include "player/playback_context.h"
#include "player/sdl_drivers.h"

namespace kx {

namespace {
// Positions closer than this to the last reported one are not reported.
constexpr std::int64_t kPositionStepUs = 10000;
}  // namespace

// One Open's playback with its event queue and event thread. Each playback
// keeps its own reporting state, so one that was stopped from a handler and
// still winds down never touches the next one's.
struct TFFPlayer::TSession {
  std::unique_ptr<TPlaybackContext> context;
  TPlayerEventQueue events;
  std::thread eventThread;
  std::atomic<bool> eventsDone{false};
  // Stopped from inside a handler: the event thread frees the context itself.
  std::atomic<bool> retired{false};
  // A newer Open took over: this playback's events reach no handler.
  std::atomic<bool> silenced{false};
  std::int64_t durationUs = -1;
  // Display thread only.
  std::int64_t lastReportedUs = -1;
  bool reportedAny = false;
  TBitmap hookCopy;  // video decoding thread
};

TFFPlayer::TFFPlayer() = default;

TFFPlayer::~TFFPlayer() {
  Stop(true);
}

bool TFFPlayer::LoadAVLib(const std::string& folder) {
  FFLoader().SetLibPath(folder);
  if (FFLoader().LoadLibs(kPlayerLibs)) return true;
  lastErrMsg_ = FFLoader().LastError();
  return false;
}

bool TFFPlayer::AVLibLoaded() const { return FFLoader().LibsLoaded(kPlayerLibs); }

bool TFFPlayer::Open(const std::string& FileName, TVideoSurface* surface, bool StartPaused) {
  if (!AVLibLoaded()) {
    lastErrMsg_ = "libav or libsdl not loaded.";
    EngineLog(AV_LOG_ERROR, lastErrMsg_);
    return false;
  }
  Stop(true);
  for (const auto& retired : retired_) retired->silenced = true;
  SelectSdlDrivers(AudioDriver, VideoDriver);
  if (DisableDisplay) DisableVideo = true;

  auto session = std::make_shared<TSession>();
  TSession& current = *session;
  TPlaybackSetup setup;
  setup.disableAudio = DisableAudio;
  setup.disableVideo = DisableVideo;
  setup.startPaused = StartPaused;
  setup.frameWidth = FrameWidth;
  setup.frameHeight = FrameHeight;
  TVideoSurface* const shownOn = DisableDisplay ? nullptr : surface;
  setup.surface = shownOn;
  setup.audio = &audio_;
  setup.aspectRatio = &aspectRatio_;
  setup.screenWidth = &ScreenWidth;
  setup.screenHeight = &ScreenHeight;
  setup.position = [this, &current](std::int64_t positionUs) { ReportPosition(current, positionUs); };
  setup.state = [this, &current](TPlayState state) { ReportState(current, state); };
  setup.hook = [this, &current](TBitmap& picture, std::int64_t ptsUs) { RunHook(current, picture, ptsUs); };
  try {
    current.context = std::make_unique<TPlaybackContext>(FileName, std::move(setup));
  } catch (const FFmpegException& e) {
    lastErrMsg_ = e.what();
    EngineLog(AV_LOG_ERROR, lastErrMsg_);
    return false;
  }
  durationUs_ = current.durationUs = current.context->DurationUs();
  stepping_ = false;
  probe_.Attach(current.context->Input());
  session_ = std::move(session);
  current.eventThread = std::thread([this, &current] { EventLoop(current); });
  if (OnFileOpen) {
    int width = ScreenWidth, height = ScreenHeight;
    Deliver("OnFileOpen", [&] {
      OnFileOpen(this, durationUs_, current.context->FrameWidth(), current.context->FrameHeight(), width, height);
    });
    ScreenWidth = width;
    ScreenHeight = height;
  }
  if ((ScreenWidth <= 0 || ScreenHeight <= 0) && shownOn) {
    const TVideoSurface::TSize size = shownOn->SurfaceSize();
    ScreenWidth = size.width;
    ScreenHeight = size.height;
  }
  if (current.retired) {
    // The handler stopped it (and may have opened another): it never starts,
    // and its event thread ends without a report.
    current.events.Post({TPlayerEventKind::Quit, 0, TPlayState::psStop});
    return session_ != nullptr;
  }
  current.context->Start();
  return true;
}

void TFFPlayer::Stop(bool WaitForEnd) {
  if (session_) {
    TPlaybackContext& context = *session_->context;
    if (context.Paused()) context.SetPaused(false);
    stepping_ = false;
    context.RequestStop();
    if (InsideHandler()) {
      // The handler that called holds up this playback's event thread, so
      // waiting here would never end: the playback ends on its own.
      probe_.Attach(nullptr);
      session_->retired = true;
      retired_.push_back(std::move(session_));
    } else if (WaitForEnd) {
      probe_.Attach(nullptr);
      Teardown(*session_);
      session_.reset();
    }
  }
  if (WaitForEnd && !InsideHandler()) ReapRetired();
}

void TFFPlayer::Teardown(TSession& session) {
  MainThreadQueue& mainThread = MainThreadQueue::Instance();
  // The event thread ends with psStop; its handlers may need the main thread.
  mainThread.WaitDraining([&session] { return session.eventsDone.load(); });
  if (session.eventThread.joinable()) session.eventThread.join();
  if (!session.context) return;
  // A hook handler may be waiting for the main thread too, so the threads
  // are joined elsewhere while this thread keeps draining.
  std::future<void> freed = std::async(std::launch::async, [context = std::move(session.context)]() mutable {
    context.reset();
  });
  mainThread.WaitDraining(freed);
}

// Their stop was asked already, so each ends soon; a psStop still to be
// delivered is run by Teardown's draining.
void TFFPlayer::ReapRetired() {
  for (const auto& session : retired_) Teardown(*session);
  retired_.clear();
}

void TFFPlayer::Pause() {
  if (!session_ || session_->context->Ended() || session_->context->Paused()) return;
  session_->context->SetPaused(true);
  stepping_ = false;
  ReportState(*session_, TPlayState::psPause);
}

void TFFPlayer::Resume() {
  if (!session_ || session_->context->Ended() || !session_->context->Paused()) return;
  session_->context->SetPaused(false);
  stepping_ = false;
  ReportState(*session_, TPlayState::psResume);
}

void TFFPlayer::Step() {
  if (!session_ || session_->context->Ended()) return;
  if (!std::exchange(stepping_, true)) ReportState(*session_, TPlayState::psStep);
  session_->context->StepOnce();
}

void TFFPlayer::Seek(std::int64_t Position, int SeekFlags, bool WaitForSeekEnd) {
  if (!session_ || session_->context->Ended()) return;
  TPlaybackContext& context = *session_->context;
  std::int64_t target = Position;
  if (!(SeekFlags & sfByte)) {
    target = std::max<std::int64_t>(target, 0);
    if (durationUs_ > 0) target = std::min(target, durationUs_);
    target += context.StartUs();
  }
  if (!context.RequestSeek(target, SeekFlags)) return;
  // A handler run meanwhile may stop the playback: once it is retired its
  // context is freed by its event thread, so it is not looked at again.
  if (WaitForSeekEnd)
    MainThreadQueue::Instance().WaitDraining(
        [held = session_, &context] { return held->retired || context.SeekSettled() || context.Ended(); });
}

bool TFFPlayer::Paused() const { return !session_ || session_->context->Ended() || session_->context->Paused(); }

std::int64_t TFFPlayer::CurrentFrame(TBitmap& picture) {
  if (session_) return session_->context->CurrentFrame(picture);
  picture.Resize(0, 0);
  return -1;
}

void TFFPlayer::SetAspectRatio(float ratio) {
  if (aspectRatio_.exchange(ratio) != ratio && session_) session_->context->Relayout();
}

void TFFPlayer::SetAudioVolume(int volume) { audio_.volume = std::clamp(volume, 0, SDL_MIX_MAXVOLUME); }

void TFFPlayer::ReportPosition(TSession& session, std::int64_t positionUs) {
  // The end is always reported, even when it is close to the last position.
  const std::int64_t durationUs = session.durationUs;
  const bool atEnd = durationUs > 0 && positionUs == durationUs && session.lastReportedUs != durationUs;
  if (session.reportedAny && !atEnd && std::llabs(positionUs - session.lastReportedUs) <= kPositionStepUs) return;
  session.reportedAny = true;
  session.lastReportedUs = positionUs;
  if (OnPosition) session.events.Post({TPlayerEventKind::Position, positionUs, TPlayState::psPlay});
}

void TFFPlayer::ReportState(TSession& session, TPlayState state) {
  if (OnState)
    session.events.Post({TPlayerEventKind::State, 0, state});
  else if (state == TPlayState::psStop)
    session.events.Post({TPlayerEventKind::Quit, 0, state});
}

void TFFPlayer::RunHook(TSession& session, TBitmap& picture, std::int64_t ptsUs) {
  if (!hook_ || !OnHook || session.silenced) return;
  // The owner draws on a copy, so a handler that fails halfway leaves the
  // picture as it was decoded.
  session.hookCopy = picture;
  try {
    OnHook(this, session.hookCopy, ptsUs);
  } catch (const std::exception& e) {
    EngineLog(AV_LOG_ERROR, std::string("Error occurs OnHook: ") + e.what());
    return;
  }
  std::swap(picture, session.hookCopy);
}

void TFFPlayer::EventLoop(TSession& session) {
  while (true) {
    const TPlayerEvent event = session.events.Take();
    if (event.kind == TPlayerEventKind::Quit) break;
    const bool stop = event.kind == TPlayerEventKind::State && event.state == TPlayState::psStop;
    if (session.silenced) {
      if (stop) break;
      continue;
    }
    if (event.kind == TPlayerEventKind::Position)
      Deliver("OnPosition", [&] { OnPosition(this, event.position); });
    else
      Deliver("OnState", [&] { OnState(this, event.state); });
    if (stop) break;
  }
  // Nobody waits for a playback stopped from its own handler: it frees itself.
  if (session.retired) session.context.reset();
  session.eventsDone = true;
}

void TFFPlayer::Deliver(const char* eventName, const std::function<void()>& call) {
  const auto marked = [this, &call] {
    const std::thread::id outer = handlerThread_.exchange(std::this_thread::get_id());
    try {
      call();
    } catch (...) {
      handlerThread_ = outer;
      throw;
    }
    handlerThread_ = outer;
  };
  try {
    if (TriggerEventInMainThread)
      MainThreadQueue::Instance().Call(marked);
    else
      marked();
  } catch (const std::exception& e) {
    EngineLog(AV_LOG_ERROR, std::string("Error occurs ") + eventName + ": " + e.what());
  }
}

}  // namespace kx
