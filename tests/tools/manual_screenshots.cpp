// Takes the offline manual's pictures: the program's own windows, offscreen,
// on a test disc, each opened as a user opens it. scripts/manual-screenshots
// runs it; the pictures go to the folder named by the first argument.
//   manual_screenshots OUT_FOLDER DISC
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/application.h"
#include "base/program_folder.h"
#include "controls/skin.h"
#include "window/desktop_links.h"
#include "window/main_window.h"
#include "window/title_list.h"

namespace kx {
namespace {

QString outFolder;
int failures = 0;

void Save(QWidget* window, const char* name) {
  const QString file = outFolder + "/" + name + ".png";
  if (!window->grab().save(file)) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(file));
    ++failures;
    return;
  }
  std::printf("%s (%dx%d)\n", qPrintable(file), window->width(), window->height());
}

// Opens a modal window with `open`; once it is up and `ready` holds (checked
// every 100 ms, at most 20 s), `shoot` takes its picture and closes it.
void WhenModal(const std::function<bool(QWidget*)>& ready, const std::function<void(QWidget*)>& shoot,
               const std::function<void()>& open) {
  auto* poll = new QTimer;
  int waitedMs = 0;
  QObject::connect(poll, &QTimer::timeout, [=]() mutable {
    QWidget* dialog = QApplication::activeModalWidget();
    waitedMs += 100;
    if (!dialog || (!ready(dialog) && waitedMs < 20000)) return;
    poll->stop();
    poll->deleteLater();
    shoot(dialog);
  });
  poll->start(100);
  open();
}

// A dialog whose player has had time to show a picture.
void ShootDialog(const char* name, const std::function<void()>& open,
                 const std::function<void(QWidget*)>& prepare = {}) {
  WhenModal([](QWidget*) { return true; },
            [=](QWidget* dialog) {
              if (prepare) prepare(dialog);
              QTest::qWait(2000);
              Save(dialog, name);
              static_cast<QDialog*>(dialog)->reject();
            },
            open);
}

int Shoot(const std::string& disc) {
  TfrmMain window(std::vector<std::string>{disc});
  window.resize(1024, 700);
  window.show();
  window.OpenDrive(disc);
  if (auto* play = window.findChild<QAbstractButton*>("imgbtnPlay")) play->click();
  QTest::qWait(2500);
  Save(&window, "main_window");

  ShootDialog("trim_dialog", [&] { window.findChild<QAction*>("mniTrim")->trigger(); },
              [](QWidget* dialog) {
                for (const auto& [field, time] : {std::pair("edtStart", "0:00:05"), std::pair("edtTrimLength", "0:00:21")})
                  if (auto* edit = dialog->findChild<QLineEdit*>(field)) {
                    edit->setText(time);
                    emit edit->editingFinished();
                  }
              });
  ShootDialog("crop_dialog", [&] { window.findChild<QAction*>("mniCrop")->trigger(); });
  ShootDialog("watermark_dialog", [&] { window.findChild<QAction*>("mniVideoEffect")->trigger(); },
              [](QWidget* dialog) {
                dialog->findChild<QPushButton*>("btnAddText")->click();
                if (auto* editor = dialog->findChild<QLineEdit*>("edt1")) {
                  editor->selectAll();
                  QTest::keyClicks(editor, "Kestrix");
                  QTest::keyClick(editor, Qt::Key_Return);
                }
              });
  ShootDialog("settings_dialog", [&] { window.btnSettingsClick(); });
  ShootDialog("preference_dialog", [&] { window.menubtnPreferenceClick(); });

  // A run of the first title, cancelled a few seconds in; then its report.
  bool cancelled = false;
  WhenModal(
      [](QWidget* dialog) {
        auto* label = dialog->findChild<QLabel*>("lblTimeLeft");
        return dialog->objectName() == "frmProgress" && label && !label->text().isEmpty();
      },
      [&](QWidget* progress) {
        QTest::qWait(1500);
        Save(progress, "progress_window");
        WhenModal([](QWidget* dialog) { return dialog->objectName() == "frmRunReport"; },
                  [](QWidget* report) {
                    QTest::qWait(300);
                    Save(report, "run_report");
                    static_cast<QDialog*>(report)->reject();
                  },
                  [&] {
                    cancelled = true;
                    progress->findChild<QPushButton*>("btnCancel")->click();
                  });
      },
      [&] {
        auto* list = window.findChild<TTitleList*>("lvFiles");
        for (int row = 1; list && row < list->RowCount(); ++row) list->Row(row)->setCheckState(0, Qt::Unchecked);
        window.btnStartClick();
      });
  if (!cancelled) ++failures;
  return failures;
}

}  // namespace
}  // namespace kx

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: manual_screenshots OUT_FOLDER DISC\n");
    return 2;
  }
  kx::TApplication app(argc, argv);
  kx::ApplySkin(app, kx::ProgramFolder());
  kx::outFolder = QString::fromLocal8Bit(argv[1]);
  std::filesystem::create_directories(argv[1]);
  // Nothing is opened on the desktop while the pictures are taken.
  kx::SetDesktopOpener([](const QUrl&) { return true; });
  return kx::Shoot(argv[2]) == 0 ? 0 : 1;
}
