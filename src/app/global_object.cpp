#include "app/global_object.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/program_folder.h"
#include "version.h"

namespace kx {

// Set by CreateGlobalObject only once the object is complete.
std::unique_ptr<TGlobalObject> GlobalObject;

namespace {

// A file:// address of an absolute path, its bytes outside the unreserved
// set and "/" percent-encoded.
std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and one set to an empty string both give "", and callers treat them alike.
  return value ? value : "";
}

std::string WithSeparator(std::string folder) {
  // "/home/u" becomes "/home/u/", and an empty folder becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty()) {
    // Without HOME, the home folder comes from the user database entry of the effective user.
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir) home = user->pw_dir;
  }
  // When neither source gives a folder, the root "/" is used.
  return WithSeparator(home.empty() ? "/" : home);
}

// $KESTRIX_CONFIG_DIR, else the XDG configuration folder's own sub-folder.
std::string SettingsFolder() {
  // The override wins even over XDG_CONFIG_HOME.
  if (std::string dir = Env("KESTRIX_CONFIG_DIR"); !dir.empty()) return WithSeparator(dir);
  // The XDG rules say a relative XDG_CONFIG_HOME is to be ignored.
  if (std::string xdg = Env("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/')
    return WithSeparator(xdg) + "kestrix-dvd-zune/";
  // With HOME=/home/u and no usable XDG_CONFIG_HOME, this gives
  // "/home/u/.config/kestrix-dvd-zune/".
  return HomeFolder() + ".config/kestrix-dvd-zune/";
}

void SetIfNotEmpty(std::string& field, const std::string& value) {
  if (!value.empty()) field = value;
}

void SetIfLongerThan3(std::string& field, const std::string& value) {
  // "abc" is ignored, while "a.ini" (5 bytes) is taken.
  if (value.size() > 3) field = value;
}

}  // namespace

std::string FormatFileVersion(unsigned major, unsigned minor, unsigned release, unsigned build) {
  // Only the major number is followed by a dot; (3, 2, 0, 0) gives " 3.200 ".
  return " " + std::to_string(major) + "." + std::to_string(minor) + std::to_string(release) +
         std::to_string(build) + " ";
}

void TGlobalObject::SetHelpUrl(const std::string& value) { SetIfNotEmpty(helpUrl_, value); }
void TGlobalObject::SetSettingsIniName(const std::string& value) {
  SetIfLongerThan3(settingsIniName_, value);
}
void TGlobalObject::SetFormatIniName(const std::string& value) { SetIfLongerThan3(formatIniName_, value); }
void TGlobalObject::SetAppName(const std::string& value) { SetIfNotEmpty(appName_, value); }
void TGlobalObject::SetVersionText(const std::string& value) { SetIfNotEmpty(versionText_, value); }
void TGlobalObject::SetProductUrl(const std::string& value) { SetIfNotEmpty(productUrl_, value); }

std::string TGlobalObject::FileVersionText() {
  return FormatFileVersion(KX_VERSION_MAJOR, KX_VERSION_MINOR, KX_VERSION_PATCH, KX_VERSION_TWEAK);
}

bool TGlobalObject::IsDirWritable(const std::string& dir) {
  if (dir.empty()) return false;
  // mkstemp replaces the six X's with a unique suffix and creates the file, which is how
  // writability is tested.
  std::string name = WithSeparator(dir) + "DAXXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::close(fd);
  // The file must both be created and removed for the folder to count as writable.
  return ::unlink(name.c_str()) == 0;
}

std::string TGlobalObject::LoginName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user && user->pw_name ? user->pw_name : "";
}

// Any number other than the two known ones gives an empty string.
std::string TGlobalObject::SpecialFolder(int number) {
  switch (number) {
    case kCommonAppDataFolder:
      return SettingsFolder();
    case kProfileFolder:
      return HomeFolder();
    default:
      return "";
  }
}

std::string TGlobalObject::RightStr(const std::string& s, std::size_t n) {
  std::size_t start = s.size();
  // n counts characters, not bytes; for "héllo" (6 bytes) and n = 4, start lands on é's
  // continuation byte, steps back to its first byte, and "éllo" results.
  for (std::size_t count = 0; count < n && start > 0; ++count) {
    --start;
    // Step over UTF-8 continuation bytes to the first byte of the character.
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  }
  // An n beyond the number of characters gives the whole string, and n = 0 gives an empty one.
  return s.substr(start);
}

void CreateGlobalObject() {
  auto global = std::make_unique<TGlobalObject>();
  // The settings folder always ends in '/', so the file names are appended directly.
  const std::string folder = TGlobalObject::SpecialFolder(kCommonAppDataFolder);
  global->SetSettingsIniName(folder + "kestrixzudeduzirevezuzidi.ini");
  global->SetFormatIniName(folder + "kestrixzuneformat.ini");
  global->SetAppName("Kestrix DVD to ZUNE Converter");
  global->SetVersionText(" ver 3.20 ");
  // No web site: the program's page is its README, its help the manual,
  // both installed with it.
  global->SetProductUrl(FileUrl(ProgramFolder() + "data/README.md"));
  global->SetHelpUrl(FileUrl(ProgramFolder() + "data/manual/index.html"));
  // Published only after every field is set, so no reader sees a partly filled object.
  GlobalObject = std::move(global);
}

}  // namespace kx
