/*
 * Keeps the title in a function-local static string, created empty on first use and replaced by
 * moving.
 */
#include "app/application_title.h"

namespace kx {
namespace {

std::string& Title() {
  static std::string title;
  return title;
}

}  // namespace

const std::string& ApplicationTitle() { return Title(); }

void SetApplicationTitle(std::string title) { Title() = std::move(title); }

}  // namespace kx
