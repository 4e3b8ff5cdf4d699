/*
 * Opens URLs through the desktop, or through a replaceable opener held in a function-local static.
 * A failure becomes a warning message that names the file, folder or web page.
 */
#include "window/desktop_links.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "app/ui/application.h"

namespace kx {
namespace {

std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

std::string CannotOpenText(const QUrl& url) {
  if (url.isLocalFile()) {
    const std::string path = url.toLocalFile().toStdString();
    // A local path that is not an existing file, including a missing path, is described as a
    // folder.
    return (QFileInfo(url.toLocalFile()).isFile() ? "Can't open the file " : "Can't open the folder ") + path + ".";
  }
  return "Can't open the web page " + url.toString().toStdString() + ". Please open it in your web browser.";
}

}  // namespace

bool TryOpenOnDesktop(const QUrl& url) { return Opener() ? Opener()(url) : QDesktopServices::openUrl(url); }

void OpenOnDesktop(const QUrl& url) {
  if (!TryOpenOnDesktop(url)) AppMessages().Show("Warning", CannotOpenText(url), MessageIcon::Warning);
}

void SetDesktopOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

}  // namespace kx
