#pragma once
// Runs a TAsyncTimer: while it is enabled, SDL's timer thread posts an event every Interval milliseconds and
// the main thread, receiving that event, calls OnTimer. The thread touches nothing but the event queue.
#include <SDL.h>

class TAsyncTimer;

class AsyncTimerPump {
 public:
  AsyncTimerPump();
  AsyncTimerPump(const AsyncTimerPump&) = delete;
  AsyncTimerPump& operator=(const AsyncTimerPump&) = delete;
  ~AsyncTimerPump();

  // Starts or stops the thread's ticking to match the timer's Enabled and Interval.
  void Sync(TAsyncTimer& timer);
  void Stop();
  // True for the events this pump posts.
  bool Owns(const SDL_Event& e) const;
  // The tick event arrived: run the handler if the timer is still enabled.
  void Deliver(TAsyncTimer& timer);

 private:
  static Uint32 Tick(Uint32 interval, void* param);
  Uint32 eventType_ = 0;
  SDL_TimerID id_ = 0;
  int runningInterval_ = 0;
};
