// Program start: start-up picture, main window, message loop.
#include <QIcon>

#include "app/application_title.h"
#include "app/ui/application.h"
#include "base/program_folder.h"
#include "controls/skin.h"
#include "window/cover_window.h"
#include "window/main_window.h"

namespace {

// The menu entry's and the icon's name.
constexpr char kDesktopFileName[] = "com.example.kestrix.DvdToZune";

}  // namespace

int main(int argc, char** argv) {
  using namespace kx;
  TApplication app(argc, argv);
  ApplySkin(app, ProgramFolder());
  TfrmCover cover(ProgramFolder());
  cover.ShowAtOnce();
  SetApplicationTitle("Kestrix DVD Ripper");
  // The desktop matches the window to its menu entry and icon by this name.
  TApplication::setDesktopFileName(kDesktopFileName);
  TApplication::setWindowIcon(QIcon::fromTheme(kDesktopFileName, QIcon(QString::fromStdString(ProgramFolder() + "data/icons/" + kDesktopFileName + ".png"))));
  const std::vector<std::string> drives = ExtraDrivesFrom(TApplication::arguments());
  TfrmMain main(drives);
  // A disc named at start (or handed over by the desktop) is what the user came for.
  if (!drives.empty()) main.OpenWhenShown(drives.front());
  cover.WatchMainWindow(&main);
  main.show();
  return app.exec();
}
