#pragma once
// What an output file is named after: the title row ("DVD Title 1") or, with
// the preference "Name files after the disc" (section "settings", off by
// default), the disc and the title ("KX_SAMPLE - Title 1"), so files of
// different discs can be told apart. No Qt.
#include <string>

namespace kx {

inline constexpr char kNameAfterDiscKey[] = "nameFilesAfterDisc";

bool ReadNameAfterDisc(const std::string& iniPath);
// Raises SettingsError.
void StoreNameAfterDisc(const std::string& iniPath, bool afterDisc);

// The disc's name as a file name may hold it: the volume label of a device
// or image, else the name of the folder that holds VIDEO_TS. Bytes that no
// file name may hold ("/", control characters) become "_", a leading "." too
// (the file would be hidden); empty when nothing usable is left.
std::string DiscNameOf(const std::string& drive);

// The name MakeOutputFileName starts from for title `titleIndex` (0-based)
// of `drive`, listed as `rowCaption`. Without a usable disc name the row's
// caption is used all the same.
std::string OutputSourceName(const std::string& rowCaption, const std::string& drive, int titleIndex,
                             bool afterDisc);

}  // namespace kx
