#pragma once
// What became of one title of a run: after its task ends the output file is
// probed and held against what was asked (the chosen chapters and the trim)
// and against the sectors the disc reader could not read. The progress
// window and kestrix-cli both tell the user from this record; a short or
// damaged file is never called a success. No Qt.
#include <cstdint>
#include <string>

#include "engine/component/event_records.h"

namespace kx {

struct TaskOutcome {
  enum class Verdict {
    Complete,  // the file holds what was asked
    Short,     // it ends early: a truncated image, a disc that went away
    Damaged,   // sectors or time stamps of the disc were damaged, the file runs
               // longer than asked, or it cannot be read
    Stopped,   // the user stopped the run; the file plays to where it stopped
    Failed,    // the task failed with the engine's text; no file is left
  };
  std::string Title;          // the title row's caption
  std::string File;           // the output file
  std::int64_t AskedUs = -1;  // what the chapters and trim ask for; -1 when unknown
  std::int64_t GotUs = -1;    // what the file holds (a stopped task's too); -1 when unknown or unreadable
  std::int64_t BadSectors = 0;
  Verdict Result = Verdict::Complete;
  std::string Error;  // Failed: the engine's text
  std::int64_t DamagedTimestamps = 0;  // time stamps of the disc found damaged and repaired
  std::string SubtitleFile;  // the SubRip file asked for beside File (subtitle_file.h); empty: none
};

// Judges a task from its end record; probes `file` when the task finished.
// The media libraries are loaded (the encoder did that). Any thread.
TaskOutcome CheckTaskOutput(const std::string& title, const std::string& file, std::int64_t askedUs,
                            const TTerminateInfo& end);

// The sentence for the user: empty for a complete or stopped task.
std::string OutcomeText(const TaskOutcome& outcome);

// The title list's "Progress" cell once the task has ended: "100%" for a
// whole file, else the report's word ("Converted with damage", "Failed",
// "Cancelled"), so a stopped title never keeps the share it had reached.
std::string EndedProgressText(const TaskOutcome& outcome);

// What came out of a short or damaged task: "4.9 s of 10.0 s came out, 40
// sectors of the disc could not be read", "3 damaged time stamps of the disc
// were repaired", or that the file cannot be read.
std::string DamageFacts(const TaskOutcome& outcome);

// A length for the user: "30.0 s".
std::string OutcomeSeconds(std::int64_t us);

// How much of a title's chosen chapters (`spanUs` long) a trim asks for: from
// `trimStartUs` (< 0: the start) for `trimLengthUs` (<= 0: to the end); 0 when
// the trim starts at or after the end, -1 when the span is unknown.
std::int64_t AskedDurationUs(std::int64_t spanUs, std::int64_t trimStartUs, std::int64_t trimLengthUs);

}  // namespace kx
