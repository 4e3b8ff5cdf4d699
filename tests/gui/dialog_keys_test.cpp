// Every dialog of the main window fits a 1024 x 768 screen; Enter confirms
// and Escape cancels it, even with the focus on a button that resets
// choices, opens something or adds an item; Enter in the watermark dialog's
// text editor only ends the edit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/ui/application.h"
#include "window/desktop_links.h"
#include "window/main_window.h"
#include "window/title_list.h"
#include "support/app_environment.h"
#include "support/scripted_messages.h"
#include "support/test_env.h"

namespace kx {
namespace {

const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new test::AppEnvironment<TApplication>);
TApplication& App() { return test::AppEnvironment<TApplication>::Instance(); }

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ScratchHomeAndConfig();
    App().SetMessageBoxes(&messages_);
    SetDesktopOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
    window_ = std::make_unique<TfrmMain>(std::vector<std::string>{});
    window_->show();
    window_->OpenDrive(test::DiscImage("sample"));
  }
  void TearDown() override {
    window_.reset();
    SetDesktopOpener({});
    App().SetMessageBoxes(nullptr);
  }

  // Opens a dialog with `open`; once it is up, runs `act` on it. Answers how
  // the dialog ended (-1 when it did not end by itself, then it is rejected).
  int Answer(const std::function<void()>& open, const std::function<void(QDialog&)>& act) {
    int result = -1;
    QObject listening;  // a dialog kept for later must not write here after we return
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      QObject::connect(dialog, &QDialog::finished, &listening, [&result](int how) { result = how; });
      act(*dialog);
      if (dialog->isVisible()) {
        QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
        dialog->reject();
      }
    });
    open();
    return result;
  }
  void Trigger(const char* action) { window_->findChild<QAction*>(action)->trigger(); }
  void Click(const char* button) { window_->findChild<QAbstractButton*>(button)->click(); }

  test::ScriptedMessages messages_;
  std::vector<QUrl> opened_;
  std::unique_ptr<TfrmMain> window_;
};

// The key goes to the button that has the focus, as a user's key would.
void PressOn(QDialog& dialog, const char* focused, Qt::Key key) {
  auto* button = dialog.findChild<QAbstractButton*>(focused);
  ASSERT_NE(button, nullptr) << focused;
  dialog.activateWindow();
  button->setFocus();
  QTest::keyClick(button, key);
}

struct DialogCase {
  const char* dialog;
  std::function<void()> open;
  const char* focused;  // the button that used to take Enter
};

TEST_F(DialogKeysTest, EnterConfirmsAndEscapeCancelsEveryDialogAndEachFitsASmallScreen) {
  const DialogCase cases[] = {
      {"Settings", [this] { Click("btnSettings"); }, "btnDefault"},
      {"Preference", [this] { Click("menubtnPreference"); }, "btnOpen"},
      {"Browse", [this] { Click("btnBrows"); }, "btnCancel"},
      {"About", [this] { Trigger("mniAbout"); }, "btnOk"},
      {"Trim", [this] { Trigger("mniTrim"); }, "btnDefault"},
      {"Crop", [this] { Trigger("mniCrop"); }, "btnDefault"},
      {"Water Mark", [this] { Trigger("mniVideoEffect"); }, "btnAddText"},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.dialog);
    EXPECT_EQ(Answer(c.open,
                     [&c](QDialog& d) {
                       EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(QRect(QPoint(), d.size()))) << d.width() << "x" << d.height();
                       PressOn(d, c.focused, Qt::Key_Return);
                     }),
              QDialog::Accepted);
    EXPECT_EQ(Answer(c.open, [&c](QDialog& d) { PressOn(d, c.focused, Qt::Key_Escape); }), QDialog::Rejected);
  }
  EXPECT_TRUE(opened_.empty()) << "Enter opened " << opened_.front().toString().toStdString();
  EXPECT_TRUE(window_->findChild<TTitleList*>("lvFiles")->Row(0)->Record.WaterMarks.empty())
      << "Enter added a watermark item";
}

TEST_F(DialogKeysTest, EnterInTheWatermarkTextEditorEndsTheEditOnly) {
  const int result = Answer([this] { Trigger("mniVideoEffect"); }, [](QDialog& dialog) {
    dialog.findChild<QAbstractButton*>("btnAddText")->click();
    auto* editor = dialog.findChild<QLineEdit*>("edt1");
    ASSERT_TRUE(editor->isVisible());
    editor->setFocus();
    QTest::keyClicks(editor, " here");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.findChild<QListWidget*>("lsbox")->count(), 1);
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  const TlvFilesRecord& rec = window_->findChild<TTitleList*>("lvFiles")->Row(0)->Record;
  ASSERT_EQ(rec.WaterMarks.size(), 1u);
  EXPECT_EQ(rec.WaterMarks[0].Text, "Add Text here");
}

}  // namespace
}  // namespace kx
