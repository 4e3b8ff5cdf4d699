#include "player/sdl_drivers.h"

#include <stdlib.h>

#include <mutex>
#include <optional>
#include <string>

namespace kx {

namespace {

// One of SDL's environment variables as the players set it. The value it had
// before (the user's) comes back with the default; a value that someone else
// set after a player's counts as theirs from then on.
class TDriverVariable {
 public:
  explicit TDriverVariable(const char* name) : name_(name) {}

  void Choose(const std::string& driver) {
    std::lock_guard lock(mutex_);
    const char* current = getenv(name_);
    if (overridden_ && (!current || ours_ != current)) overridden_ = false;
    if (!driver.empty()) {
      if (!overridden_) own_ = current ? std::optional<std::string>(current) : std::nullopt;
      overridden_ = true;
      ours_ = driver;
      setenv(name_, driver.c_str(), 1);
    } else if (overridden_) {
      overridden_ = false;
      if (own_)
        setenv(name_, own_->c_str(), 1);
      else
        unsetenv(name_);
    }
  }

 private:
  const char* const name_;
  std::mutex mutex_;
  bool overridden_ = false;  // the variable holds ours_
  std::string ours_;
  std::optional<std::string> own_;  // before the players set it; none: unset
};

}  // namespace

const char* SdlDriverName(TAudioDriver driver) {
  switch (driver) {
    case TAudioDriver::adDirectSound: return "pulseaudio,pipewire";
    case TAudioDriver::adWaveOut: return "alsa";
    case TAudioDriver::adDefault: break;
  }
  return "";
}

const char* SdlDriverName(TVideoDriver driver) {
  switch (driver) {
    case TVideoDriver::vdDirectDraw: return "wayland,x11";
    case TVideoDriver::vdGDI: return "x11";
    case TVideoDriver::vdDefault: break;
  }
  return "";
}

void SelectSdlDrivers(TAudioDriver audio, TVideoDriver video) {
  static TDriverVariable audioVariable("SDL_AUDIODRIVER");
  static TDriverVariable videoVariable("SDL_VIDEODRIVER");
  audioVariable.Choose(SdlDriverName(audio));
  videoVariable.Choose(SdlDriverName(video));
}

}  // namespace kx
