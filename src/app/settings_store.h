#pragma once
// The settings store: INI files read and written key by key. Every call opens
// the file, does its one read or write and is done; nothing is cached, and a
// write is on disk before it returns. Main thread only. A write holds an
// advisory lock while it reads and replaces the file, so other processes
// writing the same file (a second window, the command line) lose no key; a
// settings file reached through a symbolic link is written in place of the
// link's target.
//
// Reads never fail: a missing or unreadable file (a FIFO is not read),
// section or key, or an integer that is not a decimal number, yields the
// caller's default. Writes raise SettingsError with a text for the user
// when the file cannot be written (or is no regular file); the old file then
// stays as it was.
#include <optional>
#include <string>

#include "app/atomic_file.h"

namespace kx {

// The settings file's main section; its keys are declared where they are used.
inline constexpr char kSettingsSection[] = "settings";

class SettingsError : public FileError {
 public:
  using FileError::FileError;
};

// The error told when writing a settings file failed for `cause`.
SettingsError NotSavedError(const FileError& cause);

std::string ReadString(const std::string& iniPath, const std::string& section, const std::string& key,
                       const std::string& defaultValue);
int ReadInteger(const std::string& iniPath, const std::string& section, const std::string& key,
                int defaultValue);
// Stored as an integer; any integer other than 0 reads as true.
bool ReadBool(const std::string& iniPath, const std::string& section, const std::string& key,
              bool defaultValue);
// Whether the file can be read and holds the section with at least one key.
bool SectionReadable(const std::string& iniPath, const std::string& section);

// Why a section, key and value cannot be written (they would break the
// file's line structure or not read back: a line break, "=" in a key, "]" in
// a section name, an empty key, a key that begins with ";", "#" or "[", blanks
// around a key or section name), or nothing when they can.
std::optional<std::string> WhyNotStorable(const std::string& section, const std::string& key,
                                          const std::string& value);

// Creates the file, the section and the key as needed and keeps every other
// line. What WhyNotStorable refuses raises SettingsError with that reason.
void WriteString(const std::string& iniPath, const std::string& section, const std::string& key,
                 const std::string& value);
void WriteInteger(const std::string& iniPath, const std::string& section, const std::string& key, int value);
// Written as "1" or "0".
void WriteBool(const std::string& iniPath, const std::string& section, const std::string& key, bool value);

}  // namespace kx
