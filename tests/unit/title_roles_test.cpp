// Main feature and decoys, judged from program chains drawn by hand: each
// case is a disc of a few titles whose cells are sector runs.
#include "dvddec/title_roles.h"

#include <gtest/gtest.h>

namespace kx::dvddec {
namespace {

// A title of set `titleSet` that plays the cells starting at the given
// sectors, one chapter each, 100 sectors and 10 s per cell, claiming
// `seconds` (the cells' sum when 0).
DiscTitle Title(std::vector<uint32_t> firstSectors, double seconds = 0, int titleSet = 1) {
  TitleLayout layout;
  layout.titleSet = titleSet;
  for (uint32_t first : firstSectors) layout.chapters.push_back({Cell{first, 100, 10 * kTicksPerSecond}});
  layout.info.Duration = seconds > 0 ? seconds : 10.0 * firstSectors.size();
  return {layout, {}};
}

struct RoleCase {
  const char* name;
  std::vector<DiscTitle> titles;
  std::vector<TitleVerdict> verdicts;
};

constexpr int kMain = DVD_TITLE_MAIN_FEATURE, kDecoy = DVD_TITLE_DECOY, kNone = DVD_TITLE_ORDINARY;

TEST(JudgeTitles, FindsTheFilmAmongDecoys) {
  const DiscTitle invalid{std::nullopt, "title set 2 cannot be read"};
  const RoleCase cases[] = {
      {"the longest title is the main feature, the others are plain",
       {Title({0, 100}), Title({200, 300, 400}), Title({500})},
       {{kNone, ""}, {kMain, ""}, {kNone, ""}}},
      {"scrambled copies name the title they scramble",
       {Title({200, 0, 100}), Title({0, 100, 200}), Title({100, 200, 0})},
       {{kDecoy, "plays cells of title 2 out of order"}, {kMain, ""}, {kDecoy, "plays cells of title 2 out of order"}}},
      // A chain that loops back to a cell played before, or one cell over and over.
      {"repeated cells",
       {Title({0, 100, 0}), Title({0, 100, 200}), Title({100, 100, 100, 100, 100})},
       {{kDecoy, "repeats its cells"}, {kMain, ""}, {kDecoy, "repeats its cells"}}},
      // 2:10:00 over 300 sectors (0.6 MB), and over 12 MB: no DVD video runs that thin.
      {"impossible lengths",
       {Title({0, 100, 200}, 7800), Title({300, 400}), Title(std::vector<uint32_t>(1, 600), 7800)},
       {{kDecoy, "claims 2:10:00 over 0.6 MB"}, {kMain, ""}, {kDecoy, "claims 2:10:00 over 0.2 MB"}}},
      // An out-of-order title nothing else plays in order may be a branching
      // cut: unlike the film, it is no decoy, just no main feature.
      {"out of order without a source stays ordinary",
       {Title({300, 200}), Title({0})},
       {{kNone, ""}, {kMain, ""}}},
      // Equal sectors in another title set are other cells.
      {"cells of another title set are other cells",
       {Title({0, 100}), Title({100, 0}, 0, 2)},
       {{kMain, ""}, {kNone, ""}}},
      {"an invalid title is left out, the first of equal lengths wins",
       {invalid, Title({0}), Title({100})},
       {{kNone, ""}, {kMain, ""}, {kNone, ""}}},
      {"a disc of decoys only has no main feature",
       {Title({0, 0}), Title({100}, 36000)},
       {{kDecoy, "repeats its cells"}, {kDecoy, "claims 10:00:00 over 0.2 MB"}}},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TitleVerdict> got = JudgeTitles(c.titles);
    ASSERT_EQ(got.size(), c.verdicts.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(got[i].role, c.verdicts[i].role);
      EXPECT_EQ(got[i].reason, c.verdicts[i].reason);
    }
  }
}

TEST(JudgeTitles, TakesNoCopyCutShortForADecoy) {
  DiscTitle cut = Title({0}, 7800);
  cut.layout->cutShort = true;
  EXPECT_EQ(JudgeTitles({cut})[0].role, DVD_TITLE_MAIN_FEATURE);
}

TEST(JudgeTitles, TellsLargeClaimsInWholeMegabytes) {
  // 6000 sectors of 2048 bytes: 12.3 MB, over 2:10:00 about 12.6 kbit/s.
  DiscTitle title = Title({0}, 7800);
  title.layout->chapters[0][0].count = 6000;
  EXPECT_EQ(JudgeTitles({title})[0].reason, "claims 2:10:00 over 12 MB");
}

}  // namespace
}  // namespace kx::dvddec
