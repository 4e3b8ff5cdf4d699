#pragma once
// The small player of the main window: plays the title under the list's
// focus into the preview panel, with the transport buttons, the position and
// volume bars and the time labels. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "player/ff_player.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace kx {

class TConvertedLook;
class TPictureButton;
class TTitleRow;
class TTitleList;
class TTrackBar2;
class VideoSurface;

class TTitlePreview : public QObject {
  Q_OBJECT

 public:
  struct Host {
    TTitleList* list;
    QPlainTextEdit* log;
    std::function<std::string()> drive;     // the disc the rows come from
    std::function<void()> addDvd;           // offers the disc menu
    std::function<std::string()> settings;  // the settings INI file
  };
  TTitlePreview(QWidget* panel, Host host);

  // Loads the player's media libraries from LibAV unless they are; a failure
  // adds the loader's text to the window's log. True when they are loaded.
  bool LoadMediaLibraries();
  void imgbtnPlayClick();
  void imgbtnPauseClick();
  // Space: Play when stopped or paused, else Pause.
  void PlayOrPause();
  void imgbtnStopClick();
  void imgbtnNextClick();
  void imgbtnPreClick();
  void imgbtnMuteClick();
  // Saves the picture the player shows (see preview/snapshot.h), the full
  // size at its display shape; the first snapshot shows the folder.
  void imgbtnSnapClick();
  void trcVolumeChange(int position);
  // Volume and mute from the settings to the bar, the button and the player.
  void RestoreSound();
  // Previous and Next for the row the list shows.
  void UpdateTitleButtons();
  // "Preview as converted": the pictures of `row` (null: none) decoded from
  // now on get its crop, colours and watermarks, or are shown as decoded.
  void ShowAsConverted(const TTitleRow* row);

 protected:
  // The bars' left-button drags and the seek when the position bar is let go.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FFPlayerFileOpen(std::int64_t durationUs, int frameWidth, int frameHeight, int& screenWidth,
                        int& screenHeight);
  void FFPlayerPosition(std::int64_t ptsUs);
  void FFPlayerState(TPlayState state);
  void trcPreviewReleased();
  void ShowStopped();
  void SetButtons(bool play, bool pause, bool stop);
  void MoveToRow(int row);

  Host host_;
  TFFPlayer FFPlayer;
  VideoSurface* pan1;
  TTrackBar2* trcPreview;
  TTrackBar2* trcVolume;
  QLabel* lblTime;
  QLabel* lblPTS;
  TPictureButton* imgbtnPre;
  TPictureButton* imgbtnPlay;
  TPictureButton* imgbtnPause;
  TPictureButton* imgbtnStop;
  TPictureButton* imgbtnNext;
  TPictureButton* imgbtnSnap;
  TPictureButton* imgbtnMute;
  QCheckBox* ckPreviewAsConverted;
  // Read by the player's decoding thread in its hook; null: as decoded.
  // Under a mutex rather than in a std::atomic<std::shared_ptr>: GCC 12's
  // load of one gives its lock back without release order, so a store that
  // follows races with the load's read (the thread sanitizer reports it).
  std::mutex lookMutex_;
  std::shared_ptr<const TConvertedLook> look_;
  bool previewPaused_ = false;
  bool previewStopped_ = true;
  bool seekDrag_ = false;  // the left button went down on trcPreview and is still down
  std::int64_t previewDurationUs_ = 0;
  bool snapshotFolderShown_ = false;  // the window lives as long as the program's run
};

}  // namespace kx
