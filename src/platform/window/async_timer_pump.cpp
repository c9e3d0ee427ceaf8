/*
 * Sync starts the ticking, the timer thread pushes events of the registered type, and the main
 * thread passes those that Owns accepts to Deliver. Changing Enabled or Interval does nothing to a
 * running tick until Sync is called again.
 */
#include "platform/window/async_timer_pump.h"

#include <algorithm>
#include <cstdint>

#include "platform/forms/application.h"
#include "platform/scene/async_timer.h"

AsyncTimerPump::AsyncTimerPump() {
  eventType_ = SDL_RegisterEvents(1);
}

AsyncTimerPump::~AsyncTimerPump() {
  Stop();
}

Uint32 AsyncTimerPump::Tick(Uint32 interval, void* param) {
  // The event type travels in the pointer itself, so the thread never reads the pump's memory.
  SDL_Event e{};
  e.type = Uint32(reinterpret_cast<uintptr_t>(param));
  SDL_PushEvent(&e);
  return interval;
}

void AsyncTimerPump::Sync(TAsyncTimer& timer) {
  // SDL answers -1 when it has no event types left; the pump then never ticks.
  if (eventType_ == Uint32(-1)) return;
  const int interval = std::max(1, timer.Interval);
  if (timer.Enabled && (!id_ || interval != runningInterval_)) {
    Stop();
    if (!SDL_WasInit(SDL_INIT_TIMER)) SDL_InitSubSystem(SDL_INIT_TIMER);
    id_ =
        SDL_AddTimer(Uint32(interval), &AsyncTimerPump::Tick, reinterpret_cast<void*>(uintptr_t(eventType_)));
    runningInterval_ = interval;
  } else if (!timer.Enabled) {
    Stop();
  }
}

void AsyncTimerPump::Stop() {
  if (id_) SDL_RemoveTimer(id_);
  id_ = 0;
  runningInterval_ = 0;
}

bool AsyncTimerPump::Owns(const SDL_Event& e) const {
  return eventType_ != Uint32(-1) && e.type == eventType_;
}

void AsyncTimerPump::Deliver(TAsyncTimer& timer) {
  // A tick queued before the timer was disabled can still arrive, so Enabled is checked again.
  if (!timer.Enabled || !timer.OnTimer) return;
  forms::Application().Guard([&] { timer.OnTimer(); });
}
