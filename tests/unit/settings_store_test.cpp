/*
 * Tests the INI settings reader and writer. Reads match section and key names whatever their case,
 * ignore blanks and comments, treat malformed numbers as missing, and fall back to the given
 * default. Writes change only the target line, or add it at the end of its section, and keep other
 * lines' bytes and the file's permissions. A failed or refused write leaves the old text and no
 * stray file. Links are written through, FIFOs are refused, and concurrent processes lose no key.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" and lone "\r" exactly as given, so line-end cases reach the store
// unchanged.
void PutFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Binary mode returns the bytes as written, so expected texts can compare line ends exactly.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, which ExpectOnlyOldFile relies on when it counts that
    // folder's entries.
    dir_ = test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ini_ = dir_ + "/settings.ini";
  }
  std::string dir_;
  std::string ini_;
};

// One read from a given file text.
enum class Kind { String, Integer, Bool };
struct ReadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  Kind kind;
  const char* defaultValue;  // as text: "7", "1"/"0" for Booleans
  const char* expected;
};

class SettingsReadTest : public SettingsStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsValueOrDefault) {
  const ReadCase& c = GetParam();
  PutFile(ini_, c.text);
  // The kind picks the reader; texts are turned into the reader's type, so "7" becomes 7 and "1"
  // becomes true.
  switch (c.kind) {
    case Kind::String:
      EXPECT_EQ(ReadString(ini_, c.section, c.key, c.defaultValue), c.expected);
      break;
    case Kind::Integer:
      EXPECT_EQ(ReadInteger(ini_, c.section, c.key, std::stoi(c.defaultValue)), std::stoi(c.expected));
      break;
    case Kind::Bool:
      // A Boolean default or expectation is true only when written as "1".
      EXPECT_EQ(ReadBool(ini_, c.section, c.key, std::string(c.defaultValue) == "1"),
                std::string(c.expected) == "1");
      break;
  }
}

// Section and key names match whatever their case, and blanks around names and values are dropped.
// The value is everything after the first '='. The first of two equal keys wins, and a later
// section with the same name, such as [S] after [s], is searched too. Integers take an optional
// sign and must be entirely decimal digits that fit an int. A Boolean is true for any nonzero
// integer, and a word keeps the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    ::testing::Values(
        // The key pairs that different parts of the program spell differently.
        ReadCase{"snapOutPutDir", "[settings]\nsnapOutPutDir=/snaps\n", "settings", "SnapOutPutDir",
                 Kind::String, "", "/snaps"},
        ReadCase{"priority", "[settings]\npriority=3\n", "settings", "Priority", Kind::Integer, "1", "3"},
        ReadCase{"paraZoom", "[formatInfo1]\nparaZoom=crop\n", "formatInfo1", "parazoom", Kind::String,
                 "lbox", "crop"},
        ReadCase{"sectionCase", "[SETTINGS]\nvolume=12\n", "settings", "volume", Kind::Integer, "0", "12"},
        ReadCase{"crlf", "[settings]\r\nFormatName=AVI\r\nFormatCode=7\r\n", "settings", "FormatName",
                 Kind::String, "", "AVI"},
        ReadCase{"blanksAroundEquals", "[ settings ]\n  jpgCmp =  55  \n", "settings", "jpgCmp",
                 Kind::Integer, "30", "55"},
        ReadCase{"valueWithEquals", "[s]\nk=a=b\n", "s", "k", Kind::String, "", "a=b"},
        ReadCase{"firstOfDuplicates", "[s]\nk=1\nk=2\n", "s", "k", Kind::Integer, "0", "1"},
        ReadCase{"secondSectionSameName", "[s]\na=1\n[t]\nk=9\n[S]\nk=2\n", "s", "k", Kind::Integer, "0",
                 "2"},
        // Missing and misplaced keys give the default.
        ReadCase{"missingKey", "[settings]\nother=1\n", "settings", "mute", Kind::Integer, "5", "5"},
        ReadCase{"missingSection", "[other]\nmute=1\n", "settings", "mute", Kind::Integer, "5", "5"},
        ReadCase{"keyBeforeAnySection", "mute=1\n[settings]\n", "settings", "mute", Kind::Integer, "5", "5"},
        ReadCase{"commentedOut", "[settings]\n;mute=1\n#mute=1\n", "settings", "mute", Kind::Integer, "5",
                 "5"},
        ReadCase{"emptyFile", "", "settings", "OutPutDir", Kind::String, "/home/x/tarnwell",
                 "/home/x/tarnwell"},
        ReadCase{"emptyString", "[settings]\nOutPutDir=\n", "settings", "OutPutDir", Kind::String, "dflt",
                 ""},
        // Integers are decimal; anything else is malformed and gives the default.
        ReadCase{"negative", "[s]\nk=-7\n", "s", "k", Kind::Integer, "0", "-7"},
        ReadCase{"plusSign", "[s]\nk=+5\n", "s", "k", Kind::Integer, "0", "5"},
        ReadCase{"trailingLetters", "[s]\nk=12abc\n", "s", "k", Kind::Integer, "4", "4"},
        ReadCase{"hex", "[s]\nk=0x10\n", "s", "k", Kind::Integer, "4", "4"},
        ReadCase{"emptyInteger", "[s]\nk=\n", "s", "k", Kind::Integer, "4", "4"},
        ReadCase{"tooLarge", "[s]\nk=99999999999\n", "s", "k", Kind::Integer, "4", "4"},
        ReadCase{"fraction", "[s]\nk=1.5\n", "s", "k", Kind::Integer, "4", "4"},
        // Booleans are integers: 0 is false, every other integer true.
        ReadCase{"boolOne", "[s]\nk=1\n", "s", "k", Kind::Bool, "0", "1"},
        ReadCase{"boolZero", "[s]\nk=0\n", "s", "k", Kind::Bool, "1", "0"},
        ReadCase{"boolTwo", "[s]\nk=2\n", "s", "k", Kind::Bool, "0", "1"},
        ReadCase{"boolMinusOne", "[s]\nk=-1\n", "s", "k", Kind::Bool, "0", "1"},
        ReadCase{"boolWordKeepsDefaultTrue", "[s]\nk=yes\n", "s", "k", Kind::Bool, "1", "1"},
        ReadCase{"boolWordKeepsDefaultFalse", "[s]\nk=true\n", "s", "k", Kind::Bool, "0", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, MissingOrUnreadableFileGivesDefaults) {
  // A folder cannot be read as a file, so it must give defaults just like a missing path.
  for (const std::string& path : {dir_ + "/absent.ini", dir_ /* a folder, not a file */}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadString(path, "settings", "OutPutDir", "dflt"), "dflt");
    EXPECT_EQ(ReadInteger(path, "settings", "volume", 17), 17);
    // In lstformat the keys are numbers, so "0" is a key name here, not a value.
    EXPECT_TRUE(ReadBool(path, "lstformat", "0", true));
  }
}

// One write into a given file text and the whole text expected after it.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file yet
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

class SettingsWriteTest : public SettingsStoreTest, public ::testing::WithParamInterface<WriteCase> {};

// After each write, the whole file must equal the expected text.
TEST_P(SettingsWriteTest, ChangesOnlyItsKey) {
  const WriteCase& c = GetParam();
  if (c.before) PutFile(ini_, c.before);
  WriteString(ini_, c.section, c.key, c.value);
  EXPECT_EQ(FileText(ini_), c.after);
  EXPECT_EQ(ReadString(ini_, c.section, c.key, "<none>"), c.value);
}

// The edited line takes the new spelling of its key. A new key goes after the section's last key
// line, before any blank line, and a missing section is added at the end, after a line break if
// the file lacked one. The rewritten or added line ends as the [settings] header line does: "\r\n"
// in keepsCrlf, but "\n" in keepsMixedLineEnds, where volume=3 ended in "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWriteTest,
    ::testing::Values(
        WriteCase{"createsFile", nullptr, "settings", "OutPutDir", "/home/u/tarnwell",
                  "[settings]\nOutPutDir=/home/u/tarnwell\n"},
        WriteCase{"replacesOtherSpelling", "[settings]\nSnapOutPutDir=/old\n", "settings", "snapOutPutDir",
                  "/new", "[settings]\nsnapOutPutDir=/new\n"},
        WriteCase{"keepsCommentsAndUnknownLines",
                  "; written by hand\n[settings]\n# a note\nvolume=3\ngarbage line\n\n[lstformat]\n0=1\n",
                  "settings", "volume", "90",
                  "; written by hand\n[settings]\n# a note\nvolume=90\ngarbage line\n\n[lstformat]\n0=1\n"},
        WriteCase{"addsKeyAtEndOfItsSection", "[settings]\nvolume=3\n\n[lstformat]\n0=1\n", "Settings",
                  "mute", "1", "[settings]\nvolume=3\nmute=1\n\n[lstformat]\n0=1\n"},
        WriteCase{"addsKeyToEmptySection", "[settings]\n[lstformat]\n0=1\n", "settings", "mute", "0",
                  "[settings]\nmute=0\n[lstformat]\n0=1\n"},
        WriteCase{"addsSectionAtEnd", "[settings]\nvolume=3", "formatInfo101", "paraZoom", "crop",
                  "[settings]\nvolume=3\n[formatInfo101]\nparaZoom=crop\n"},
        WriteCase{"keepsCrlf", "[settings]\r\nvolume=3\r\n", "settings", "mute", "1",
                  "[settings]\r\nvolume=3\r\nmute=1\r\n"},
        // Line ends as a hand edit left them, kept byte for byte on every write.
        WriteCase{"keepsMixedLineEnds", "[settings]\nnote\r\r\nvolume=3\r\n", "settings", "volume", "4",
                  "[settings]\nnote\r\r\nvolume=4\n"},
        WriteCase{"emptyValue", "[settings]\nOutPutDir=/x\n", "settings", "OutPutDir", "",
                  "[settings]\nOutPutDir=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file does not exist yet; the first write creates it, and sections appear in the order they
// were first written.
TEST_F(SettingsStoreTest, IntegersAndBooleansAreWrittenAsDecimalText) {
  WriteInteger(ini_, "settings", "volume", -5);
  WriteBool(ini_, "lstformat", "0", true);
  WriteBool(ini_, "lstformat", "1", false);
  EXPECT_EQ(FileText(ini_), "[settings]\nvolume=-5\n[lstformat]\n0=1\n1=0\n");
  // Reads back with another case for both section and key.
  EXPECT_EQ(ReadInteger(ini_, "SETTINGS", "Volume", 0), -5);
  EXPECT_TRUE(ReadBool(ini_, "lstformat", "0", false));
  EXPECT_FALSE(ReadBool(ini_, "lstformat", "1", true));
}

// Both folders of the nested path are missing; the write creates them.
TEST_F(SettingsStoreTest, WriteCreatesMissingFolderAndKeepsPermissions) {
  const std::string nested = dir_ + "/new/folder/settings.ini";
  WriteInteger(nested, "settings", "volume", 1);
  EXPECT_EQ(ReadInteger(nested, "settings", "volume", 0), 1);

  PutFile(ini_, "[settings]\n");
  // The mode is set to 0644 first, so the check shows the write keeps the file's own permissions.
  fs::permissions(
      ini_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  WriteInteger(ini_, "settings", "volume", 2);
  EXPECT_EQ(fs::status(ini_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Leaves no temporary file behind and the old text untouched.
void ExpectOnlyOldFile(const std::string& dir, const std::string& ini, const std::string& oldText) {
  // Together with the count below, proves the old file was not touched and no other file was left.
  EXPECT_EQ(FileText(ini), oldText);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  // The settings file is the only entry expected in the folder.
  EXPECT_EQ(entries, 1) << "a temporary file was left in " << dir;
}

TEST_F(SettingsStoreTest, WriteThatFailsPartWayLeavesOldFileWhole) {
  const std::string oldText = "; mine\n[settings]\nOutPutDir=/keep/me\n";
  PutFile(ini_, oldText);

  // A file size limit makes write(2) fail part-way with EFBIG, for root as
  // for anyone, just like a full file system does.
  rlimit saved{};
  // The limit is saved so it can be put back after the write.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the limit normally sends SIGXFSZ, which ends the process; ignoring it makes
  // write(2) return EFBIG instead.
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 4096 bytes is below the 10,000-byte value, so the write starts and then fails part-way.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  // Only SettingsError is caught; any other exception leaves the test and fails it.
  try {
    WriteString(ini_, "settings", "OutPutDir", std::string(10000, 'x'));
  } catch (const SettingsError& error) {
    message = error.what();
  }
  // The limit and the signal are restored before any check, so a failed check cannot leave them in
  // place.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldSignal);

  EXPECT_NE(message.find(ini_), std::string::npos) << message;
  // "File too large" is the system's text for EFBIG; the message must name both the path and the
  // cause.
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  ExpectOnlyOldFile(dir_, ini_, oldText);
}

TEST_F(SettingsStoreTest, WriteIntoUnusableFolderIsReported) {
  PutFile(ini_, "not a folder");
  // The path goes through a regular file, so its folder can neither be used nor created.
  EXPECT_THROW(WriteInteger(ini_ + "/settings.ini", "settings", "volume", 1), SettingsError);
  ExpectOnlyOldFile(dir_, ini_, "not a folder");
}

TEST_F(SettingsStoreTest, ValuesThatWouldBreakTheFileAreRefused) {
  const std::string oldText = "[settings]\nvolume=3\n";
  struct Bad {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each case would put a line break into a name or value, an '=' into a key, or an empty key.
  // Others would make a line read back as a comment, a section or another key.
  for (const Bad& bad : {Bad{"settings", "OutPutDir", "/a\n[evil]\nx=1"},
                         Bad{"settings", "OutPutDir", "/a\rb"}, Bad{"settings", "a=b", "1"},
                         Bad{"settings", "", "1"}, Bad{"set]tings", "k", "1"}, Bad{"set\ntings", "k", "1"},
                         // Lines that would read back as a comment, a section or another key.
                         Bad{"settings", ";volume", "1"}, Bad{"settings", "#k", "1"}, Bad{"settings", "[a]b", "1"},
                         Bad{"settings", " volume", "1"}, Bad{" settings", "volume", "1"}}) {
    SCOPED_TRACE(std::string(bad.section) + " / " + bad.key);
    // The file is rewritten before each try, so each refusal is checked against the same text.
    PutFile(ini_, oldText);
    EXPECT_THROW(WriteString(ini_, bad.section, bad.key, bad.value), SettingsError);
    // A refused write must leave the file byte for byte as it was.
    EXPECT_EQ(FileText(ini_), oldText);
  }
}

TEST_F(SettingsStoreTest, FileThatCannotBeReadIsNotReplaced) {
  // The INI path is a folder: reading it fails, so writing must not replace it.
  const std::string folder = dir_ + "/taken";
  fs::create_directory(folder);
  PutFile(folder + "/inside", "x");
  EXPECT_THROW(WriteInteger(folder, "settings", "volume", 1), SettingsError);
  // The folder and its contents must survive, so the failed read did not lead to a replacement.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(FileText(folder + "/inside"), "x");
}

TEST_F(SettingsStoreTest, LinkedFileIsWrittenThroughTheLink) {
  fs::create_directory(dir_ + "/real");
  PutFile(dir_ + "/real/settings.ini", "[settings]\nvolume=3\n");
  // The relative target is resolved from the link's folder, not the working directory.
  fs::create_symlink("real/settings.ini", ini_);  // relative, as users make them
  WriteInteger(ini_, "settings", "mute", 1);
  // The link itself must remain and not be replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(ini_));
  EXPECT_EQ(FileText(dir_ + "/real/settings.ini"), "[settings]\nvolume=3\nmute=1\n");
  EXPECT_EQ(ReadInteger(ini_, "settings", "mute", 0), 1);
}

TEST_F(SettingsStoreTest, FifoIsRefusedInsteadOfBlocking) {
  ASSERT_EQ(mkfifo(ini_.c_str(), 0644), 0);
  // Opening a FIFO for reading waits for a writer; these must come back at once.
  EXPECT_EQ(ReadInteger(ini_, "settings", "volume", 17), 17);
  try {
    WriteInteger(ini_, "settings", "volume", 1);
    ADD_FAILURE() << "a FIFO was written";
  } catch (const SettingsError& error) {
    // The error names the path and says it is not a regular file.
    EXPECT_NE(std::string(error.what()).find(ini_ + ": it is not a regular file"), std::string::npos)
        << error.what();
  }
  struct stat info {};
  // lstat checks the path itself, showing the FIFO was not replaced.
  ASSERT_EQ(lstat(ini_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoKey) {
  constexpr int kWriters = 3, kKeys = 100;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Separate processes, not threads: the writes must not lose keys even across processes.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int k = 0; k < kKeys; ++k)
        WriteInteger(ini_, "settings", "w" + std::to_string(w) + "k" + std::to_string(k), k);
      // _exit leaves the child without running gtest's or the parent's exit handlers. A child that
      // ends abnormally, for example on an uncaught exception, fails the check below.
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that exited with any other status means its writes may not all have been made.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int kept = 0;
  // Three writers each write 100 distinct keys; each must read back its own k, and the default -1
  // never equals a k.
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k)
      kept += ReadInteger(ini_, "settings", "w" + std::to_string(w) + "k" + std::to_string(k), -1) == k;
  EXPECT_EQ(kept, kWriters * kKeys);
}

}  // namespace
}  // namespace kx
