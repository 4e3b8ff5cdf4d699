// Finding forced captions in subpicture units: the forced-start command in
// any control sequence, units gathered over several packets, and units that
// lie about their own offsets.
#include "dvddec/forced_captions.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx::dvddec {
namespace {

using Bytes = std::vector<uint8_t>;

// A subpicture unit of a 4-byte picture and the given control sequences,
// each of which points to the next; the last points to itself.
Bytes Unit(const std::vector<Bytes>& sequences) {
  Bytes unit = {0, 0, 0, 8, 0x11, 0x22, 0x33, 0x44};
  for (size_t i = 0; i < sequences.size(); ++i) {
    const size_t at = unit.size();
    const size_t next = i + 1 < sequences.size() ? at + 4 + sequences[i].size() : at;
    unit.insert(unit.end(), {0, static_cast<uint8_t>(i * 50), static_cast<uint8_t>(next >> 8),
                             static_cast<uint8_t>(next & 0xFF)});
    unit.insert(unit.end(), sequences[i].begin(), sequences[i].end());
  }
  unit[0] = static_cast<uint8_t>(unit.size() >> 8);
  unit[1] = static_cast<uint8_t>(unit.size() & 0xFF);
  return unit;
}

const Bytes kShow = {0x01, 0x03, 0x01, 0x23, 0x04, 0xFF, 0xF0, 0x05, 0, 0, 0, 0x2C, 0xF0, 0x40, 0x06, 0, 4, 0, 6, 0xFF};
const Bytes kForcedShow = {0x00, 0x03, 0x01, 0x23, 0x04, 0xFF, 0xF0, 0x05, 0, 0, 0, 0x2C, 0xF0, 0x40, 0x06, 0, 4, 0, 6, 0xFF};
const Bytes kStop = {0x02, 0xFF};

struct UnitCase {
  const char* name;
  Bytes unit;
  bool forced;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class UnitTest : public testing::TestWithParam<UnitCase> {};

TEST_P(UnitTest, ForcedWhenASequenceStartsAForcedDisplay) {
  const UnitCase& c = GetParam();
  EXPECT_EQ(SubpictureUnitIsForced(c.unit.data(), c.unit.size()), c.forced);
}

Bytes Damaged(Bytes unit, size_t at, uint8_t value) {
  unit[at] = value;
  return unit;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitTest,
    testing::Values(UnitCase{"normal", Unit({kShow, kStop}), false},
                    UnitCase{"forced", Unit({kForcedShow, kStop}), true},
                    // A colour argument of 0x00 is no command.
                    UnitCase{"zero_argument", Unit({{0x01, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0xFF}, kStop}), false},
                    UnitCase{"forced_later", Unit({kShow, {0x00, 0xFF}}), true},
                    UnitCase{"offset_past_the_end", Damaged(Unit({kForcedShow}), 3, 0xF0), false},
                    UnitCase{"unknown_command", Unit({{0x01, 0x09, 0x00, 0xFF}}), false},
                    UnitCase{"cut_short", Bytes{0, 4, 0}, false},
                    UnitCase{"pointing_back", Damaged(Unit({kShow, kStop}), 35, 8), false}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

SubpicturePacket Packet(int stream, bool timed, const Bytes& unit, size_t from, size_t to) {
  return {stream, timed, unit.data() + from, static_cast<int>(to - from)};
}

TEST(ForcedCaptionFinder, GathersUnitsOverPacketsPerStream) {
  const Bytes forced = Unit({kForcedShow, kStop});
  const Bytes normal = Unit({kShow, kStop});
  ForcedCaptionFinder finder;
  // Stream 1's forced unit in two packets, stream 0's normal one between them.
  finder.Take(Packet(1, true, forced, 0, 10));
  finder.Take(Packet(0, true, normal, 0, normal.size()));
  EXPECT_EQ(finder.ForcedStreams(), 0u) << "not whole yet";
  finder.Take(Packet(1, false, forced, 10, forced.size()));
  EXPECT_EQ(finder.ForcedStreams(), 1u << 1);

  // A unit begun before a jump is never completed by what follows it, and
  // packets without a unit's start are not taken for one.
  ForcedCaptionFinder jumped;
  jumped.Take(Packet(3, true, forced, 0, 10));
  jumped.Jump();
  jumped.Take(Packet(3, false, forced, 10, forced.size()));
  jumped.Take(Packet(4, false, forced, 0, forced.size()));
  EXPECT_EQ(jumped.ForcedStreams(), 0u);
}

}  // namespace
}  // namespace kx::dvddec
