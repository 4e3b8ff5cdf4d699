/*
 * Builds the preview area's widgets and gives each an object name, so they can be looked up by
 * that name later. The video surface sits on top, followed by a row with the "converted" check box
 * and the time labels, then the position bar and finally the transport row. The transport row
 * holds six buttons, then the mute button and the volume bar. Every button and bar is created
 * disabled. A trailing stretch keeps all of them at the top of the panel.
 */
#include "window/preview_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/picture_button.h"
#include "controls/track_bar2.h"
#include "preview/preview_bars.h"
#include "preview/video_surface_widget.h"

namespace kx {
namespace {

// The surface's least size and size hint; heightForWidth keeps this 370:240 shape at any width.
constexpr QSize kLeastPanel(370, 240);

// pan1 grows with the window's width and keeps the shape of its least size.
class PreviewSurface : public VideoSurface {
 public:
  explicit PreviewSurface(QWidget* parent) : VideoSurface(parent) {
    // Expanding sideways but Preferred vertically, with height-for-width on, so the layout asks
    // heightForWidth for the height that goes with the given width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(kLeastPanel);
  }
  QSize sizeHint() const override { return kLeastPanel; }
  bool hasHeightForWidth() const override { return true; }
  // Multiplying before dividing keeps integer precision: a width of 555 gives 555 * 240 / 370 =
  // 360, and a width of 740 gives 480.
  int heightForWidth(int width) const override { return width * kLeastPanel.height() / kLeastPanel.width(); }
};

}  // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
  auto* pan1 = new PreviewSurface(this);
  pan1->setObjectName("pan1");

  // Together the two labels read as position " / " length; both start at the idle zero time.
  auto* lblTime = new QLabel("00:00:00 / ", this);
  lblTime->setObjectName("lblTime");
  auto* lblPTS = new QLabel("00:00:00", this);
  lblPTS->setObjectName("lblPTS");
  auto* trcPreview = new TTrackBar2(this);
  trcPreview->setObjectName("trcPreview");
  SkinPreviewBar(trcPreview, PreviewBarKind::Position);
  // The bar stays disabled until playback enables it, so it cannot be dragged with nothing open.
  trcPreview->setEnabled(false);

  // Crop, colours and watermarks of the row, the way its file gets them.
  auto* ckPreviewAsConverted = new QCheckBox("Preview as &converted", this);
  ckPreviewAsConverted->setObjectName("ckPreviewAsConverted");

  auto* times = new QHBoxLayout;
  times->addWidget(ckPreviewAsConverted);
  times->addStretch();
  times->addWidget(lblTime);
  times->addWidget(lblPTS);

  auto* transport = new QHBoxLayout;
  struct ButtonSpec {
    const char* name;
    Glyph glyph;
    const char* hint;
  };
  // All six transport buttons share the 30 x 26 size and start disabled; the names are the keys
  // they are found by.
  for (const ButtonSpec& spec : {ButtonSpec{"imgbtnPre", Glyph::Previous, "Previous title"},
                                 ButtonSpec{"imgbtnPlay", Glyph::Play, "Play"},
                                 ButtonSpec{"imgbtnPause", Glyph::Pause, "Pause"},
                                 ButtonSpec{"imgbtnStop", Glyph::Stop, "Stop"},
                                 ButtonSpec{"imgbtnNext", Glyph::Next, "Next title"},
                                 ButtonSpec{"imgbtnSnap", Glyph::Snapshot, "Snapshot"}}) {
    auto* button = new TPictureButton(spec.glyph, {}, QSize(30, 26), this);
    button->setObjectName(spec.name);
    button->setToolTip(spec.hint);
    button->setEnabled(false);
    transport->addWidget(button);
  }
  transport->addStretch();
  // Smaller than the transport buttons and disabled here like the rest of the panel.
  auto* imgbtnMute = new TPictureButton(Glyph::Speaker, {}, QSize(26, 22), this);
  imgbtnMute->setObjectName("imgbtnMute");
  imgbtnMute->setEnabled(false);
  auto* trcVolume = new TTrackBar2(this);
  trcVolume->setObjectName("trcVolume");
  SkinPreviewBar(trcVolume, PreviewBarKind::Volume);
  trcVolume->setFixedWidth(80);
  trcVolume->setEnabled(false);
  transport->addWidget(imgbtnMute);
  transport->addWidget(trcVolume);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pan1);
  layout->addLayout(times);
  layout->addWidget(trcPreview);
  layout->addLayout(transport);
  // The stretch takes the spare height, so the surface keeps the height its width asks for.
  layout->addStretch();
}

}  // namespace kx
