/*
 * Holds the replaceable factory for preview windows and drives one task's window from its worker
 * thread. TPreviewer::Show stores the picture and its time in members. It then passes the prebuilt
 * draw_ call to MainThreadQueue::Call, which blocks until Draw has run in the main thread. Draw
 * makes the window when it first needs one and drops it once the window reports that it was
 * closed.
 */
#include "engine/component/preview_surface.h"

#include <cstdio>
#include <mutex>

#include "engine/component/main_thread_queue.h"
#include "engine/options/option_records.h"

namespace kx {
namespace {

std::mutex g_factoryMutex;
TPreviewSurfaceFactory g_factory;

std::unique_ptr<TPreviewSurface> MakeSurface() {
  std::lock_guard lock(g_factoryMutex);
  // The factory is called while g_factoryMutex is held, so a concurrent SetPreviewSurfaceFactory
  // waits until the call is done.
  return g_factory ? g_factory() : nullptr;
}

}  // namespace

void SetPreviewSurfaceFactory(TPreviewSurfaceFactory factory) {
  std::lock_guard lock(g_factoryMutex);
  g_factory = std::move(factory);
}

std::string PreviewCaption(std::int64_t ptsUs) {
  if (ptsUs == kUnsetTime) return "N/A";
  // The magnitude comes from unsigned negation, so the most negative value does not overflow; the
  // sign is printed separately.
  const std::uint64_t us = ptsUs < 0 ? 0 - static_cast<std::uint64_t>(ptsUs) : static_cast<std::uint64_t>(ptsUs);
  const std::uint64_t ms = us / 1000;
  char text[40];
  // For example, 3725004000 µs gives 3725004 ms, which prints as "01:02:05.004"; the hours field
  // grows past two digits when needed.
  std::snprintf(text, sizeof text, "%s%.2llu:%.2llu:%.2llu.%.3llu", ptsUs < 0 ? "-" : "",
                static_cast<unsigned long long>(ms / 3600000), static_cast<unsigned long long>(ms / 60000 % 60),
                static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
  return text;
}

TPreviewer::TPreviewer() : draw_([this] { Draw(); }) {}

TPreviewer::~TPreviewer() {
  // The window was made in the main thread and is destroyed there too.
  if (surface_) MainThreadQueue::Instance().Call([this] { surface_.reset(); });
}

bool TPreviewer::Show(const TBitmap& picture, std::int64_t ptsUs, int frameNumber) {
  // Once closed, no further call reaches the main thread.
  if (closed_) return false;
  picture_ = &picture;
  ptsUs_ = ptsUs;
  frameNumber_ = frameNumber;
  MainThreadQueue::Instance().Call(draw_);
  return !closed_;
}

void TPreviewer::Draw() {
  if (!surface_) surface_ = MakeSurface();
  // Having no factory and having a window the user closed both set closed_, so Show answers false
  // in either case.
  closed_ = !surface_ || !surface_->Show(*picture_, ptsUs_, frameNumber_);
  if (closed_) surface_.reset();
}

}  // namespace kx
