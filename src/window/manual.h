#pragma once
// The offline manual, installed with the program (data/manual/index.html
// beside skin/). Main thread only.
#include <QUrl>
#include <string>

namespace kx {

// The manual's page at `section` (an anchor such as "trim"; empty: its top).
QUrl ManualUrl(const std::string& section = {});

// Opens it in the desktop's browser; a manual that is missing, or that no
// program opens, is told in a message box.
void OpenManual(const std::string& section = {});

}  // namespace kx
