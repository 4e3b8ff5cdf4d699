#pragma once
// The SDL drivers behind a player's AudioDriver and VideoDriver. The choices
// carry Windows-era names; each maps to the Linux driver that plays the same
// part: DirectSound, which mixes through the system, to the sound server
// (PulseAudio, else PipeWire), waveOut, straight to the device, to ALSA;
// DirectDraw to Wayland (X11 where there is no Wayland), GDI to X11. SDL
// takes a comma-separated list and tries its names in order; an unknown name
// would leave the player without sound, it has no fallback. The default
// leaves SDL's own choice, which honours what the environment asks for
// (SDL_AUDIODRIVER=dummy in the tests). Pictures are drawn by the owner's
// surface, so the video driver only matters to SDL windows of the process.
#include "player/player_types.h"

namespace kx {

// The value for SDL_AUDIODRIVER / SDL_VIDEODRIVER; empty for the default.
const char* SdlDriverName(TAudioDriver driver);
const char* SdlDriverName(TVideoDriver driver);

// Caller's thread, before a player starts SDL: sets SDL_AUDIODRIVER and
// SDL_VIDEODRIVER for the choices. A default choice puts back the value the
// environment held before a player set its own. SDL reads them when a
// subsystem starts, so a player opened while another holds the sound device
// shares that one's driver.
void SelectSdlDrivers(TAudioDriver audio, TVideoDriver video);

}  // namespace kx
