#pragma once
// The tables of a conversion: output files with their streams (made by
// CreateOutput, kept until Release) and the input streams of a run (made by
// the run's set-up). Worker thread during a run, set-up thread otherwise.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/setup/chapter_list.h"
#include "engine/setup/part_file.h"
#include "engine/support/av_dictionary.h"
#include "engine/support/av_holders.h"
#include "engine/options/pending_settings.h"
#include "engine/stages/coding_errors.h"
#include "engine/stages/timestamp_check.h"

namespace kx {

class TAudioOut;
class TDeinterlacer;
class TVideoOut;
class TSubtitleBurner;
class TTextSubtitleStage;

struct TInputStream {
  TInputStream();
  TInputStream(TInputStream&&) noexcept;
  ~TInputStream();
  int fileIndex = 0;
  AVStream* stream = nullptr;
  bool unassigned = true;
  bool decodingNeeded = false;
  CodecContextPtr decoder;
  int64_t nextDtsUs = AV_NOPTS_VALUE;  // expected decoding time of the next packet
  int64_t lastDtsUs = AV_NOPTS_VALUE;
  int64_t ptsUs = 0;                   // presentation time reached (input time line)
  int64_t nextPtsUs = AV_NOPTS_VALUE;  // expected time of the next decoded frame
  bool pastRecordingTime = false;
  bool finished = false;
  int64_t wallStartUs = 0;  // rate emulation
  // Subtitle stream: its pictures burnt into the video of an output that cannot carry them.
  std::unique_ptr<TSubtitleBurner> burner;
  // Video stream: the input stream whose burner draws on its pictures, or -1.
  int burnSource = -1;
  // Subtitle stream: its captions are read as text (for a text subtitle
  // stream or a SubRip file of an output), by `captions` once the run starts.
  bool readsCaptions = false;
  std::unique_ptr<TTextSubtitleStage> captions;
  // Video stream: deinterlaces its pictures before they are used; null when off.
  std::unique_ptr<TDeinterlacer> deinterlacer;
  // Pictures held back until the subtitles of their time have been read
  // (subpictures are multiplexed later than the pictures they belong to).
  std::deque<FramePtr> delayed;
};

struct TInputFileState {
  int64_t readClockUs = INT64_MIN;  // latest decoding time of a sound or subtitle packet read
  int firstStream = 0;
  int streamCount = 0;
  bool endOfFile = false;
  bool noPacketNow = false;
  bool readThisPass = false;  // a looped input that gives no packet is not played again
  // A DVD title's span on its own clock; its packets' time stamps are held against it.
  TTitleSpan titleSpan;
  // Where the title ends on the run's time line (µs), for the frame-rate sync
  // of the picture stage; INT64_MAX when unknown or played more than once.
  int64_t titleEndUs = INT64_MAX;
};

struct TOutputStream {
  TOutputStream();
  ~TOutputStream();
  int fileIndex = 0;
  AVStream* stream = nullptr;
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  bool streamCopy = false;
  const AVCodec* codec = nullptr;  // encoder; null: by the codec id
  CodecContextPtr encoder;         // configured by CreateOutput, opened by the run
  DictionaryPtr encoderOptions;    // codec options the encoder context did not take yet
  std::vector<TBitstreamFilter> filterChain;  // names and arguments, made into filters by the run
  std::vector<BitstreamFilterPtr> bitstreamFilters;

  // Run state.
  int source = -1;  // index into the run's input streams
  int sync = -1;
  bool encodingNeeded = false;
  bool active = true;
  // Packets (copy) or frames given to the encoder: counted where they are
  // given (the picture stage for video), read by the run's thread for input
  // choice and progress.
  std::atomic<int64_t> framesWritten = 0;
  // Written where the stream's packets are written (its encode stage), read by
  // the run's thread for input choice and progress.
  std::atomic<int64_t> endPtsUs{AV_NOPTS_VALUE};  // latest end (pts + duration) of a packet written
  std::atomic<float> lastQuality{-1.0f};
  std::array<int, 32> qpHistogram{};  // progress reports per rounded quantiser ("qphist")
  TCodingErrors codingErrors;         // video with "psnr"
  bool waitingForKeyFrame = true;  // stream copy starts at a key frame
  // A text subtitle stream fed with the captions read from the source's
  // subpictures (the caption stage), not with what its decoder gives.
  bool captionText = false;
  std::unique_ptr<TVideoOut> video;
  std::unique_ptr<TAudioOut> audio;
  std::FILE* passLog = nullptr;
  std::string passStatsWritten;  // pass 1: the last statistics text written to passLog
  std::string passStats;  // pass 2: the log file's text, the encoder's stats_in

  // Video set-up values that the run needs.
  int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
  std::string filterText;
  bool sourceQuality = false;  // "sameq": each picture is coded at its source picture's quantiser
  double displayAspect = 0;  // how the encoded frames are to be shown, width ÷ height; 0: not known
};

struct TOutputFile {
  struct Closer {
    void operator()(AVFormatContext* ctx) const;
  };
  std::unique_ptr<AVFormatContext, Closer> ctx;
  std::string name;  // the library name; a file's final name once its turn came
  // A file of the local file system is written under its ".part" name,
  // created when the run starts; `nameFor` gives the names to choose from,
  // `stoppedNameFor` those of a file whose run was stopped.
  TOutputNamer nameFor;
  TStoppedNamer stoppedNameFor;
  TPartFile part;
  DictionaryPtr formatOptions;  // container options for the header
  bool headerWritten = false;
  bool trailerWritten = false;
  bool complete = false;  // the trailer is written and flushed: the file plays to its end
  bool burnSubtitles = false;  // the container cannot carry the input's bitmap subtitles
  // The DVD subpictures read as text: the recogniser's model ("eng"; empty:
  // none are read) and the SubRip file beside the output they also go to
  // (empty: none). Beside a file written under ".part" it takes the output's
  // name with ".srt" (CompanionName), is reserved with it and written under
  // its own ".part" name; it is renamed with the output once complete (the
  // run has written and closed it) and not empty, else removed.
  std::string captionModel;
  std::string subRipPath;
  TPartFile subRipPart;
  bool subRipComplete = false;
  std::vector<std::unique_ptr<TOutputStream>> streams;
  THeldChapters heldChapters;  // written with the trailer, ending with the picture
};

}  // namespace kx
