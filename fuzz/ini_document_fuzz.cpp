// Any text as an INI file: reading never fails, and a key that the settings
// store agrees to write reads back as written, and writing it twice changes
// nothing more.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ini_document.h"
#include "app/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The last two lines of the input name the section and key to write.
  const std::size_t keyEnd = input.rfind('\n');
  const std::size_t sectionEnd = keyEnd == std::string_view::npos ? keyEnd : input.rfind('\n', keyEnd - 1);
  if (sectionEnd == std::string_view::npos || keyEnd == 0) return 0;
  const std::string_view text = input.substr(0, sectionEnd);
  const std::string section(input.substr(sectionEnd + 1, keyEnd - sectionEnd - 1));
  const std::string key(input.substr(keyEnd + 1));
  if (kx::WhyNotStorable(section, key, "fuzzed value")) return 0;

  kx::IniDocument document(text);
  (void)document.Value(section, key);
  document.SetValue(section, key, "fuzzed value");
  const kx::IniDocument reread(document.Text());
  if (reread.Value(section, key) != std::optional<std::string>("fuzzed value")) __builtin_trap();
  // Writing the same again changes nothing more.
  kx::IniDocument again(document.Text());
  again.SetValue(section, key, "fuzzed value");
  if (again.Text() != document.Text()) __builtin_trap();
  return 0;
}
