/*
 * Builds the About dialog: a bold, wrapping label with the application name followed directly by
 * its version text, the product page as a clickable link, and an Ok button that accepts the
 * dialog. The two labels stack at the top, the Ok button sits alone at the bottom right, and Enter
 * triggers Ok.
 */
#include "window/about_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/global_object.h"
#include "window/desktop_links.h"
#include "controls/dialog_keys.h"

namespace kx {

TfrmAbout::TfrmAbout(const TGlobalObject& global, QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  setFixedSize(340, 187);

  auto* lblAppName = new QLabel(QString::fromStdString(global.AppName() + global.VersionText()), this);
  lblAppName->setObjectName("lblAppName");
  QFont bold = lblAppName->font();
  bold.setBold(true);
  lblAppName->setFont(bold);
  lblAppName->setWordWrap(true);

  const QString url = QString::fromStdString(global.ProductUrl());
  // The address is HTML-escaped before it goes into the anchor, so characters such as & or <
  // cannot break the markup; the same escaped text serves as both the link target and the shown
  // text.
  auto* lblProductUrl = new QLabel(QString("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()), this);
  lblProductUrl->setObjectName("lblProductUrl");
  lblProductUrl->setTextFormat(Qt::RichText);
  lblProductUrl->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Clicks go through OpenOnDesktop, so a link that no desktop program takes ends in a warning
  // message to the user.
  connect(lblProductUrl, &QLabel::linkActivated, this,
          [](const QString& link) { OpenOnDesktop(QUrl(link)); });

  auto* btnOk = new QPushButton("&Ok", this);
  btnOk->setObjectName("btnOk");
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblAppName);
  layout->addWidget(lblProductUrl);
  layout->addStretch();
  layout->addLayout(buttons);
  MakeOkTheEnterKey(*this, *btnOk);
}

}  // namespace kx
