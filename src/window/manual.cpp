/*
 * Builds a file URL for the installed manual from the program folder, adds the section as its
 * fragment, and hands it to the desktop.
 */
#include "window/manual.h"

#include "base/program_folder.h"
#include "window/desktop_links.h"

namespace kx {

QUrl ManualUrl(const std::string& section) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(ProgramFolder() + "data/manual/index.html"));
  if (!section.empty()) url.setFragment(QString::fromStdString(section));
  return url;
}

void OpenManual(const std::string& section) { OpenOnDesktop(ManualUrl(section)); }

}  // namespace kx
