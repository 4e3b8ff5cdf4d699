#pragma once
// Switching the computer off after a conversion. Main thread.
#include <string>

namespace kx {

// The variable that replaces the power-off (tests set it, so they never
// switch the machine off). Split into program and arguments like a command
// line, without a shell.
inline constexpr char kShutdownCommandVariable[] = "KESTRIX_SHUTDOWN_COMMAND";

// Asks logind to power off, which lets a local user's session do it; where no
// logind answers, starts `systemctl poweroff`. KESTRIX_SHUTDOWN_COMMAND, when
// set, is started instead of both. Answers an empty text when the power-off
// is under way, else why it is not, in words for the user.
std::string ShutDownComputer();

}  // namespace kx
