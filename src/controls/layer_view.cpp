/*
 * A widget that draws a base picture fitted into a centred rectangle at its pixel aspect, with the
 * layers above it in list order. Every visible part of a layer that lies outside the output area
 * is hatched, and the selected layer gets resize handles. Layer locations are kept in base-picture
 * pixels, and PictureRect, ViewToPicture and PictureToView convert between those and widget
 * pixels. Pressing a handle resizes the selected layer, and pressing a layer selects it and moves
 * it. Each mouse move recomputes the location from the rectangle and point recorded at the press.
 */
#include "controls/layer_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kx {
namespace {

constexpr int kSquare = 13;          // checkerboard behind the picture
constexpr double kHandleSide = 7;    // view pixels
constexpr double kMinSide = 4;       // picture pixels a resize leaves at least
constexpr int kMarginPx = 40;        // view pixels around the picture at most

}  // namespace

// Starts with a 720 x 576 black picture, so the geometry has a size before any SetBasePicture
// call.
TLayerView::TLayerView(QWidget* parent) : QWidget(parent), base_(720, 576, QImage::Format_RGB32) {
  base_.fill(Qt::black);
  setMouseTracking(true);
}

void TLayerView::SetBasePicture(QImage picture) {
  // A new picture of the same size only repaints; a new size also emits LayersChanged.
  const bool resized = picture.size() != base_.size();
  base_ = std::move(picture);
  update();
  if (resized) emit LayersChanged();
}

void TLayerView::SetOutputArea(QRectF area) {
  outputArea_ = area;
  update();
  emit LayersChanged();
}

QRectF TLayerView::OutputArea() const {
  // An empty output area, as at construction, stands for the whole picture, for example 0,0 720 x
  // 576.
  return outputArea_.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(base_.size())) : outputArea_;
}

bool TLayerView::LayerIsCut(int index) const {
  // The area is widened by half a pixel on each side. A 720 x 576 layer at x = -0.3 on a 720 x 576
  // area therefore does not count as cut.
  const QRectF area = OutputArea();
  // A rounding of the stored position never counts as a cut.
  return !area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(layers_[index].Location);
}

bool TLayerView::AnyLayerCut() const {
  for (int i = 0; i < LayerCount(); ++i)
    if (LayerIsCut(i)) return true;
  return false;
}

void TLayerView::SetLayer(int index, TLayer layer) {
  layers_[index] = std::move(layer);
  update();
  emit LayersChanged();
}

void TLayerView::SetLayerLocation(int index, QRectF location) {
  layers_[index].Location = location;
  update();
  emit LayersChanged();
}

void TLayerView::SetLayerOpacity(int index, int opacity) {
  // paintEvent divides by 255, so values are kept in 0..255; 300 becomes 255.
  layers_[index].Opacity = std::clamp(opacity, 0, 255);
  update();
}

void TLayerView::SetLayerVisible(int index, bool visible) {
  if (layers_[index].Visible == visible) return;
  layers_[index].Visible = visible;
  update();
}

int TLayerView::AddLayer(TLayer layer) {
  layers_.push_back(std::move(layer));
  update();
  emit LayersChanged();
  return LayerCount() - 1;
}

void TLayerView::RemoveLayer(int index) {
  layers_.erase(layers_.begin() + index);
  // The selection follows the rows: removing row 1 while row 3 is selected leaves row 2 selected.
  // Any drag in progress is dropped.
  if (selected_ == index) selected_ = -1;
  else if (selected_ > index) --selected_;
  dragEdges_ = 0;
  update();
  emit LayersChanged();
}

void TLayerView::MoveLayer(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= LayerCount() || to >= LayerCount()) return;
  TLayer moved = std::move(layers_[from]);
  layers_.erase(layers_.begin() + from);
  layers_.insert(layers_.begin() + to, std::move(moved));
  // The selection moves with the rows: moving 1 to 4 with 3 selected gives 2, and moving 4 to 1
  // with 2 selected gives 3.
  if (selected_ == from) selected_ = to;
  else if (selected_ > from && selected_ <= to) --selected_;
  else if (selected_ < from && selected_ >= to) ++selected_;
  update();
}

void TLayerView::SetSelected(int index) {
  // An index out of range, such as 5 with 3 layers, clears the selection.
  selected_ = index >= 0 && index < LayerCount() ? index : -1;
  update();
}

void TLayerView::SetPixelAspect(double pixelAspect) {
  // A zero or negative pixel aspect falls back to square pixels.
  pixelAspect_ = pixelAspect > 0 ? pixelAspect : 1;
  update();
}

// A margin all round shows a layer that reaches past the picture's edge,
// with the part that will be cut.
QRectF TLayerView::PictureRect() const {
  if (base_.isNull() || width() <= 0 || height() <= 0) return QRectF(rect());
  // For a 400 x 300 widget the margin is min(40, 300 / 8 = 37), which gives 37 pixels.
  const int margin = std::min(kMarginPx, std::min(width(), height()) / 8);
  // The width is stretched by the pixel aspect so that non-square pixels show at their display
  // shape. The result is then fitted with KeepAspectRatio and centred.
  const QSizeF shape(base_.width() * pixelAspect_, base_.height());
  const QSizeF fitted = shape.scaled(size() - QSize(2 * margin, 2 * margin), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPointF TLayerView::ViewToPicture(QPointF point) const {
  const QRectF shown = PictureRect();
  // With no picture or an empty rectangle there is no scale, so only the offset is removed and no
  // division by zero happens.
  if (base_.isNull() || shown.isEmpty()) return point - shown.topLeft();
  const QPointF offset = point - shown.topLeft();
  return {offset.x() * base_.width() / shown.width(), offset.y() * base_.height() / shown.height()};
}

QRectF TLayerView::PictureToView(const QRectF& rect) const {
  const QRectF shown = PictureRect();
  if (base_.isNull()) return rect.translated(shown.topLeft());
  const double sx = shown.width() / base_.width(), sy = shown.height() / base_.height();
  return QRectF(shown.left() + rect.left() * sx, shown.top() + rect.top() * sy, rect.width() * sx,
                rect.height() * sy);
}

std::vector<std::pair<QRectF, int>> TLayerView::Handles() const {
  std::vector<std::pair<QRectF, int>> handles;
  if (selected_ < 0) return handles;
  const QRectF r = PictureToView(layers_[selected_].Location);
  const double xs[] = {r.left(), r.center().x(), r.right()};
  const double ys[] = {r.top(), r.center().y(), r.bottom()};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // Corners carry two edge flags and side midpoints carry one. The centre has no flags and
      // gets no handle, which leaves eight handles.
      const int edges = (col == 0 ? kLeft : col == 2 ? kRight : 0) | (row == 0 ? kTop : row == 2 ? kBottom : 0);
      if (edges == 0) continue;
      const QPointF centre(xs[col], ys[row]);
      handles.emplace_back(QRectF(centre - QPointF(kHandleSide / 2, kHandleSide / 2), QSizeF(kHandleSide, kHandleSide)),
                           edges);
    }
  return handles;
}

int TLayerView::LayerAt(QPointF viewPoint) const {
  // The search runs from the last layer down, so the topmost visible layer under the point wins;
  // hidden layers are never hit.
  for (int i = LayerCount() - 1; i >= 0; --i)
    if (layers_[i].Visible && PictureToView(layers_[i].Location).contains(viewPoint)) return i;
  return -1;
}

void TLayerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int y = 0; y < height(); y += kSquare)
    for (int x = 0; x < width(); x += kSquare)
      painter.fillRect(x, y, kSquare, kSquare,
                       (x / kSquare) % 2 == (y / kSquare) % 2 ? QColor(176, 176, 176) : QColor(Qt::white));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(), base_);
  for (const TLayer& layer : layers_) {
    if (!layer.Visible || layer.Picture.isNull()) continue;
    painter.setOpacity(layer.Opacity / 255.0);
    painter.drawImage(PictureToView(layer.Location), layer.Picture);
  }
  painter.setOpacity(1);
  // What lies outside the output area is cut from the file: hatched.
  QPainterPath outside;
  // A huge rectangle minus the output area forms the outside region. Each visible layer's overlap
  // with that region is hatched red.
  outside.addRect(PictureToView(QRectF(-1e5, -1e5, 2e5, 2e5)));
  QPainterPath output;
  output.addRect(PictureToView(OutputArea()));
  outside = outside.subtracted(output);
  for (const TLayer& layer : layers_) {
    if (!layer.Visible) continue;
    QPainterPath shown;
    shown.addRect(PictureToView(layer.Location));
    painter.fillPath(shown.intersected(outside), QBrush(QColor(230, 0, 0), Qt::BDiagPattern));
  }
  if (selected_ < 0) return;
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(PictureToView(layers_[selected_].Location));
  painter.setPen(Qt::black);
  for (const auto& [handle, edges] : Handles()) painter.fillRect(handle, Qt::white), painter.drawRect(handle);
}

void TLayerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF at = event->position();
  dragEdges_ = 0;
  // Where handles overlap, as on a tiny layer, the last match wins; the list is in row order, so
  // the bottom-right handle wins.
  for (const auto& [handle, edges] : Handles())
    if (handle.contains(at)) dragEdges_ = edges;
  if (dragEdges_ == 0) {
    const int hit = LayerAt(at);
    if (hit < 0) return;
    SetSelected(hit);
    emit LayerClicked(hit);
    dragEdges_ = kMove;
  }
  // Ctrl held at the press makes the whole resize symmetric about the layer's centre.
  dragKeepsCentre_ = event->modifiers().testFlag(Qt::ControlModifier);
  dragStart_ = ViewToPicture(at);
  // selected_ is valid here, because handles exist only for a selection and a layer hit sets one.
  dragFrom_ = layers_[selected_].Location;
}

void TLayerView::mouseMoveEvent(QMouseEvent* event) {
  if (dragEdges_ == 0 || selected_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
  const QPointF delta = ViewToPicture(event->position()) - dragStart_;
  QRectF r = dragFrom_;
  if (dragEdges_ == kMove) {
    r.translate(delta);
  } else {
    const double dx = dragKeepsCentre_ ? delta.x() : 0, dy = dragKeepsCentre_ ? delta.y() : 0;
    // Each dragged edge stops kMinSide picture pixels short of the opposite edge. With Ctrl,
    // dragging the right edge 10 pixels right also moves the left edge 10 pixels left.
    if (dragEdges_ & kLeft) r.setLeft(std::min(r.left() + delta.x(), r.right() - kMinSide)), r.setRight(r.right() - dx);
    if (dragEdges_ & kRight) r.setRight(std::max(r.right() + delta.x(), r.left() + kMinSide)), r.setLeft(r.left() - dx);
    if (dragEdges_ & kTop) r.setTop(std::min(r.top() + delta.y(), r.bottom() - kMinSide)), r.setBottom(r.bottom() - dy);
    if (dragEdges_ & kBottom) r.setBottom(std::max(r.bottom() + delta.y(), r.top() + kMinSide)), r.setTop(r.top() - dy);
    // With Ctrl the edges can cross, as when the right edge is dragged far left. Such a rectangle
    // is narrower than kMinSide, so it is dropped and the layer keeps its last location.
    if (r.width() < kMinSide || r.height() < kMinSide) return;
  }
  SetLayerLocation(selected_, r);
  emit LayerDragged(selected_);
}

// Release ends the drag; the location set by the last move stays.
void TLayerView::mouseReleaseEvent(QMouseEvent*) { dragEdges_ = 0; }

}  // namespace kx
