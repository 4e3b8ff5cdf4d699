// DVD subpictures read as text: the captions of the fixture disc
// "text_captions" (known sentences drawn by the disc maker in a normal
// caption size) come out as a switchable text track of an MP4 file and as
// a SubRip file, with their words and their times; "Default" keeps forced
// captions burnt in; a stream without a model of its language is read with
// the English one.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/av_log_capture.h"
#include "support/stream_languages.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

struct Caption {
  double start, end;  // seconds of the output
  std::string text;
};

// The English track of text_captions.json.
const std::vector<Caption> kEnglishCaptions = {
    {0.52, 2.2, "The quick brown fox jumps over the lazy dog."},
    {2.6, 4.48, "Meet me at the harbour at seven o'clock."},
    {5, 7.2, "Pack my box with five dozen\nliquor jugs before noon."},
    {7.6, 9.04, "Where did you leave the keys, Martha?"},
    {9.6, 11.4, "We sailed north for twelve days."},
};
constexpr double kFrameSeconds = 0.04;  // PAL

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// How many of the expected caption's words the read one has (each word counted once).
int WordsFound(const std::string& expected, const std::string& read) {
  std::map<std::string, int> have;
  for (const std::string& word : Words(read)) ++have[word];
  int found = 0;
  for (const std::string& word : Words(expected))
    if (have[word] > 0) {
      --have[word];
      ++found;
    }
  return found;
}

// The text samples of the first subtitle stream: 16-bit length, then UTF-8.
std::vector<Caption> TextTrack(const std::string& path) {
  std::vector<Caption> captions;
  const BestStream text = OpenBestStream(path, AVMEDIA_TYPE_SUBTITLE);
  if (text.index < 0) return captions;
  AVFormatContext* raw = text.input.get();
  const int index = text.index;
  const AVRational timeBase = raw->streams[index]->time_base;
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == index && packet->size >= 2) {
      const int length = std::min((packet->data[0] << 8) | packet->data[1], packet->size - 2);
      // Empty samples fill the gaps between captions.
      if (length > 0)
        captions.push_back({packet->pts * av_q2d(timeBase), (packet->pts + packet->duration) * av_q2d(timeBase),
                            std::string(reinterpret_cast<const char*>(packet->data + 2), length)});
    }
    av_packet_unref(packet.get());
  }
  return captions;
}

double SubRipSeconds(const std::string& time) {
  int h = 0, m = 0, s = 0, ms = 0;
  std::sscanf(time.c_str(), "%d:%d:%d,%d", &h, &m, &s, &ms);
  return h * 3600 + m * 60 + s + ms / 1000.0;
}

std::vector<Caption> SubRipFile(const std::string& path) {
  std::vector<Caption> captions;
  std::ifstream in(path);
  std::string number, times, line;
  while (std::getline(in, number) && std::getline(in, times)) {
    Caption caption{SubRipSeconds(times.substr(0, 12)), SubRipSeconds(times.substr(17, 12)), {}};
    while (std::getline(in, line) && !line.empty()) caption.text += (caption.text.empty() ? "" : "\n") + line;
    captions.push_back(caption);
  }
  return captions;
}

class TextSubtitleTest : public testing::Test {
 protected:
  void SetUp() override { LoadPlugIn(); }

  TitleJob Job(int subtitleId, const std::string& language) const {
    TitleJob job;
    job.disc = "text_captions";
    job.param = Param(0, 0, 99, 0x80, subtitleId);
    job.outputOptions = {{"vcodec", "libx264"}, {"acodec", "aac"}, {"scodec", "mov_text"}, {"slang", language}};
    return job;
  }
};

// Every caption's words and times, in the text track and in the SubRip file
// alike; the picture carries none of them.
TEST_F(TextSubtitleTest, Mp4GetsATextTrackAndASubRipFile) {
  const std::string dir = ScratchDir("text_subtitles_mp4");
  const std::string output = dir + "/out.mp4", subRip = dir + "/out.srt";
  TitleJob job = Job(0x20, "eng");
  job.outputOptions.push_back({"srtfile", subRip});
  ASSERT_TRUE(Convert(job, output));
  // Written under its ".part" name like the output, and named with it.
  EXPECT_FALSE(fs::exists(subRip + ".part"));

  const ProbedFile probed = Probe(output);
  ASSERT_EQ(probed.subtitle.size(), 1u);
  EXPECT_EQ(probed.subtitle[0].codec, "mov_text");
  EXPECT_EQ(StreamLanguage(output, AVMEDIA_TYPE_SUBTITLE), "eng");
  for (const PictureRun& picture : DrawnPictures(output)) EXPECT_FALSE(picture.drawn) << "at " << picture.seconds << " s";

  for (const auto& [what, captions] : {std::pair{"text track", TextTrack(output)}, {"SubRip file", SubRipFile(subRip)}}) {
    SCOPED_TRACE(what);
    ASSERT_EQ(captions.size(), kEnglishCaptions.size());
    int words = 0, found = 0;
    for (size_t i = 0; i < captions.size(); ++i) {
      SCOPED_TRACE(kEnglishCaptions[i].text);
      EXPECT_NEAR(captions[i].start, kEnglishCaptions[i].start, kFrameSeconds);
      EXPECT_NEAR(captions[i].end, kEnglishCaptions[i].end, kFrameSeconds);
      words += static_cast<int>(Words(kEnglishCaptions[i].text).size());
      found += WordsFound(kEnglishCaptions[i].text, captions[i].text);
      std::string shown = captions[i].text;
      std::replace(shown.begin(), shown.end(), '\n', '|');
      std::printf("  %-12s %6.3f --> %6.3f  %s\n", what, captions[i].start, captions[i].end, shown.c_str());
    }
    std::printf("%s: %d of %d words read (%.1f %%)\n", what, found, words, 100.0 * found / words);
    EXPECT_GE(found * 100, words * 95);
  }
}

// A stream whose language has no model installed (French here) is read
// with the English one, and says so; the track keeps the stream's language.
TEST_F(TextSubtitleTest, LanguageWithoutAModelIsReadWithEnglish) {
  const std::string output = ScratchDir("text_subtitles_french") + "/out.mp4";
  AvLogCapture log;
  ASSERT_TRUE(Convert(Job(0x21, "fre"), output));
  EXPECT_TRUE(log.Contains("No text recognition model for the subtitle language \"fre\" (fra): English is used"));
  EXPECT_EQ(StreamLanguage(output, AVMEDIA_TYPE_SUBTITLE), "fre");
  const std::vector<Caption> captions = TextTrack(output);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_GE(WordsFound("Le chat dort sur la table.", captions[0].text), 5) << captions[0].text;
}

// "Default" shows the forced captions only, burnt in as a player shows
// them: no text track, and no SubRip file is left behind.
TEST_F(TextSubtitleTest, ForcedCaptionsOfDefaultStayBurntIn) {
  const std::string dir = ScratchDir("text_subtitles_forced");
  const std::string output = dir + "/out.mp4", subRip = dir + "/out.srt";
  TitleJob job = Job(0, "eng");
  job.disc = "forced_captions";
  job.outputOptions.push_back({"t", "6"});
  job.outputOptions.push_back({"srtfile", subRip});
  ASSERT_TRUE(Convert(job, output));
  EXPECT_TRUE(Probe(output).subtitle.empty());
  EXPECT_FALSE(fs::exists(subRip));
  bool burnt = false;
  for (const PictureRun& picture : DrawnPictures(output)) burnt = burnt || (picture.drawn && picture.seconds > 3.6 && picture.seconds < 4.9);
  EXPECT_TRUE(burnt);
}

// A container that carries DVD subtitles keeps them as they are (copied),
// and the SubRip file is written beside it all the same.
TEST_F(TextSubtitleTest, CopiedSubpicturesAreReadToo) {
  const std::string dir = ScratchDir("text_subtitles_mkv");
  const std::string output = dir + "/out.mkv", subRip = dir + "/out.srt";
  TitleJob job;
  job.disc = "text_captions";
  job.param = Param(0, 0, 99, 0x80, 0x20);
  job.outputOptions = {{"vcodec", "mpeg4"}, {"acodec", "ac3"}, {"scodec", "copy"}, {"slang", "eng"}, {"srtfile", subRip}};
  ASSERT_TRUE(Convert(job, output));
  const ProbedFile probed = Probe(output);
  ASSERT_EQ(probed.subtitle.size(), 1u);
  EXPECT_EQ(probed.subtitle[0].codec, "dvd_subtitle");
  const std::vector<Caption> captions = SubRipFile(subRip);
  ASSERT_EQ(captions.size(), kEnglishCaptions.size());
  EXPECT_NEAR(captions[2].start, kEnglishCaptions[2].start, kFrameSeconds);
}

}  // namespace
}  // namespace kx::test
