/*
 * Builds the menu-bar strip of text-only tool buttons and the four pop-up menus with their named
 * actions and shortcuts. The buttons do not open the menus themselves: the owning window calls
 * PopupUnder from their click handlers and connects the actions. Every button, menu and action
 * gets an object name, so it can be found by name. FillDriveMenu rebuilds the drive entries of the
 * "Add DVD Driver" submenu, in front of its fixed Open item, each time the drives are scanned
 * again.
 */
#include "window/main_menus.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "controls/popup_menu.h"

namespace kx {
namespace {

QToolButton* MenuButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // NoFocus keeps a click on a menu button from taking the keyboard focus away from the control
  // the user is working in.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QMenu* PopupMenu(const char* name, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  return menu;
}

QAction* Item(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

}  // namespace

TMainMenus::TMainMenus(QWidget* parent) : QWidget(parent) {
  setObjectName("panMenuBar");
  // WA_StyledBackground lets a style sheet paint the background of this plain QWidget.
  setAttribute(Qt::WA_StyledBackground);
  menubtnFile = MenuButton("menubtnFile", "&File", this);
  menubtnEdit = MenuButton("menubtnEdit", "&Edit", this);
  menubtnPreference = MenuButton("menubtnPreference", "&Preference", this);
  menubtnHelp = MenuButton("menubtnHelp", "&Help", this);
  menubtnWebsite = MenuButton("menubtnWebsite", "&Website", this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 1, 6, 1);
  layout->setSpacing(2);
  for (QToolButton* button : {menubtnFile, menubtnEdit, menubtnPreference, menubtnHelp, menubtnWebsite})
    layout->addWidget(button);
  layout->addStretch();

  skPopupMenuFile = PopupMenu("skPopupMenuFile", this);
  mniAdd = Item(skPopupMenuFile, "mniAdd", "&Add");
  mniClear = Item(skPopupMenuFile, "mniClear", "&Clear");
  mniStart = Item(skPopupMenuFile, "mniStart", "&Start");
  skPopupMenuFile->addSeparator();
  mniSettings = Item(skPopupMenuFile, "mniSettings", "Se&ttings");
  mniExit = Item(skPopupMenuFile, "mniExit", "&Exit");
  mniExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  skPopupMenuEdit = PopupMenu("skPopupMenuEdit", this);
  mniCrop = Item(skPopupMenuEdit, "mniCrop", "&Crop");
  mniTrim = Item(skPopupMenuEdit, "mniTrim", "&Trim");
  // The doubled && shows a literal ampersand instead of marking the next letter as the mnemonic.
  mniVideoEffect = Item(skPopupMenuEdit, "mniVideoEffect", "&Video Effect && Water Mark");
  skPopupMenuEdit->addSeparator();
  mniSelectAll = Item(skPopupMenuEdit, "mniSelectAll", "Select &all");
  mniSelectAll->setShortcut(QKeySequence::SelectAll);
  mniSelectNone = Item(skPopupMenuEdit, "mniSelectNone", "Select &none");
  mniSelectMainFeature = Item(skPopupMenuEdit, "mniSelectMainFeature", "Select &main feature");

  skPopupMenuHelp = PopupMenu("skPopupMenuHelp", this);
  mniHelp = Item(skPopupMenuHelp, "mniHelp", "&Help");
  mniHelp->setShortcut(QKeySequence(Qt::Key_F1));
  skPopupMenuHelp->addSeparator();
  mniSupport = Item(skPopupMenuHelp, "mniSupport", "&Support and Contact");
  mniAbout = Item(skPopupMenuHelp, "mniAbout", "&About");

  skPopupMenuAddDVD = PopupMenu("skPopupMenuAddDVD", this);
  // The submenu is kept as a QMenu member so that FillDriveMenu can list its actions and insert
  // drive items before the Open item.
  mniAddDVDDriver = skPopupMenuAddDVD->addMenu("Add DVD &Driver");
  mniAddDVDDriver->setObjectName("mniAddDVDDriver");
  mniOpenImage = Item(mniAddDVDDriver, "mniOpenImage", "&Open DVD image or folder…");
  mniOpenImage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
}

void TMainMenus::PopupUnder(QMenu* menu, QWidget* button, QPoint offset, std::initializer_list<QWidget*> openers) {
  // The menu's top-left corner is the button's bottom-left corner plus offset, in global
  // coordinates; for example, a button 58 pixels high at global (100, 40) with offset (4, -5)
  // opens the menu at (104, 93).
  PopupFromButtons(menu, button->mapToGlobal(QPoint(0, button->height()) + offset), openers);
}

void TMainMenus::FillDriveMenu(const std::vector<DriveItem>& drives,
                               const std::function<void(const std::string&)>& openDrive) {
  // Whatever stands before "Open DVD image or folder…" is the last scan's.
  for (QAction* old : mniAddDVDDriver->actions()) {
    // Everything before the Open item, the drive entries and their separator, is removed, and the
    // loop stops there so the Open item stays; actions() returns a list by value, so removing from
    // the menu does not disturb the loop.
    if (old == mniOpenImage) break;
    mniAddDVDDriver->removeAction(old);
    // deleteLater leaves destruction to the event loop, so an action whose signal is being handled
    // at that moment is not destroyed under it.
    old->deleteLater();
  }
  for (const DriveItem& drive : drives) {
    // Doubling & keeps a caption such as "A&B" from turning B into a mnemonic.
    QAction* item = new QAction(QString::fromStdString(drive.Caption).replace("&", "&&"), mniAddDVDDriver);
    // The drive name and openDrive are copied into the lambda, so each item still has them after
    // the drives vector is gone.
    const std::string name = drive.Name;
    connect(item, &QAction::triggered, this, [openDrive, name] { openDrive(name); });
    mniAddDVDDriver->insertAction(mniOpenImage, item);
  }
  // Each insert goes just before the Open item, so the drives keep their scan order; a separator
  // between them and Open is added only when there is at least one drive.
  if (!drives.empty()) mniAddDVDDriver->insertSeparator(mniOpenImage);
}

}  // namespace kx
