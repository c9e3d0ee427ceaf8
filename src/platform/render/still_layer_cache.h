#pragma once
// The still part of a level frame (sky, background, walls and whatever else has not changed for a while),
// kept off-screen with its depth while the camera and the frame size stay the same. A frame then starts as a
// copy of it in an off-screen work frame of the same formats (a plain memory copy for a software renderer),
// gets what changes drawn over it, and is copied into the real frame once, colour only. With a software
// renderer that is far cheaper than shading the still pixels again: copies into the window's own buffers
// cost about as much as drawing, copies between buffers of one format almost nothing.
#include <epoxy/gl.h>

class StillLayerCache {
 public:
  StillLayerCache() = default;
  StillLayerCache(const StillLayerCache&) = delete;
  StillLayerCache& operator=(const StillLayerCache&) = delete;
  ~StillLayerCache();

  // Fits the buffers to the frame now bound for drawing (size and formats, so that what is drawn through
  // them comes out exactly as if drawn there); false when that frame's formats cannot be matched or the
  // driver refused before: then frames are drawn without the cache. New buffers hold nothing (Valid() false).
  bool Fit(int width, int height);
  bool Valid() const { return valid_; }
  void Invalidate() { valid_ = false; }
  // Draws the still picture: BeginStill() makes it the target, EndStill() marks it finished.
  void BeginStill();
  void EndStill();
  // Starts a frame as a copy of the still picture in the work frame and makes that the target; false (and the
  // cache off for good) when the driver refused.
  bool BeginFrame();
  // Copies the work frame's colour into the real frame and makes that the target again.
  void EndFrame();

 private:
  void Release();
  enum { kStill, kWork, kBuffers };
  GLuint framebuffer_[kBuffers] = {}, colour_[kBuffers] = {}, depth_[kBuffers] = {};
  GLint target_ = 0;  // the real frame's framebuffer
  GLenum colourFormat_ = 0, depthFormat_ = 0;
  int width_ = 0, height_ = 0;
  bool valid_ = false, broken_ = false;
};
