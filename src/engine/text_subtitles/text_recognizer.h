#pragma once
// Reads the text of caption pictures with Tesseract. A recogniser belongs to
// one thread at a time; opening one loads its language's model (a fraction
// of a second), reading a caption takes some tens of milliseconds.
#include <memory>
#include <string>

#include "engine/text_subtitles/subpicture_image.h"

namespace kx {

// The recogniser's model for a track's language, an ISO 639-2 code as
// output files name it ("eng", "fre", "ger", "chi"): "fra", "deu",
// "chi_sim"; English for an empty or unknown code.
std::string OcrModelFor(const std::string& language);

// The model a recogniser for `language` reads with: its own when it is
// installed, else English (logged); empty when not even English is there.
// Each model is tried once per process. Any thread.
std::string ChooseOcrModel(const std::string& language);

class TTextRecognizer {
 public:
  // Null when the model cannot be loaded (logged).
  static std::unique_ptr<TTextRecognizer> Open(const std::string& model);
  ~TTextRecognizer();
  TTextRecognizer(const TTextRecognizer&) = delete;
  TTextRecognizer& operator=(const TTextRecognizer&) = delete;

  // The picture's lines of text, each trimmed, joined by "\n"; empty when it
  // shows none.
  std::string Read(const TOcrImage& image);

 private:
  struct Engine;
  explicit TTextRecognizer(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace kx
