// How much of a title a trim asks for, the length an output is held against,
// and what the user is told of a damaged one.
#include "conversion/task_outcome.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// One trim case: the title's span, the trim start and length, and the length expected to be asked
// for.
struct AskedCase {
  const char* name;
  std::int64_t spanUs, trimStartUs, trimLengthUs, askedUs;
};

class AskedDurationTest : public ::testing::TestWithParam<AskedCase> {};

TEST_P(AskedDurationTest, CutsTheSpanByTheTrim) {
  const AskedCase& c = GetParam();
  EXPECT_EQ(AskedDurationUs(c.spanUs, c.trimStartUs, c.trimLengthUs), c.askedUs);
}

// A start of -1 means no trim, and a length of 0 means up to the end. The window is clipped at the
// span's end: 18 s plus 5 s of a 20 s span gives 2 s. A start at or past the end gives 0, and an
// unknown span stays -1.
INSTANTIATE_TEST_SUITE_P(
    Trims, AskedDurationTest,
    ::testing::Values(AskedCase{"whole", 20'000'000, -1, 0, 20'000'000},
                      AskedCase{"fromStart", 20'000'000, 0, 0, 20'000'000},
                      AskedCase{"window", 20'000'000, 5'000'000, 3'000'000, 3'000'000},
                      AskedCase{"toTheEnd", 20'000'000, 5'000'000, 0, 15'000'000},
                      AskedCase{"lengthPastTheEnd", 20'000'000, 18'000'000, 5'000'000, 2'000'000},
                      AskedCase{"startAtTheEnd", 20'000'000, 20'000'000, 5'000'000, 0},
                      AskedCase{"startPastTheEnd", 8'000'000, 999'000'000, 5'000'000, 0},
                      AskedCase{"spanUnknown", -1, 5'000'000, 3'000'000, -1}),
    [](const auto& info) { return info.param.name; });

TEST(DamageFacts, TellWhatCameOutAndWhatWasDamaged) {
  // Only the got length and the two kinds of damage vary; 12 s is always asked.
  const auto facts = [](std::int64_t gotUs, std::int64_t badSectors, std::int64_t damagedTimestamps) {
    return DamageFacts(TaskOutcome{"DVD Title 1", "/out/t.mp4", 12'000'000, gotUs, badSectors,
                                   TaskOutcome::Verdict::Damaged, {}, damagedTimestamps});
  };
  EXPECT_EQ(facts(6'000'000, 40, 0), "6.0 s of 12.0 s came out, 40 sectors of the disc could not be read");
  // When more came out than was asked, the text says so instead of "of".
  EXPECT_EQ(facts(10'996'000'000, 0, 0), "10996.0 s came out where 12.0 s were asked");
  // Repaired time stamps are told in place of unreadable sectors.
  EXPECT_EQ(facts(12'000'000, 0, 2), "12.0 s of 12.0 s came out, 2 damaged time stamps of the disc were repaired");
  // A got length of -1 means the output could not be read at all.
  EXPECT_EQ(facts(-1, 0, 0), "the file cannot be read");
}

}  // namespace
}  // namespace kx
