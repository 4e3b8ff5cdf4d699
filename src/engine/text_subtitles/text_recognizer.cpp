/*
 * Picks a Tesseract model for a track's language and reads caption pictures with it.
 * ChooseOcrModel maps the language code to a model name, test-loads each model once per process
 * through a shared cache, and falls back to English. Open then loads the chosen model into a
 * recogniser set for one text block. Read hands it the grey picture and returns its lines, trimmed
 * and joined.
 */
#include "engine/text_subtitles/text_recognizer.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/support/ffmpeg_logger.h"

namespace kx {
namespace {

// The fallback model, also used for any code OcrModelFor cannot map.
constexpr char kEnglish[] = "eng";

// ISO 639-2/B codes whose model goes by another name (the /T code, or a script).
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kModelNames = {{
    {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "chi_sim"},
    {"cze", "ces"}, {"dut", "nld"}, {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"},
    {"gre", "ell"}, {"ice", "isl"}, {"mac", "mkd"}, {"mao", "mri"}, {"may", "msa"},
    {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"}, {"tib", "bod"}, {"wel", "cym"},
}};

// The recogniser's own messages (a missing model, its guesses about the
// resolution) go nowhere: the engine's log says what matters.
void Silence(tesseract::TessBaseAPI& api) { api.SetVariable("debug_file", "/dev/null"); }

bool InitWith(tesseract::TessBaseAPI& api, const std::string& model) {
  Silence(api);
  // A null data path leaves Tesseract to find models in its default location, and only the LSTM
  // engine is used. Init returns 0 on success.
  return api.Init(nullptr, model.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
}

bool ModelLoads(const std::string& model) {
  static std::mutex mutex;
  // Failed loads are cached too, so a missing model is tried only once. The lock is held during
  // the trial load, so callers wait for each other.
  static std::map<std::string, bool> known;
  std::lock_guard lock(mutex);
  if (const auto found = known.find(model); found != known.end()) return found->second;
  tesseract::TessBaseAPI api;
  const bool loads = InitWith(api, model);
  api.End();
  known[model] = loads;
  return loads;
}

std::string Trimmed(std::string_view line) {
  constexpr std::string_view kBlank = " \t\r\f\v";
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(kBlank) - first + 1));
}

}  // namespace

std::string OcrModelFor(const std::string& language) {
  // Only three lowercase ASCII letters count as a code: "FRE", "fr" or "" give English, "fre"
  // gives "fra", and an unlisted code such as "spa" is used as it is.
  const bool plain = language.size() == 3 && std::all_of(language.begin(), language.end(), [](char c) {
                       return c >= 'a' && c <= 'z';
                     });
  if (!plain || language == "und") return kEnglish;
  for (const auto& [code, model] : kModelNames)
    if (code == language) return std::string(model);
  return language;
}

std::string ChooseOcrModel(const std::string& language) {
  const std::string model = OcrModelFor(language);
  if (ModelLoads(model)) return model;
  // When English itself was the model that failed, it is not tried a second time.
  if (model != kEnglish && ModelLoads(kEnglish)) {
    EngineLogFmt(AV_LOG_WARNING, "No text recognition model for the subtitle language \"%s\" (%s): English is used",
                 language.c_str(), model.c_str());
    return kEnglish;
  }
  EngineLogFmt(AV_LOG_ERROR, "No text recognition model for \"%s\" nor for English is installed", model.c_str());
  return {};
}

struct TTextRecognizer::Engine {
  tesseract::TessBaseAPI api;
};

TTextRecognizer::TTextRecognizer(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

TTextRecognizer::~TTextRecognizer() {
  if (engine_) engine_->api.End();
}

std::unique_ptr<TTextRecognizer> TTextRecognizer::Open(const std::string& model) {
  auto engine = std::make_unique<Engine>();
  // An empty model, which ChooseOcrModel returns when none loads, fails here.
  if (model.empty() || !InitWith(engine->api, model)) {
    EngineLogFmt(AV_LOG_ERROR, "The text recognition model \"%s\" cannot be loaded", model.c_str());
    return nullptr;
  }
  // A caption is one block of a line or two.
  engine->api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
  return std::unique_ptr<TTextRecognizer>(new TTextRecognizer(std::move(engine)));
}

std::string TTextRecognizer::Read(const TOcrImage& image) {
  if (image.Empty()) return {};
  tesseract::TessBaseAPI& api = engine_->api;
  // One byte per pixel, with rows of exactly width bytes, as TOcrImage stores them.
  api.SetImage(image.grey.data(), image.width, image.height, 1, image.width);
  // The picture has no resolution of its own; letters some 60 pixels high read as print at 300 dpi.
  api.SetSourceResolution(300);
  const std::unique_ptr<char[]> raw(api.GetUTF8Text());
  // Drops the picture and its results but keeps the model loaded for the next Read.
  api.Clear();
  if (!raw) return {};
  std::string text;
  std::string_view rest(raw.get());
  // Example: " Hello ", an empty line and "World" give "Hello\nWorld", because blank lines are
  // dropped.
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    if (std::string line = Trimmed(rest.substr(0, end)); !line.empty()) text += (text.empty() ? "" : "\n") + line;
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  return text;
}

}  // namespace kx
