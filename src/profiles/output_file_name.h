#pragma once
// The name of a conversion's output file. Main thread only; may show a
// message box.
#include <string>
#include <vector>

#include "app/atomic_file.h"
#include "app/message_boxes.h"

namespace kx {

// A path in the output folder ("settings" / "OutPutDir") that no file has
// yet: the source name's file-name part without its extension, then
// "_(new)" or "_(new_N)" with the first free N from 1, then `extension`
// (with its dot). A folder that is missing and cannot be created is reported
// with a warning and replaced by the default folder, which is then stored.
//
// The name is reserved by creating the file, empty, with an exclusive
// create: no other run, window or process can choose it as well. The caller
// owns the empty file (the encoder writes into it; ReleaseOutputFileName
// gives it up). A name the file system cannot hold (too long), or a folder in
// which no file can be created, raises FileError with a text for the user;
// a name is never shortened.
//
// `companions` are the extensions (with their dot) of files that go beside
// the output under its name (".srt"): a name is taken only when every one
// of them is free too, and they are reserved with it.
std::string MakeOutputFileName(const std::string& settingsIni, const std::string& sourceName,
                               const std::string& extension, MessageBoxes& boxes,
                               const std::vector<std::string>& companions = {});

// Gives up a name from MakeOutputFileName whose file was never written:
// removes the file while it is still empty.
void ReleaseOutputFileName(const std::string& path);

}  // namespace kx
