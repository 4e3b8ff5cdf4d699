// How much of a title a trim asks for, the length an output is held against.
#include "conversion/task_outcome.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct AskedCase {
  const char* name;
  std::int64_t spanUs, trimStartUs, trimLengthUs, askedUs;
};

class AskedDurationTest : public ::testing::TestWithParam<AskedCase> {};

TEST_P(AskedDurationTest, CutsTheSpanByTheTrim) {
  const AskedCase& c = GetParam();
  EXPECT_EQ(AskedDurationUs(c.spanUs, c.trimStartUs, c.trimLengthUs), c.askedUs);
}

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

}  // namespace
}  // namespace kx
