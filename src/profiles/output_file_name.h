#pragma once
// The name of a conversion's output file. Main thread only; may show a
// message box.
#include <string>
#include <vector>

#include "app/atomic_file.h"
#include "app/message_boxes.h"
#include "engine/setup/part_file.h"

namespace kx {

// The names an output may take in the output folder ("settings" /
// "OutPutDir"): the source name's file-name part without its extension, then
// "_(new)" (attempt 0) or "_(new_N)" (attempt N), then the extension.
struct OutputFileNames {
  std::string first;     // the first of them that is free now
  TOutputNamer nameFor;  // every candidate, for the encoder to reserve one
};

// The output names of one title. A folder that is missing and cannot be
// created is reported with a warning and replaced by the default folder,
// which is then stored.
//
// Nothing is created: the encoder reserves a name with an exclusive create
// of its ".part" file when the title's turn comes (part_file.h), so a run
// that is killed leaves no empty file under a final name. A name the file
// system cannot hold (too long), or a folder in which no file can be
// created, raises FileError with a text for the user; a name is never
// shortened.
//
// `companions` are the extensions (with their dot) of files that go beside
// the output under its name (".srt"): `first` is a name whose companions are
// free too (nor written under ".part"); the encoder reserves them with it.
OutputFileNames MakeOutputFileName(const std::string& settingsIni, const std::string& sourceName,
                                   const std::string& extension, MessageBoxes& boxes,
                                   const std::vector<std::string>& companions = {});

// The names a stopped title's file `name` may take: "<name>_cancelled<.ext>"
// (attempt 0), then "_cancelled_1" … It plays only to where it stopped, so it
// never takes a name a whole title has.
std::string CancelledName(const std::string& name, int attempt);

// The ".part" files in `folder` that a conversion left when it died (killed,
// a power cut): named as MakeOutputFileName names outputs, plus ".part", and
// written by no live run. Sorted; none when the folder cannot be read.
std::vector<std::string> LeftoverOutputFiles(const std::string& folder);

// The output folder of the settings, as MakeOutputFileName reads it.
std::string OutputFolder(const std::string& settingsIni);

}  // namespace kx
