// Black bars found in a title and cropped: a 2.37:1 film stored inside a
// 16:9 PAL frame, with uneven bars on all four sides (as tests/fixtures/
// discs/letterbox.json draws them), found from sampled pictures and cut away
// before letterbox or pan and scan fit the picture into a phone's frame.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "app/settings_store.h"
#include "app/title_job.h"
#include "conversion/auto_crop.h"
#include "dvd/dvd_plug_in.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"
#include "profiles/zoom_fit.h"
#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/test_env.h"

namespace kx {
namespace {

constexpr BarMargins kDrawnBars{9, 71, 7, 73};

TlvFilesRecord FirstTitle(const std::string& drive) {
  EXPECT_TRUE(DVDPlugIn::LoadDVDLib(DVDPlugIn::ProgramLibAVFolder()));
  EXPECT_GE(DVDPlugIn::EnumTitles(drive), 1);
  TDVDTitleInfo info{};
  EXPECT_TRUE(DVDPlugIn::GetTitleInfo(0, info));
  return NewTitleJob(0, info);
}

TEST(AutoCrop, FindsEveryBarWithinTwoPixelsAndLeavesNoneOfIt) {
  for (const std::string& drive : {test::DiscImage("letterbox"), test::DiscFolder("letterbox")}) {
    SCOPED_TRACE(drive);
    const TitleBars found = FindTitleBars(FirstTitle(drive), drive);
    ASSERT_EQ(found.problem, "");
    const int drawn[] = {kDrawnBars.left, kDrawnBars.top, kDrawnBars.right, kDrawnBars.bottom};
    const int cut[] = {found.bars.left, found.bars.top, found.bars.right, found.bars.bottom};
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE(side);
      EXPECT_GE(cut[side], drawn[side]);  // no black row is left
      EXPECT_LE(cut[side], drawn[side] + 2);
      EXPECT_EQ(cut[side] % 2, 0);
    }
  }
}

TEST(AutoCrop, APictureWithoutBarsKeepsItsEdges) {
  const std::string drive = test::DiscFolder("three_titles");
  const TitleBars found = FindTitleBars(FirstTitle(drive), drive);
  ASSERT_EQ(found.problem, "");
  EXPECT_EQ(found.bars, BarMargins{});
}

// The bars of each decoded picture of a file, after its first second.
std::vector<BarMargins> OutputBars(const std::string& file) {
  std::vector<BarMargins> bars;
  const test::DecodedMedia media = test::DecodeFile(file, 60, test::kFirstAudioStream, [&](const AVFrame& picture) {
    if (auto found = PictureBars(picture.data[0], picture.linesize[0], picture.width, picture.height))
      bars.push_back(*found);
  });
  EXPECT_FALSE(media.frames.empty());
  return bars;
}

// The phone profile's fixed 320 x 240 frame, square pixels. Pan and scan
// fills it with the cropped picture; letterbox keeps the cropped picture's
// 2.37:1 shape whole between bars of its own.
TEST(AutoCrop, CroppedFilmFillsAFixedFrameByItsOwnShape) {
  const test::CliProgram cli("auto_crop_zoom");
  ASSERT_EQ(cli.Run({"profiles"}).exitCode, 0);
  const std::string section = FormatSection(kDefaultFormatCode);
  TDVDTitleInfo title{};
  title.Width = 720;
  title.Height = 576;
  title.AspectRatio = 3;
  const Shape cropped = PictureShape(title, 720 - 10 - 8, 576 - 72 - 74);
  const Pads pads = LetterboxPads(cropped, 320, 240, Shape{4, 3});
  ASSERT_GT(pads.top, 20);

  struct Case {
    const char* zoom;
    BarMargins bars;  // in the 320 x 240 output
  };
  for (const Case& c : {Case{"pan", {}}, Case{"lbox", {0, pads.top, 0, pads.bottom}}}) {
    SCOPED_TRACE(c.zoom);
    WriteString(cli.SettingsIni(), section, "paraZoom", c.zoom);
    const std::string out = cli.Out() + "_" + c.zoom;
    const test::ProgramResult result =
        cli.Run({"convert", test::DiscFolder("letterbox"), "--crop", "auto", "--trim", "1+4", "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("DVD Title 1: black bars cropped (left 10, top 72, right 8, bottom 74)"),
              std::string::npos)
        << result.output;
    const std::vector<BarMargins> bars = OutputBars(out + "/DVD Title 1_(new).mp4");
    ASSERT_GT(bars.size(), 50u);
    for (size_t i = 0; i < bars.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bars[i].left, c.bars.left);
      EXPECT_EQ(bars[i].right, c.bars.right);
      EXPECT_NEAR(bars[i].top, c.bars.top, 1);
      EXPECT_NEAR(bars[i].bottom, c.bars.bottom, 1);
      if (HasFailure()) break;
    }
  }
}

TEST(AutoCrop, GivenMarginsMustLeaveAPicture) {
  const test::CliProgram cli("auto_crop_margins");
  struct Case {
    const char* crop;
    const char* said;
  };
  for (const Case& c : {Case{"8:72:8", "--crop wants auto or L:T:R:B: 8:72:8"},
                        Case{"8:71:8:72", "--crop wants even margins of 0 or more: 8:71:8:72"},
                        Case{"360:0:360:0", "--crop leaves nothing of the 720 x 576 picture of DVD Title 1"}}) {
    SCOPED_TRACE(c.crop);
    const test::ProgramResult result =
        cli.Run({"convert", test::DiscFolder("letterbox"), "--crop", c.crop, "--out", cli.Out()});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
  }
}

}  // namespace
}  // namespace kx
