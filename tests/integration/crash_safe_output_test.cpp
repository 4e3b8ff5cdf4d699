// kestrix-cli killed (kill -9, as a crash or a power cut would) while it
// converts: nothing under a final name is empty or unplayable, the titles
// whose turn had not come have no file, and the next run finds and names
// what the dead one left.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/run_program.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CrashSafeOutput, KilledRunLeavesOnlyAPartFileThatTheNextRunNames) {
  const test::CliProgram cli("crash_safe_output");
  const std::string done = cli.Out() + "/DVD Title 1_(new).mp4";
  const std::string part = cli.Out() + "/DVD Title 2_(new).mp4.part";
  test::Hardship kill;
  // Killed once title 2's turn has come: its file exists for the whole of
  // its conversion, where waiting for a size could miss a title that ends
  // within one poll of the output's first flush.
  kill.interruptOnceExists = part;
  kill.interruptSignal = SIGKILL;
  const test::ProgramResult killed =
      cli.Run({"convert", test::DiscFolder("three_titles"), "--parallel", "1", "--out", cli.Out()}, kill);
  ASSERT_EQ(killed.exitCode, -1) << killed.output;

  // Title 1 ended before the kill and plays whole under its name; title 2
  // has only its ".part" file; title 3 never began: no file, not even an
  // empty one.
  EXPECT_EQ(cli.OutputFiles().size(), 2u);
  ASSERT_TRUE(fs::exists(part));
  EXPECT_FALSE(fs::exists(cli.Out() + "/DVD Title 2_(new).mp4"));
  const test::DecodedMedia whole = test::DecodeFile(done, 60);
  ASSERT_FALSE(whole.frames.empty()) << done << " does not play";
  EXPECT_GT(whole.frames.back().seconds, 19.5) << done << " is not whole";
  EXPECT_FALSE(fs::is_empty(cli.Temp())) << "the dead run's temporary folder";

  const std::vector<std::string> convertTitle3 = {"convert", test::DiscFolder("three_titles"), "--title", "3",
                                                  "--trim", "0+1", "--out", cli.Out()};
  const test::ProgramResult next = cli.Run(convertTitle3);
  ASSERT_EQ(next.exitCode, 0) << next.output;
  EXPECT_TRUE(Contains(next.output, "Left by a conversion that did not end: " + part +
                                        " (--remove-leftovers removes it)\n"))
      << next.output;
  EXPECT_TRUE(fs::exists(part)) << "named, not removed";
  EXPECT_TRUE(fs::is_empty(cli.Temp())) << "the dead run's folder goes, and so does the run's own";

  std::vector<std::string> removing = convertTitle3;
  removing.push_back("--remove-leftovers");
  const test::ProgramResult cleaned = cli.Run(removing);
  ASSERT_EQ(cleaned.exitCode, 0) << cleaned.output;
  EXPECT_TRUE(Contains(cleaned.output, "Removed " + part + "\n")) << cleaned.output;
  EXPECT_FALSE(fs::exists(part));
  for (const auto& [name, size] : cli.OutputFiles()) {
    EXPECT_FALSE(name.ends_with(".part")) << name;
    EXPECT_FALSE(test::DecodeFile(cli.Out() + "/" + name, 10).frames.empty()) << name << " does not play";
  }
}

}  // namespace
}  // namespace kx
