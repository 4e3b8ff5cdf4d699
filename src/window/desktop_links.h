#pragma once
// Web pages and folders opened in the desktop's browser and file manager,
// never through a shell. Main thread only.
#include <QUrl>
#include <functional>

namespace kx {

// Opens a web page, or a folder given as a local file URL. When no program
// of the desktop takes it, the user is told in a message box.
void OpenOnDesktop(const QUrl& url);
// The same without the message: true when a program took it.
bool TryOpenOnDesktop(const QUrl& url);

// Tests record what would be opened instead of starting programs, and answer
// whether a program took it; an empty function restores the desktop.
void SetDesktopOpener(std::function<bool(const QUrl&)> opener);

}  // namespace kx
