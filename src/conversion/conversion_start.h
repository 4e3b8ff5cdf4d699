#pragma once
// Conversion start: every ticked title row becomes one encoder task that
// reads the title from the disc and writes one file into the output folder,
// encoded as the current profile says. The main window and kestrix-cli both
// start their conversions here.
//
// Main thread only. Blocks while each task's input is opened (the disc is
// read); the encoder does not run until the caller starts it, so the tasks
// and their rows are complete before any encoder event arrives.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "app/title_job.h"
#include "conversion/task_outcome.h"
#include "engine/component/ff_encoder.h"
#include "profiles/output_options.h"

namespace kx {

inline constexpr char kNoTickedTitleText[] = "Please select a file by clicking the check box!";

// One row of the title list as the start reads it.
struct TitleRowRef {
  std::string Caption;  // "DVD Title n": the output file is named after it
  bool Ticked = false;
  TlvFilesRecord* Record = nullptr;  // its Zoom is set from the profile
};

struct StartedConversion {
  // At least one ticked title became a task: start the run.
  bool Ready = false;
  // Entry i belongs to task i: the row it was made from, its output file and
  // how long the file should play (-1: unknown), for the check at its end.
  // The file is named when its task starts (another run may take the name
  // first): TaskEnded puts the name it got here.
  std::vector<int> TaskRows;
  std::vector<std::string> OutputFiles;
  // Its SubRip file beside the output (subtitle_file.h); empty: none.
  std::vector<std::string> SubtitleFiles;
  std::vector<std::int64_t> AskedDurationsUs;
  // Where its converted part begins in its title (the chapter range's start
  // plus the trim start): the frame hook's times count from there.
  std::vector<std::int64_t> PartStartsUs;
  // Ticked rows that did not become tasks, each with a Failed outcome that
  // holds the reason the user was told.
  std::vector<int> LeftOutRows;
  std::vector<TaskOutcome> LeftOut;
  // How many of the tasks run side by side ("Titles converted at once").
  int TitlesAtOnce = 1;
  // The tasks decode their pictures, so the progress window can show them;
  // false for a copy of the disc's streams.
  bool PicturesDecoded = true;
};

// Clears the encoder's list and registers one task per ticked row, in list
// order, with Preview on (unless the profile copies the pictures) and the
// work priority of the preferences. Nothing happens when the media libraries
// or the DVD plug-in cannot be loaded. The profile is read as
// ReadProfileSource says (a settings file that cannot be read for it gives
// the installed defaults, with a warning); a profile with an absurd number
// (a frame rate of a million) or choices no conversion can use (an odd frame
// size, an unknown encoder, a codec its container cannot hold) is refused
// with a warning that names the value. A title whose record
// cannot be read is left out after "Title #n is invalid"; one whose input
// cannot be opened, whose output cannot be set up or whose trim starts after
// its end is left out after a warning with the reason and the title's
// caption. The other titles still become tasks. `drive` is DvdDrive: the
// device, ISO image or VIDEO_TS folder the titles were read from. The output
// option builder's frame-size question goes to `boxes` too.
StartedConversion StartConversion(std::span<const TitleRowRef> rows, const std::string& drive,
                                  const ProfileIniFiles& ini, TFFEncoder& encoder, MessageBoxes& boxes);

// The option records of the task of one title: the input starts at the
// trim start; the output is the profile's (through the output option
// builder, which may ask about the frame size) with the record's crop
// margins, its trim length and the frame hook when the title needs it.
struct TitleTaskOptions {
  TInputOptions Input;
  TOutputOptions Output;
};
TitleTaskOptions TitleTaskOptionsOf(const TlvFilesRecord& rec, const TDVDTitleInfo& title, const ProfileIniFiles& ini,
                                    int formatCode, const AskYesNo& ask);

// Checks the file of a task that ended (TaskIndex >= 0) and notes the name
// its file got in `started`.
TaskOutcome TaskEnded(StartedConversion& started, const std::string& caption, const TTerminateInfo& end);

// The text that tells the user a title was not converted and why.
std::string TaskFailureText(const std::string& caption, const std::string& error);

}  // namespace kx
