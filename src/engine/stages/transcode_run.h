#pragma once
// One conversion run of an engine: set-up of streams and codecs, the packet
// loop, flushing and trailers. The run's thread is the one that calls
// TCustomFFmpeg::Transcode (a task's worker); the picture work and the
// encoders run on stage threads of their own (stage_scheduler.h). Only the
// preview flags are changed from outside, under the preview lock.
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/support/av_holders.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/stages/bgr_converter.h"
#include "engine/setup/custom_ffmpeg.h"
#include "engine/component/engine_callbacks.h"
#include "engine/stages/frame_hook_library.h"
#include "engine/component/run_control.h"
#include "engine/stages/stage_scheduler.h"
#include "engine/setup/transcode_tables.h"
#include "engine/stages/video_stats.h"
#include "engine/text_subtitles/caption_timeline.h"

namespace kx {

class TPicturePreprocessor;
class TSubRipFile;

// Parameters of the user's that an encoder or a muxer refused: the run's end
// logs such a failure at error level, any other at quiet level.
class TParametersRefused : public FFmpegException {
 public:
  using FFmpegException::FFmpegException;
};

// What the run borrows from its engine.
struct TRunEnvironment {
  std::vector<TInputFile>& inputs;
  std::vector<std::unique_ptr<TOutputFile>>& outputs;
  const TPendingSettings& settings;  // run-wide values (times, sync methods, volume, limits)
  const TGenericOptions& generic;
  std::atomic<int>& previewFlags;
  bool join = false;
  int64_t totalDurationUs = -1;
  int64_t progressIntervalUs = 500000;
  bool customHook = false;
  int tasksAtOnce = 1;  // tasks running side by side: the codecs' thread counts follow
  // Frame hook libraries ("vhook"), called in this order for every decoded picture.
  std::span<const std::unique_ptr<TFrameHookLibrary>> hookLibraries;
};

class TTranscodeRun {
 public:
  TTranscodeRun(TRunEnvironment env, const TEngineCallbacks& callbacks);
  ~TTranscodeRun();

  // Stream tables, mapping, codecs, chapters, metadata and headers (run_setup.cpp).
  void BeginRun();
  // The picture stage and an encode stage for every encoded audio and video stream.
  void StartStages(const TRunControl& control);
  // The packet loop; false when a stop ended it (transcode_loop.cpp).
  bool Loop(TRunControl& control);
  // Decoders and encoders drained, trailers written, final progress report.
  // After a stop only what the encoders already hold is still written.
  void Finish();
  // Ends the stages and closes every codec under the codec lock; safe after a
  // failure and twice.
  void CloseCodecs();
  // Time stamps of the inputs found damaged and repaired; after the run.
  int64_t DamagedTimestamps() const { return damagedTimestamps_; }

 private:
  // run_setup.cpp
  void BuildInputTable();
  void TakeTitleSpan(const TInputFile& input, TInputFileState& state) const;
  void MapStreams();
  void SetUpStreamCopy(TOutputStream& ost, const TInputStream& ist);
  void SetUpEncoding(TOutputStream& ost, TInputStream& ist, int index);
  void OpenEncoder(TOutputStream& ost);
  void OpenDecoders();
  // An output coded at each source picture's quantiser ("sameq") reads input stream `streamIndex`.
  bool FeedsSourceQuality(int streamIndex) const;
  void SetUpTwoPass(TOutputStream& ost, int index);
  void CopyMetadataMaps();
  void CopyChapters();
  void WriteHeaders();
  void LogStreamMapping();
  void SetUpSubtitleBurning();

  // transcode_loop.cpp
  // What the loop does after a step: read on, wait for an input that has no
  // packet yet, or end.
  enum class NextStep { Read, Wait, End };
  struct TNextInput {
    NextStep step;
    int file = -1;  // Read: the input to read from
  };
  TNextInput ChooseInput();
  NextStep ReadPacket(int fileIndex);
  bool FrameLimitReached(const TOutputStream& ost) const;
  void SwitchJoinInput(int next);
  void FixTimestamps(TInputStream& ist, AVPacket& packet);
  NextStep EndOfInput(int fileIndex);
  bool PlayAgain(int fileIndex);
  // False when the packet could not be decoded (and "xerror" is off).
  bool OutputPacket(int streamIndex, AVPacket* packet);
  // Sends the packet (null: the end) to the stream's decoder and gives each
  // frame it returns to `take` with its time (µs, also kept as the stream's);
  // 0 once the decoder wants more or is drained, else its error.
  int DecodeFrames(TInputStream& ist, AVPacket* packet, const std::function<void(AVFrame& frame, int64_t ptsUs)>& take);
  int DecodeVideo(int streamIndex, AVPacket* packet);
  // Lets go of the pictures held for their subtitles: to the picture stage.
  void ReleaseDelayed(int streamIndex, bool all);
  int DecodeAudio(int streamIndex, AVPacket* packet);
  void DecodeSubtitle(int streamIndex, AVPacket* packet);
  void CopyPacket(TOutputStream& ost, const TInputStream& ist, const AVPacket& packet);
  void FlushInputs();
  // Where the file's picture ends on its clock (µs); its sound's without one.
  static int64_t PictureEndUs(const TOutputFile& file);
  int64_t StartUs() const { return env_.settings.startTimeUs; }
  int64_t EndUs() const;

  // video_out.cpp: the picture stage's thread, but for preview offers (encode
  // stages). `preprocessor` is the stage's own (StartStages).
  // One item of the run's thread (null: the end of the run's pictures).
  void WorkOnPicture(TPicturePreprocessor& preprocessor, TPictureItem* item);
  // Pictures with their time (µs) in pts: the deinterlacer, then PictureOut.
  void ProcessPicture(TPicturePreprocessor& preprocessor, int streamIndex, AVFrame& picture);
  // Subtitle burning and hooks, then the video outputs.
  void PictureOut(TPicturePreprocessor& preprocessor, int streamIndex, AVFrame& picture);
  void VideoOut(TOutputStream& ost, AVFrame* picture);
  // Every picture the filter graph has ready goes to the encoder.
  void EncodeFiltered(TOutputStream& ost);
  void EncodeVideo(TOutputStream& ost, AVFrame* picture, int64_t srcUs);
  // Output frames from the sync position to the end of the stream's title
  // (or the recording time); INT64_MAX when neither is known.
  int64_t FramesLeft(const TOutputStream& ost) const;
  // Encode stage thread: keeps a picture just sent to the encoder for the
  // preview; offers the newest kept one that the encoder has coded (it runs
  // some pictures behind), with its time.
  void HoldForPreview(TOutputStream& ost, const AVFrame& picture);
  void OfferCodedPicture(TOutputStream& ost, int64_t codedUs);
  void OfferPreview(const AVFrame& picture, int64_t ptsUs);
  // The filter graph drained into the encode stage, then the stage's end.
  void FlushVideo(TOutputStream& ost);

  // audio_out.cpp
  void AudioOut(TOutputStream& ost, const AVFrame& samples, int64_t ptsUs);
  void EncodeAudioFrames(TOutputStream& ost, bool flushing);
  void FlushAudio(TOutputStream& ost);
  // Silence from where the sound ends to where the file's picture ends.
  void PadSoundToPicture(TOutputStream& ost);

  // subtitle_out.cpp
  void SubtitleOut(TOutputStream& ost, const AVSubtitle& subtitle, int64_t ptsUs);
  // `subtitle` (its pts in µs of the output) encoded and written through `packet`.
  void EncodeSubtitle(TOutputStream& ost, const AVSubtitle& subtitle, AVPacket& packet);

  // caption_out.cpp: DVD subpictures read as text.
  // The subtitle stream each output reads its captions from (BeginRun).
  void SetUpCaptionReading();
  // A caption stage for every subtitle stream read (StartStages).
  void StartCaptionStages(const TRunControl& control);
  // Caption stage thread: the caption to the text streams and SubRip files of the outputs that read it.
  void CaptionOut(int streamIndex, const TTimedCaption& caption, AVPacket& packet);
  // The last captions given, the SubRip files closed (Finish, before the trailers).
  void FinishCaptions();
  void AbortCaptions();

  // packet_writer.cpp
  // Encode stage thread: the frame (null: the end) to the encoder, then every
  // packet it has ready written.
  void Encode(TOutputStream& ost, AVFrame* frame, AVPacket& packet);
  // Answers the time (µs) of the last video frame coded, or AV_NOPTS_VALUE.
  int64_t DrainEncoder(TOutputStream& ost, AVPacket& packet);
  void WritePacket(TOutputStream& ost, AVPacket& packet);
  void WriteFiltered(TOutputStream& ost, AVPacket& packet);
  // Run thread: the first output file's size so far.
  int64_t OutputSize();

  // progress_report.cpp
  // False when there is nothing to tell yet (no picture written).
  bool ReportProgress(int fileIndex, bool final);

  TRunEnvironment env_;
  const TEngineCallbacks& callbacks_;
  std::vector<TInputStream> inputStreams_;
  std::vector<TInputFileState> inputFiles_;
  std::vector<TOutputStream*> outputStreams_;  // all output streams, file order then stream order
  int joinInput_ = 0;
  const TRunControl* control_ = nullptr;  // the stages see its stop request

  // Kept buffers and converters.
  PacketPtr packet_ = NewPacket();
  PacketPtr encoded_ = NewPacket();  // copied and subtitle packets (run thread)
  FramePtr decoded_ = NewFrame();
  // The encode stages': previews under previewMutex_, statistics under muxMutex_.
  TBgrConverter previewConverter_;
  TBitmap previewBitmap_;
  TVideoStatsFile videoStats_;

  // Counters and clocks.
  std::atomic<int> decodedPictures_ = 0;  // the picture stage counts, previews read
  std::atomic<int64_t> videoBytes_ = 0, audioBytes_ = 0;
  int64_t extraBytes_ = 0;
  // Frame-rate sync (the picture stage) for progress (the run's thread).
  std::atomic<int> duplicated_ = 0, dropped_ = 0;
  // Time stamps forgotten as damaged (the run's thread) and pictures whose
  // gap the sync did not fill past the title's end (the picture stage).
  std::atomic<int64_t> damagedTimestamps_ = 0;
  std::atomic<bool> dupDropChanged_ = false;
  int64_t startWallUs_ = 0;
  int64_t lastReportUs_ = AV_NOPTS_VALUE;  // none yet
  std::mutex previewMutex_;  // the preview converter, its bitmap and timing (encode stages)
  int64_t lastPreviewUs_ = 0;
  bool previewOffered_ = false;

  // Per output file: the input stream its captions are read from (-1: none)
  // and its SubRip file (the caption stage's once the run has started).
  std::vector<int> captionSources_;
  std::vector<std::unique_ptr<TSubRipFile>> subRipFiles_;

  // The output files (muxers, their positions, the video statistics file);
  // taken around every write.
  std::mutex muxMutex_;
  // Last, so that its threads end before anything they use goes.
  TStageScheduler stages_;
};

}  // namespace kx
