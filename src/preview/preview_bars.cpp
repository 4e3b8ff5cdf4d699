/*
 * Gives TTrackBar2 bars a user-drawn look and drag behaviour. SkinPreviewBar switches the bar to
 * user-drawn styles and connects its draw signals to DrawTrack and DrawThumb. It also installs a
 * DragFollower that turns left-button mouse moves into positions through PreviewBarDragPosition.
 */
#include "preview/preview_bars.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/track_bar2.h"

namespace kx {
namespace {

// The window's colours: the bar's ground, the played part, the rest.
const QColor kGround(24, 52, 91);
const QColor kPlayed(118, 152, 202);
const QColor kRest(36, 74, 123);
const QColor kThumb(214, 226, 240);
constexpr int kThumbSize = 12;
constexpr int kGrooveHeight = 4;

void DrawTrack(const TTrackBar2& bar, QPainter& canvas) { canvas.fillRect(bar.rect(), kGround); }

// (x, y) is the thumb's top-left corner; the groove runs through its middle.
void DrawThumb(const TTrackBar2& bar, QPainter& canvas, int x, int y) {
  // E.g. y 4: middle 10, groove rows 8 to 11, centred on the thumb.
  const int middle = y + kThumbSize / 2;
  const int grooveTop = middle - kGrooveHeight / 2;
  // The part left of the thumb's centre, from x 2, uses the played colour, or the rest colour when
  // the bar is disabled.
  canvas.fillRect(QRect(QPoint(2, grooveTop), QPoint(x + kThumbSize / 2, grooveTop + kGrooveHeight - 1)),
                  bar.isEnabled() ? kPlayed : kRest);
  // From one pixel past the thumb's centre to three pixels short of the right edge.
  canvas.fillRect(QRect(QPoint(x + kThumbSize / 2 + 1, grooveTop), QPoint(bar.width() - 3, grooveTop + kGrooveHeight - 1)),
                  kRest);
  // A disabled bar shows only its groove, all in the rest colour, and no thumb.
  if (!bar.isEnabled()) return;
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(kGround);
  canvas.setBrush(kThumb);
  // The half-pixel offset and one-pixel-smaller size keep the antialiased 11-pixel circle and its
  // ground-coloured outline inside the thumb's square.
  canvas.drawEllipse(QRectF(x + 0.5, y + 0.5, kThumbSize - 1, kThumbSize - 1));
}

}  // namespace

namespace {
// Moves the bar with left-button drags.
class DragFollower : public QObject {
 public:
  // Parented to the bar, so it is deleted with it.
  DragFollower(TTrackBar2* bar, PreviewBarKind kind) : QObject(bar), bar_(bar), kind_(kind) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Presses, releases and moves on a disabled bar pass through to the bar.
    if (event->type() != QEvent::MouseMove || !bar_->isEnabled()) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->buttons() & Qt::LeftButton)) return false;
    bar_->SetPositionL(PreviewBarDragPosition(*bar_, kind_, mouse->position().toPoint().x()));
    // Consumed, so the bar's own move handling does not also act on the drag.
    return true;
  }

 private:
  TTrackBar2* bar_;
  PreviewBarKind kind_;
};
}  // namespace

void SkinPreviewBar(TTrackBar2* bar, PreviewBarKind kind) {
  bar->SetTrackStyle(TTrackStyle::trUserDrawn);
  bar->SetThumbStyle(TThumbStyle::tsUserDrawn);
  bar->SetThumbSize(kThumbSize);
  bar->SetTickStyle(TTickStyle::tiUserDrawn);
  bar->setFixedHeight(20);
  // The volume bar runs from its minimum to 128.
  if (kind == PreviewBarKind::Volume) bar->SetMax(128);
  // The bar is the connections' context, so they end when it is destroyed.
  QObject::connect(bar, &TTrackBar2::OnDrawTrack, bar, [bar](QPainter* canvas) { DrawTrack(*bar, *canvas); });
  QObject::connect(bar, &TTrackBar2::OnDrawThumb, bar,
                   [bar](QPainter* canvas, int x, int y) { DrawThumb(*bar, *canvas, x, y); });
  bar->installEventFilter(new DragFollower(bar, kind));
}

int PreviewBarDragPosition(const TTrackBar2& bar, PreviewBarKind kind, int x) {
  const int span = bar.width() - (kind == PreviewBarKind::Position ? 15 : 20);
  if (span <= 0) return bar.Min();
  // E.g. position bar 215 pixels wide: span 200; x 100 with Max 1000 gives 500. The result is not
  // offset by Min and x is not clamped here.
  return static_cast<int>(static_cast<double>(x) / span * bar.Max());
}

}  // namespace kx
