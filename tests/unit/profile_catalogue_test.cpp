/*
 * Tests the format picker's row list, the profile name catalogue and the settings INI entries for
 * the current profile and each group's collapsed state. PickerRows is rebuilt from a per-group
 * collapsed predicate, and Toggle then expands or collapses a heading in place by its row index.
 * The row indices in the expectations therefore depend on which groups are open at each step.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "profiles/picker_rows.h"
#include "profiles/profile_catalogue.h"
#include "support/test_env.h"

namespace kx {
namespace {

// Folds headings and profiles into one vector of ints: group g becomes -1 - g, so group 0 is -1
// and never collides with profile code 0.
std::vector<int> Codes(const PickerRows& rows) {
  std::vector<int> codes;
  for (const auto& row : rows.Rows()) codes.push_back(row.info.IsGroup ? -1 - row.info.Code : row.info.Code);
  return codes;
}

// Group headings show as -1 - group, profile rows as their code.
TEST(PickerRows, GroupsExpandAndCollapseInPlace) {
  PickerRows rows;
  // A predicate answering true for every group collapses them all, so only the four headings
  // remain.
  rows.Rebuild([](int) { return true; });
  EXPECT_EQ(Codes(rows), (std::vector<int>{-1, -2, -3, -4}));
  EXPECT_EQ(rows.Rows()[1].text, "General Video formates");

  // Audio is opened first because opening video at row 1 would push the audio heading from row 2
  // to row 12.
  ASSERT_TRUE(rows.Toggle(2));  // audio group
  ASSERT_TRUE(rows.Toggle(1));  // video group
  EXPECT_EQ(Codes(rows), (std::vector<int>{-1, -2, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, -3, 200, 201,
                                           202, 203, 204, 205, 206, -4}));
  EXPECT_EQ(rows.Rows()[6].text, "AVI Video (*.avi)");
  EXPECT_TRUE(rows.Rows()[6].info.IsProfile);
  EXPECT_FALSE(rows.Rows()[1].info.Collapsed);

  // Collapsing video removes its ten rows, 100 to 109, and leaves the open audio group where it
  // was.
  ASSERT_TRUE(rows.Toggle(1));
  EXPECT_EQ(Codes(rows), (std::vector<int>{-1, -2, -3, 200, 201, 202, 203, 204, 205, 206, -4}));
  EXPECT_TRUE(rows.Rows()[1].info.Collapsed);
  // Row 3 now holds profile 200. Row 11 is one past the last row of this 11-row list.
  EXPECT_FALSE(rows.Toggle(3));  // a profile row is no group
  EXPECT_FALSE(rows.Toggle(11));

  // Today's players: a group of their own, after the others.
  ASSERT_TRUE(rows.Toggle(10));
  // Row 10 is the fourth heading, and its profiles 300 to 304 follow it at the end.
  EXPECT_EQ(Codes(rows), (std::vector<int>{-1, -2, -3, 200, 201, 202, 203, 204, 205, 206, -4, 300, 301, 302, 303, 304}));
  EXPECT_EQ(rows.Rows()[10].text, "Today's players");
}

TEST(PickerRows, RebuildTakesEachGroupState) {
  PickerRows rows;
  // Only group 0 opens here, and its three profiles, 0 to 2, sit between headings -1 and -2.
  rows.Rebuild([](int group) { return group != 0; });
  EXPECT_EQ(Codes(rows), (std::vector<int>{-1, 0, 1, 2, -2, -3, -4}));
  EXPECT_EQ(rows.Rows()[3].text, "ZUNE - Windows Media Video (*.wmv)");
  rows.Rebuild([](int) { return true; });
  EXPECT_EQ(rows.Count(), 4);
}

struct NameCase {
  const char* name;
  std::optional<int> row;
};

class RowOfNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RowOfNameTest, MatchesTrimmedWithoutCase) {
  PickerRows rows;
  // Every group is collapsed, yet the rows found (2, 9, 15) match the list with every group open:
  // heading 0, profiles 0–2, heading 1 at 4, profiles 100–109 at 5–14 and heading 2 at 15.
  rows.Rebuild([](int) { return false; });
  EXPECT_EQ(rows.RowOfName(GetParam().name), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Names, RowOfNameTest,
                         ::testing::Values(NameCase{"ZUNE - MPEG-4 AVC Video (*.mp4)", 2},
                                           NameCase{"  avi video (*.AVI) ", 9},
                                           NameCase{"General Audio formates", 15},
                                           NameCase{"AVI Video", std::nullopt}, NameCase{"", std::nullopt}));

// Codes past a group's last profile (3, 110, 305) and negative codes give an empty name.
TEST(ProfileCatalogue, NamesAndSections) {
  EXPECT_EQ(ProfileName(104), "AVI Video (*.avi)");
  EXPECT_EQ(ProfileName(206), "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(ProfileName(3), "");
  EXPECT_EQ(ProfileName(110), "");
  EXPECT_EQ(ProfileName(300), "MP4 H.264 \u2013 phone/tablet");
  EXPECT_EQ(ProfileName(304), "MKV copy");
  EXPECT_EQ(ProfileName(305), "");
  EXPECT_EQ(ProfileName(-100), "");
  EXPECT_EQ(FormatSection(0), "formatInfo0");
  EXPECT_EQ(FormatSection(103), "formatInfo103");
}

// With nothing stored the name shown is that of the profile in use.
TEST(ProfileCatalogue, CurrentProfileAndGroupStates) {
  // A fresh scratch directory means the INI does not exist yet. The reads then return code 1, its
  // catalogue name and group 2 collapsed.
  const std::string ini = test::ScratchDir("current_profile") + "/settings.ini";
  CurrentProfile current = ReadCurrentProfile(ini);
  EXPECT_EQ(current.code, 1);
  EXPECT_EQ(current.name, "ZUNE - MPEG-4 AVC Video (*.mp4)");
  EXPECT_TRUE(ReadGroupCollapsed(ini, 2));

  // A group's state is stored under lstformat keyed by group number, with "0" meaning expanded.
  StoreCurrentProfile(ini, "AVI Video (*.avi)", 104);
  StoreGroupCollapsed(ini, 2, false);
  EXPECT_EQ(ReadString(ini, "settings", "FormatName", ""), "AVI Video (*.avi)");
  EXPECT_EQ(ReadString(ini, "settings", "FormatCode", ""), "104");
  EXPECT_EQ(ReadString(ini, "lstformat", "2", ""), "0");
  EXPECT_FALSE(ReadGroupCollapsed(ini, 2));

  // The stored name is returned as it stands and is not looked up again from the stored code.
  WriteString(ini, "settings", "FormatName", "Some older name");
  current = ReadCurrentProfile(ini);
  EXPECT_EQ(current.name, "Some older name");
  EXPECT_EQ(current.code, 104);
}

}  // namespace
}  // namespace kx
