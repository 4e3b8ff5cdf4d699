/*
 * Routes FFmpeg's log and the program's own lines to one handler. FFmpeg's callback reaches the
 * single registered logger through an atomic pointer. The logger joins fragments per thread into
 * whole lines, which Deliver hands to the handler directly or through the main-thread queue.
 * Level, handler and flag share one mutex, and the line buffers have another.
 */
#include "engine/support/ffmpeg_logger.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/component/main_thread_queue.h"

namespace kx {
namespace {

std::atomic<TFFLogger*> g_instance{nullptr};

// FFmpeg formats each message into a buffer of this size.
constexpr int kMessageBufferSize = 2048;

}  // namespace

// Steps of 8 from -8: llQuiet gives -8, llError 16, llDebug 48.
int LibLogLevel(TLogLevel level) { return (static_cast<int>(level) - 1) * 8; }

TLogLevel LogLevelFromLib(int libLevel) {
  // Levels between quiet (-8) and panic (0) count as panic: moved up by 7,
  // -7 ... -1 divide down to panic while -8 stays quiet.
  if (libLevel < 0) libLevel += 7;
  if (libLevel < -8) return TLogLevel::llQuiet;
  if (libLevel >= 48) return TLogLevel::llDebug;
  // Rounds down, then adds 1 for llQuiet's place: 36 gives 4 + 1 = llInfo, and -8, moved to -1,
  // gives -1 + 1 = llQuiet.
  const int floorDiv = libLevel >= 0 ? libLevel / 8 : -((-libLevel + 7) / 8);
  return static_cast<TLogLevel>(floorDiv + 1);
}

TFFLogger::TFFLogger() : logLevel_(LogLevelFromLib(av_log_get_level())) {
  TFFLogger* expected = nullptr;
  // Registers this logger only while none is, so a second one fails instead of replacing the
  // first.
  if (!g_instance.compare_exchange_strong(expected, this))
    throw std::logic_error("Allow creating only one instance of TFFLogger.");
}

TFFLogger::~TFFLogger() {
  TFFLogger* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

TFFLogger& FFLogger() {
  // Owns the logger made here; one created elsewhere is used as it is.
  static std::unique_ptr<TFFLogger> created;
  static std::mutex creating;
  // Keeps two first callers from each creating a logger, where the second would throw.
  std::lock_guard lock(creating);
  if (TFFLogger* existing = g_instance.load()) return *existing;
  created = std::make_unique<TFFLogger>();
  return *created;
}

TLogLevel TFFLogger::LogLevel() const {
  std::lock_guard lock(mutex_);
  return logLevel_;
}

void TFFLogger::SetLogLevel(TLogLevel level) {
  std::lock_guard lock(mutex_);
  if (level == logLevel_) return;
  logLevel_ = level;
  av_log_set_level(LibLogLevel(level));
}

bool TFFLogger::TriggerEventInMainThread() const {
  std::lock_guard lock(mutex_);
  return inMainThread_;
}

void TFFLogger::SetTriggerEventInMainThread(bool inMainThread) {
  std::lock_guard lock(mutex_);
  inMainThread_ = inMainThread;
}

void TFFLogger::SetOnLog(TLogEvent onLog) {
  std::lock_guard lock(mutex_);
  onLog_ = std::move(onLog);
}

void TFFLogger::Install() {
  av_log_set_callback(&TFFLogger::LibCallback);
  av_log_set_level(LibLogLevel(LogLevel()));
}

void TFFLogger::LibCallback(void* object, int libLevel, const char* format, va_list args) {
  // Messages that arrive while no logger is registered are dropped.
  if (TFFLogger* logger = g_instance.load()) logger->TakeLibMessage(object, libLevel, format, args);
}

void TFFLogger::TakeLibMessage(void* object, int libLevel, const char* format, va_list args) {
  // Filters against FFmpeg's current level, not the sink's own.
  if (libLevel > av_log_get_level()) return;

  char prefix[256] = "";
  if (object) {
    // An object given to av_log starts with an AVClass pointer, whose item name makes the prefix.
    const AVClass* cls = *static_cast<const AVClass* const*>(object);
    if (cls && cls->item_name) std::snprintf(prefix, sizeof prefix, "[%s @ %p]", cls->item_name(object), object);
  }
  char message[kMessageBufferSize];
  std::vsnprintf(message, sizeof message, format, args);

  std::vector<std::string> lines;
  {
    std::lock_guard lock(buffersMutex_);
    auto item = pendingText_.try_emplace(std::this_thread::get_id()).first;
    std::string& pending = item->second;
    // A fragment "ab" with prefix P is kept as "Pab"; a later "c\nd" delivers "Pabc" and keeps
    // "d", and the next fragment then gets no prefix.
    if (pending.empty()) pending = prefix;  // a prefix only starts a new line
    pending += message;
    for (std::size_t feed = pending.find('\n'); feed != std::string::npos; feed = pending.find('\n')) {
      lines.push_back(pending.substr(0, feed));
      pending.erase(0, feed + 1);
    }
    // Codec threads come and go; only unfinished lines are kept.
    if (pending.empty()) pendingText_.erase(item);
  }
  // Lines go out after the buffer lock is released, each at this message's level, even when the
  // line began in an earlier fragment.
  const TLogLevel level = LogLevelFromLib(libLevel);
  for (std::string& line : lines) Deliver(level, std::move(line));
}

void TFFLogger::Log(TLogLevel level, const std::string& text) {
  const TLogLevel limit = LogLevel();
  // Verbose lines pass at every level but quiet, so llWarning still takes them; llDebug lines pass
  // only at llDebug.
  const bool wanted = level <= limit || (level == TLogLevel::llVerbose && limit != TLogLevel::llQuiet);
  if (wanted) Deliver(level, text);
}

void TFFLogger::LogFmt(TLogLevel level, const char* format, ...) {
  char message[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Log(level, message);
}

void EngineLog(int libLevel, const std::string& text) {
  // "%s" keeps percent signs in the text from being read as formats.
  av_log(nullptr, libLevel, "%s\n", text.c_str());
  // The sink's callback drops this one by FFmpeg's level: it is delivered here.
  if (libLevel == AV_LOG_VERBOSE && av_log_get_level() < AV_LOG_VERBOSE) FFLogger().Log(TLogLevel::llVerbose, text);
}

void EngineLogFmt(int libLevel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measuring;
  va_copy(measuring, args);
  // A va_list can be read only once, so a copy measures the length and the original then writes
  // the text.
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  EngineLog(libLevel, text);
}

void TFFLogger::Deliver(TLogLevel level, std::string text) {
  TLogEvent onLog;
  bool inMainThread;
  {
    std::lock_guard lock(mutex_);
    // The handler is copied and called with the lock released, so SetOnLog can replace it
    // meanwhile and a handler that logs does not deadlock.
    onLog = onLog_;
    inMainThread = inMainThread_;
  }
  if (!onLog) return;
  TLogInfo info{this, std::this_thread::get_id(), level, std::move(text)};
  auto call = [&] { onLog(info.Sender, info.ThreadID, info.LogLevel, info.LogMsg); };
  if (inMainThread) MainThreadQueue::Instance().Call(call);
  else call();
}

}  // namespace kx
