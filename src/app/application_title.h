#pragma once
// The application title: the caption of messages that name the program
// rather than a subject. It is kept apart from the toolkit's application
// display name, which the window system would append to every window and
// message box caption. Main thread only.
#include <string>

namespace kx {

const std::string& ApplicationTitle();
void SetApplicationTitle(std::string title);

}  // namespace kx
