/*
 * Row items each hold their own job record, so a record lives exactly as long as its row. The list
 * switches between an empty state with one column, a hidden header and the background picture, and
 * a column state that the first AddTitle brings. Ticks live in the colSource column. A right click
 * is reported with its global position after the tree view has handled the press.
 */
#include "window/title_list.h"

#include <algorithm>

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include "app/title_row_texts.h"
#include "window/title_list_delegate.h"

namespace kx {

// Every column gets its text first; colFeature is then written over with the role's text.
TTitleRow::TTitleRow(const DiscTitle& title) : Record(NewTitleJob(title.TitleIndex, title.Info)), Role(title.Role) {
  const auto texts = TitleRowTexts(title.TitleIndex, title.Info);
  for (int column = 0; column < kTitleColumnCount; ++column) setText(column, QString::fromStdString(texts[column]));
  setText(colFeature, QString::fromStdString(FeatureText(title.Role, title.RoleReason)));
  // Not editable but user-checkable: the delegate's editorEvent only ticks cells with
  // ItemIsUserCheckable.
  setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
  setCheckState(colSource, Qt::Checked);
}

TTitleList::TTitleList(const QString& background, QWidget* parent) : QTreeWidget(parent), background_(background) {
  setObjectName("lvFiles");
  setItemDelegate(new TTitleListDelegate(this));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  // Every column as wide as its caption and texts; the last takes what is left.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(true);
  header()->setSectionsMovable(false);
  // Starts in the empty state: one column, no header and the background picture.
  ClearTitles();
}

// The cast relies on every top-level item being a TTitleRow, as AddTitle creates them. An index
// out of range gives null from topLevelItem.
TTitleRow* TTitleList::Row(int index) const { return static_cast<TTitleRow*>(topLevelItem(index)); }

TTitleRow* TTitleList::SelectedRow() const {
  const QList<QTreeWidgetItem*> rows = selectedItems();
  // With single selection there is at most one row, so the first one is the row.
  return rows.isEmpty() ? nullptr : static_cast<TTitleRow*>(rows.first());
}

void TTitleList::ClearTitles() {
  clear();  // deletes the rows, and with them their records
  // One column and a hidden header mark the empty state; paintEvent then draws the background.
  setColumnCount(1);
  setHeaderHidden(true);
  // Repaints so the background shows at once.
  viewport()->update();
}

void TTitleList::AddTitle(const DiscTitle& title) {
  // Only the first row sets up the columns and the header.
  if (RowCount() == 0) {
    setColumnCount(kTitleColumnCount);
    QStringList captions;
    for (const char* caption : kTitleColumnCaptions) captions << caption;
    setHeaderLabels(captions);
    setHeaderHidden(false);
    // Wider than the list, the columns scroll and the stretched last one
    // shrinks to the header's minimum: never below its own caption.
    header()->setMinimumSectionSize(
        std::max(header()->minimumSectionSize(), header()->sectionSizeHint(kTitleColumnCount - 1)));
  }
  addTopLevelItem(new TTitleRow(title));
}

void TTitleList::AddTitles(const std::vector<DiscTitle>& titles) {
  // DefaultTicks gives one flag per title. Each row is created ticked and then set from its flag.
  const std::vector<bool> ticks = DefaultTicks(titles);
  for (size_t i = 0; i < titles.size(); ++i) {
    AddTitle(titles[i]);
    Row(RowCount() - 1)->setCheckState(colSource, ticks[i] ? Qt::Checked : Qt::Unchecked);
  }
}

bool TTitleList::TickMainFeature() {
  const auto isMain = [this](int row) { return Row(row)->Role == DVD_TITLE_MAIN_FEATURE; };
  bool found = false;
  // The first pass only looks for a main feature, so a list without one keeps its ticks; the ||
  // stops testing after the first hit.
  for (int row = 0; row < RowCount(); ++row) found = found || isMain(row);
  if (!found) return false;
  // Every main-feature row is ticked and every other row unticked.
  for (int row = 0; row < RowCount(); ++row) Row(row)->setCheckState(colSource, isMain(row) ? Qt::Checked : Qt::Unchecked);
  return true;
}

void TTitleList::TickAll(bool ticked) {
  for (int row = 0; row < RowCount(); ++row) Row(row)->setCheckState(colSource, ticked ? Qt::Checked : Qt::Unchecked);
}

void TTitleList::paintEvent(QPaintEvent* event) {
  // The tree paints as usual once rows exist, or when the picture is null, for instance when its
  // file did not load.
  if (RowCount() > 0 || background_.isNull()) {
    QTreeWidget::paintEvent(event);
    return;
  }
  QPainter painter(viewport());
  // The base colour covers the viewport, then the picture is drawn at the top-left, unscaled.
  painter.fillRect(viewport()->rect(), palette().base());
  painter.drawPixmap(0, 0, background_);
}

void TTitleList::mousePressEvent(QMouseEvent* event) {
  // The base handler runs first, so the row under the cursor is already selected when the signal
  // goes out in global screen coordinates.
  QTreeWidget::mousePressEvent(event);
  if (event->button() == Qt::RightButton) emit RightButtonPressed(event->globalPosition().toPoint());
}

}  // namespace kx
