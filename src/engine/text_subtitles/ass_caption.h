#pragma once
// Captions as the text subtitle encoders take them: the ASS script header
// they are opened with and one dialogue line per caption. Pure.
#include <string>

namespace kx {

// The header of a script with one plain style ("Default").
std::string AssScriptHeader();

// The dialogue fields of a caption in that style ("0,0,Default,,0,0,0,,…"):
// line breaks become "\N"; braces and backslashes, which would open style
// codes, become their plain look-alikes.
std::string AssDialogue(const std::string& text);

}  // namespace kx
