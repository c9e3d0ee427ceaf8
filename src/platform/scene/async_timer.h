#pragma once
// A timer whose own thread only signals; the window layer delivers OnTimer on the main thread.
#include <functional>

class TAsyncTimer {
 public:
  bool Enabled = false;
  int Interval = 1000;  // milliseconds
  std::function<void()> OnTimer;
};
