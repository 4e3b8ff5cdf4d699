// The trim range bar's markers: which marker a press takes, where it lands
// in seconds, that a drag never narrows the range below two seconds while a
// click may, and that the markers never cross.
#include <gtest/gtest.h>

#include "edit/trim_markers.h"

namespace kx {
namespace {

// A 838-pixel bar with 12-pixel marker pictures: MarkSpan 826.
constexpr int kSpan = 826;
constexpr int kMarker = 12;

TTrimMarkers Bar(std::int64_t titleSec, std::int64_t startSec, std::int64_t endSec) {
  TTrimMarkers markers;
  markers.SetGeometry(kSpan, kMarker, kMarker);
  markers.SetTitle(titleSec);
  markers.ShowRange(startSec, endSec);
  return markers;
}

// The pointer over a marker's middle.
int Over(int markX) { return markX + kMarker / 2; }

TEST(TrimMarkersTest, EverySecondReadsBackAndTheEndsAreReachable) {
  for (const std::int64_t title : {1, 30, 826, 5400}) {
    SCOPED_TRACE(title);
    TTrimMarkers markers = Bar(title, 0, title);
    EXPECT_EQ(markers.LeftMarkX(), 0);
    EXPECT_EQ(markers.RightMarkX(), kSpan);
    // Pressing a marker where it stands leaves its second as it was.
    for (std::int64_t second = 0; second < title; second += title / 30 + 1) {
      markers.ShowRange(second, title);
      ASSERT_EQ(markers.Press(Over(markers.LeftMarkX())), TrimMarker::Start);
      EXPECT_EQ(markers.RangeStartSec(), second);
      markers.Release();
    }
    // Beyond the bar's ends by up to half a marker still reaches the ends.
    markers.ShowRange(title / 2, title / 2);
    EXPECT_EQ(markers.Press(kSpan + kMarker - 1), TrimMarker::End);
    EXPECT_EQ(markers.RangeEndSec(), title);
    markers.Release();
    EXPECT_EQ(markers.Press(2), TrimMarker::Start);
    EXPECT_EQ(markers.RangeStartSec(), 0);
  }
  // A 90-minute title keeps ten-minute marks exact.
  TTrimMarkers film = Bar(5400, 600, 1200);
  EXPECT_EQ(film.RangeStartSec(), 600);
  EXPECT_EQ(film.RangeEndSec(), 1200);
}

TEST(TrimMarkersTest, PressesAndDrags) {
  struct Case {
    const char* what;
    std::int64_t start, end;   // the range before
    double pressSec;           // where the press lands, in seconds of the 30-second title
    std::vector<double> dragSec;
    TrimMarker moved;
    std::int64_t wantStart, wantEnd;
  };
  const Case cases[] = {
      {"a press left of the middle takes the start marker", 10, 20, 14, {}, TrimMarker::Start, 14, 20},
      {"a press right of it the end marker", 10, 20, 16, {}, TrimMarker::End, 10, 16},
      {"a press may narrow below two seconds", 10, 14, 13, {}, TrimMarker::End, 10, 13},
      {"a drag follows the mouse", 10, 20, 20, {25, 27}, TrimMarker::End, 10, 27},
      {"a dragged end stops two seconds after the start", 10, 20, 20, {15, 11, 2}, TrimMarker::End, 10, 12},
      {"a dragged start stops two seconds before the end", 10, 20, 10, {15, 19, 29}, TrimMarker::Start, 18, 20},
      {"a narrow range widens by a drag", 10, 11, 11, {20}, TrimMarker::End, 10, 20},
      {"but narrows no further", 10, 11, 11, {10.5, 3}, TrimMarker::End, 10, 11},
      {"a drag back from the stop follows again", 10, 20, 20, {5, 16}, TrimMarker::End, 10, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTrimMarkers markers = Bar(30, c.start, c.end);
    const auto x = [](double sec) { return Over(static_cast<int>(sec * kSpan / 30)); };
    EXPECT_EQ(markers.Press(x(c.pressSec)), c.moved);
    for (const double sec : c.dragSec) EXPECT_EQ(markers.Drag(x(sec)), c.moved);
    markers.Release();
    EXPECT_EQ(markers.RangeStartSec(), c.wantStart);
    EXPECT_EQ(markers.RangeEndSec(), c.wantEnd);
    EXPECT_LE(markers.LeftMarkX(), markers.RightMarkX());
    EXPECT_EQ(markers.Drag(x(1)), TrimMarker::None) << "a drag after the release";
  }
}

TEST(TrimMarkersTest, MarkersNeverCrossAndNothingMovesWithoutATitle) {
  TTrimMarkers markers = Bar(30, 10, 12);
  markers.Step(TrimMarker::Start, 5);
  EXPECT_EQ(markers.RangeStartSec(), 12);
  markers.Step(TrimMarker::End, -7);
  EXPECT_EQ(markers.RangeEndSec(), 12);
  markers.ShowRange(25, 40);  // typed beyond the title
  EXPECT_EQ(markers.RangeEndSec(), 30);
  EXPECT_EQ(markers.RightMarkX(), kSpan);
  markers.ShowRange(20, 10);  // crossed: the start gives way
  EXPECT_EQ(markers.RangeStartSec(), 10);

  TTrimMarkers none = Bar(0, 0, 0);
  EXPECT_FALSE(none.Known());
  EXPECT_EQ(none.Press(100), TrimMarker::None);
  EXPECT_EQ(none.Drag(200), TrimMarker::None);
  // The geometry may come before the title or after it.
  TTrimMarkers late;
  late.SetTitle(30);
  late.ShowRange(15, 30);
  late.SetGeometry(kSpan, kMarker, kMarker);
  EXPECT_EQ(late.LeftMarkX(), kSpan / 2);
}

}  // namespace
}  // namespace kx
