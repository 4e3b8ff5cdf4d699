/*
 * Builds the text an ASS subtitle encoder is given: a fixed script header with one Default style
 * on a 384 by 288 canvas, and the dialogue fields for each caption with its text escaped.
 */
#include "engine/text_subtitles/ass_caption.h"

namespace kx {

std::string AssScriptHeader() {
  return "[Script Info]\r\n"
         "ScriptType: v4.00+\r\n"
         "PlayResX: 384\r\n"
         "PlayResY: 288\r\n"
         "\r\n"
         "[V4+ Styles]\r\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
         "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
         "MarginR, MarginV, Encoding\r\n"
         "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n"
         "\r\n"
         "[Events]\r\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";
}

std::string AssDialogue(const std::string& text) {
  std::string line = "0,0,Default,,0,0,0,,";
  // For example, "Hi", a line feed and "{b}\x" become "Hi\N(b)/x"; only line feeds become breaks.
  for (const char c : text) {
    switch (c) {
      case '\n': line += "\\N"; break;
      case '{': line += '('; break;
      case '}': line += ')'; break;
      case '\\': line += '/'; break;
      default: line += c;
    }
  }
  return line;
}

}  // namespace kx
