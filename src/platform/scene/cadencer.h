#pragma once
// Turns real time into progress calls. With FixedDeltaTime > 0 it makes one call per whole step that fits in
// the time passed (several in a row to catch up, none when less has passed); time passing while disabled does
// not count, so re-enabling causes no burst. The clock is given by the caller, so tests step it exactly.
#include <functional>

class TGLScene;

class TGLCadencer {
 public:
  TGLScene* Scene = nullptr;
  double FixedDeltaTime = 0;
  double MinDeltaTime = 0, MaxDeltaTime = 0;
  std::function<void(double deltaTime, double newTime)> OnProgress;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // The cadencer's own time: real time passed while enabled.
  double CurrentTime() const { return current_; }
  // Advances to the real clock `now` (seconds).
  void Progress(double now);

 private:
  bool enabled_ = false;
  bool haveLast_ = false;
  double last_ = 0;
  double pending_ = 0;
  double current_ = 0;
  unsigned generation_ = 0;  // bumped by every switch, so a progress loop notices one made by its handler
};
