/*
 * Paints the trim range bar: a groove, the kept band and two flag markers whose pictures are built
 * once in the constructor. Positions, hit testing and stepping live in markers_, which this widget
 * feeds with widths on resize, mouse x on press and drag, and one-second steps from the arrow
 * keys. A press or drag that moves nothing returns TrimMarker::None, so only real moves repaint
 * and emit MarkerMoved.
 */
#include "edit/trim_range_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kx {
namespace {

const QColor kGround(32, 75, 139);   // the dialog's bar colour
const QColor kGroove(20, 48, 92);    // the title's whole time line
const QColor kRange(255, 153, 0);    // the part that is kept
const QColor kMarkerFace(240, 244, 250);
const QColor kMarkerEdge(12, 28, 56);
constexpr int kMarkerWidth = 12;
constexpr int kMarkerHeight = 16;
constexpr int kBarHeight = 22;
constexpr int kBandTop = 9;         // the groove and the range band
constexpr int kBandHeight = 4;

// Which way a marker's flag points; the start marker points right and the end marker points left.
enum class Points { Right, Left };

// A flag on a staff: the staff stands at the picture's outer edge (left for
// the start, right for the end) and the flag points into the range.
QImage MarkerPicture(Points points) {
  QImage picture(kMarkerWidth, kMarkerHeight, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel offsets put the one-pixel antialiased edges on pixel centres, so they stay
  // sharp.
  const qreal staff = points == Points::Right ? 1.5 : kMarkerWidth - 1.5;
  const qreal tip = points == Points::Right ? kMarkerWidth - 0.5 : 0.5;
  QPainterPath flag;
  flag.moveTo(staff, 0.5);
  flag.lineTo(tip, 5.5);
  flag.lineTo(staff, 10.5);
  flag.closeSubpath();
  painter.setPen(QPen(kMarkerEdge, 1));
  painter.setBrush(kMarkerFace);
  painter.drawPath(flag);
  // The staff is a 3 px dark bar with a 1 px light core, drawn over the flag's edge.
  painter.fillRect(QRectF(staff - 1.5, 0, 3, kMarkerHeight), kMarkerEdge);
  painter.fillRect(QRectF(staff - 0.5, 1, 1, kMarkerHeight - 2), kMarkerFace);
  return picture;
}

}  // namespace

TTrimRangeBar::TTrimRangeBar(QWidget* parent)
    : QWidget(parent), startPicture_(MarkerPicture(Points::Right)), endPicture_(MarkerPicture(Points::Left)) {
  setFocusPolicy(Qt::StrongFocus);
  setFixedHeight(kBarHeight);
  // Room for four markers, 48 px, so the two pictures always fit side by side.
  setMinimumWidth(4 * kMarkerWidth);
}

void TTrimRangeBar::SetTitleSec(std::int64_t titleSec) {
  markers_.SetTitle(titleSec);
  update();
}

void TTrimRangeBar::ShowRange(std::int64_t startSec, std::int64_t endSec) {
  markers_.ShowRange(startSec, endSec);
  update();
}

void TTrimRangeBar::resizeEvent(QResizeEvent* event) {
  // Qt delivers a resize event before the widget is first shown, so markers_ has its geometry
  // before any paint or press.
  markers_.SetGeometry(width() - endPicture_.width(), startPicture_.width(), endPicture_.width());
  QWidget::resizeEvent(event);
}

void TTrimRangeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kGround);
  painter.fillRect(QRect(2, kBandTop, width() - 4, kBandHeight), kGroove);
  if (hasFocus()) {
    painter.setPen(QPen(kMarkerFace, 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // With no title only the ground, the groove and the focus frame are drawn.
  if (!markers_.Known()) return;
  const int left = markers_.LeftMarkX();
  const int right = markers_.RightMarkX();
  // Centres the 16 px markers in the 22 px bar: top = 3.
  const int top = (height() - kMarkerHeight) / 2;
  // From the start flag's tip to the end flag's tip.
  painter.fillRect(QRect(QPoint(left + kMarkerWidth - 2, kBandTop), QPoint(right + 1, kBandTop + kBandHeight - 1)),
                   isEnabled() ? kRange : kGroove.lighter(150));
  // The start marker is drawn last, so it lies on top when the two overlap.
  painter.drawImage(right, top, endPicture_);
  painter.drawImage(left, top, startPicture_);
}

void TTrimRangeBar::Moved(TrimMarker marker) {
  // None means the press or drag changed nothing, so there is no repaint and no signal.
  if (marker == TrimMarker::None) return;
  update();
  emit MarkerMoved(marker);
}

void TTrimRangeBar::mousePressEvent(QMouseEvent* event) {
  // Any click takes focus, so that the arrow keys act on the bar next.
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) Moved(markers_.Press(event->position().toPoint().x()));
}

void TTrimRangeBar::mouseMoveEvent(QMouseEvent* event) {
  // Uses buttons() because a move event's button() is always NoButton.
  if (event->buttons() & Qt::LeftButton) Moved(markers_.Drag(event->position().toPoint().x()));
}

void TTrimRangeBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) markers_.Release();
}

void TTrimRangeBar::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  if (event->key() == Qt::Key_Left) step = -1;
  if (event->key() == Qt::Key_Right) step = 1;
  // Other keys, or arrows with no title, go to QWidget so the dialog can still act on them.
  if (step == 0 || !markers_.Known()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Shift steps the end marker, otherwise the start marker is stepped.
  const TrimMarker marker = event->modifiers() & Qt::ShiftModifier ? TrimMarker::End : TrimMarker::Start;
  markers_.Step(marker, step);
  Moved(marker);
}

}  // namespace kx
