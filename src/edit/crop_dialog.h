#pragma once
// TfrmCrop: the modal "Crop" dialog. Its own player hands every decoded
// picture to a hook; a timer paints the last one on the left with the crop
// rectangle over it, and on the right cropped and colour-adjusted as the
// conversion will give it. On Ok the margins (preview and source pixels),
// the zoom choice and the four adjustments go into the job record. Created
// anew at every opening. Main thread, except FFPlayerHook.
#include <array>
#include <mutex>
#include <string>

#include <QDialog>

#include <QRect>
#include "engine/support/bitmap.h"
#include "player/ff_player.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kx {

class TDialogTransport;
class TPictureButton;
class TRectTracker;
class TTrackBar2;
struct TlvFilesRecord;

class TfrmCrop : public QDialog {
  Q_OBJECT

 public:
  TfrmCrop(std::string settingsIni, QWidget* parent);
  ~TfrmCrop() override;

  // Opens the title of `rec` on `drive` and shows its stored crop and
  // adjustments; Ok writes `rec`, which must outlive the dialog.
  void LoadTitle(TlvFilesRecord& rec, const std::string& drive);

  // The preview area: where the picture lies in imgPreview, less one pixel
  // on every side.
  QRect View() const { return view_; }

  void btnCropResetClick();
  // Finds the title's black bars and shows them as the margins.
  void btnCropAutoClick();
  void btnEffectResetClick();
  void btnOkClick();

 protected:
  void done(int result) override;

 private:
  // The four margins in the order of the boxes.
  enum Side { sUp, sLeft, sDown, sRight, kSides };
  // The four adjustments in the order of their bars.
  enum Effect { eContrast, eBrightness, eSaturation, eExposure, kEffects };

  QWidget* CreateCropPage();
  QWidget* CreateEffectPage();
  bool OpenTitle();
  void FFPlayerFileOpen(std::int64_t durationUs);
  void FFPlayerPosition(std::int64_t ptsUs);
  void FFPlayerHook(const TBitmap& picture);  // video decoding thread
  void Timer1Timer();
  void MarginChange(Side side);
  void PlaceTracker();
  void RectTrackerMoved();
  void SetMargins(const std::array<int, kSides>& margins);
  // Shows margins given in source pixels; they stay exact until edited.
  void ShowSourceMargins(const std::array<int, kSides>& source);
  // The preview margins that show `source`.
  std::array<int, kSides> ViewMarginsOf(const std::array<int, kSides>& source) const;
  // Keeps `source` as the exact margins while the boxes hold what they do now.
  void KeepExact(const std::array<int, kSides>& source);
  std::array<int, kSides> SourceMargins() const;
  void SetEffect(Effect effect, int value);
  int EffectValue(Effect effect) const;

  std::string settingsIni_;
  TFFPlayer FFPlayer;
  TlvFilesRecord* rec_ = nullptr;
  std::string drive_;

  QLabel* imgPreview;
  QLabel* imgOutput;
  TRectTracker* RectTracker;
  TTrackBar2* trcPreview;
  TTrackBar2* trcVolume;
  TPictureButton* imgbtnMute;
  QLabel* lblTime;
  QLabel* lblPTS;
  std::array<QSpinBox*, kSides> spedMargin_{};
  std::array<TTrackBar2*, kEffects> trcEffect_{};
  std::array<QSpinBox*, kEffects> spedtEffect_{};
  QComboBox* cmbZoom;
  QCheckBox* ckProcessText;
  QCheckBox* ckProcessImage;
  QLabel* lblAutoCrop;  // what "Auto" found
  QTimer* Timer1;
  TDialogTransport* transport_;

  int SourceWidth = 0;
  int SourceHeight = 0;
  double pixelAspect_ = 1;  // how wide a source pixel is shown against its height
  QRect view_;
  std::array<int, kSides> previousMargins_{};
  // Source margins found or stored as such, and the preview margins that
  // show them: while the boxes hold these, the source margins are exact.
  std::array<int, kSides> exactView_{};
  std::array<int, kSides> exactSource_{};
  bool hasExact_ = false;
  bool trackerUpdating_ = false;
  std::int64_t durationUs_ = 0;

  std::mutex frameMutex_;
  TBitmap LastFrame;  // under frameMutex_; empty until the first picture
  TBitmap frame_;     // the timer's copy, adjusted in place
};

}  // namespace kx
