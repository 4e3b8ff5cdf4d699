/*
 * Loads a frame hook shared library from its "vhook" text. The words name the library and become
 * its argv, Configure sets up the library's context, Process runs once per picture, and the
 * destructor releases the context and closes the library.
 */
#include "engine/stages/frame_hook_library.h"

#include <dlfcn.h>

#include <sstream>

#include "engine/support/ffmpeg_exception.h"

namespace kx {
namespace {

constexpr size_t kMaxHookWords = 64;

}  // namespace

std::vector<std::string> SplitHookWords(const std::string& text) {
  // A single '|' anywhere switches the separator, so "a b|c" yields "a b" and "c"; empty words
  // left by doubled separators are dropped.
  const char separator = text.find('|') != std::string::npos ? '|' : ' ';
  std::vector<std::string> words;
  std::istringstream stream(text);
  std::string word;
  while (std::getline(stream, word, separator))
    if (!word.empty()) words.push_back(word);
  return words;
}

std::unique_ptr<TFrameHookLibrary> TFrameHookLibrary::Load(const std::string& text) {
  const auto fail = [&]() -> std::unique_ptr<TFrameHookLibrary> {
    throw FFmpegException("Failed to add video hook function: " + text);
  };
  std::vector<std::string> words = SplitHookWords(text);
  if (words.empty() || words.size() > kMaxHookWords) return fail();

  std::unique_ptr<TFrameHookLibrary> library(new TFrameHookLibrary);
  library->handle_ = dlopen(words[0].c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library->handle_ == nullptr) return fail();
  auto configure = reinterpret_cast<ConfigureFn>(dlsym(library->handle_, "Configure"));
  library->process_ = reinterpret_cast<ProcessFn>(dlsym(library->handle_, "Process"));
  library->release_ = reinterpret_cast<ReleaseFn>(dlsym(library->handle_, "Release"));
  // Release is optional; the destructor skips it when the library lacks it.
  if (configure == nullptr || library->process_ == nullptr) return fail();

  std::vector<char*> argv;
  // argv points into `words`, which outlives the Configure call; argv[0] is the library path, like
  // a program name.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // When Configure fails, destroying `library` still closes the handle, and it calls Release if
  // ctx_ was set.
  if (configure(&library->ctx_, static_cast<int>(words.size()), argv.data()) != 0) return fail();
  return library;
}

TFrameHookLibrary::~TFrameHookLibrary() {
  if (release_ != nullptr && ctx_ != nullptr) release_(ctx_);
  if (handle_ != nullptr) dlclose(handle_);
}

void TFrameHookLibrary::Process(uint8_t* data[4], int linesize[4], int pixFmt, int width, int height,
                                int64_t ptsUs) const {
  process_(ctx_, data, linesize, pixFmt, width, height, ptsUs);
}

}  // namespace kx
