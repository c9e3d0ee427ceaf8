#pragma once
// The off-screen W x H frame the game is drawn into. The game always works in the resolution the player
// chose; presenting copies the frame to the window, scaled into a letterbox when the window got another size,
// and a snapshot reads the last finished frame whatever happened to the window's own buffers since. Where the
// driver allows, the frame keeps its top row first in the window's byte order (frame_origin.h): an unscaled
// present is then a plain memory copy.
#include <epoxy/gl.h>

#include "platform/scene/letterbox.h"
#include "platform/scene/viewer.h"

// The width x height frame bound for reading as 32-bit BGRA, rows top to bottom, alpha opaque; topFirst:
// that frame keeps its top row first.
TSnapshot ReadBoundFrame(int width, int height, bool topFirst);

class FrameTarget {
 public:
  FrameTarget() = default;
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;
  ~FrameTarget();

  // (Re)creates the buffers for a frame of this size; false when the driver refuses them.
  bool Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Makes the frame the target of drawing, with the viewport covering it and the row order set for it.
  void Bind() const;
  bool TopFirst() const { return topFirst_; }
  // Copies the frame into the window's back buffer (drawable size) inside the letterbox.
  void Present(int drawableWidth, int drawableHeight) const;
  // The frame as 32-bit BGRA, rows top to bottom, alpha opaque.
  TSnapshot Read() const;
  // Lets the buffers go (6 MB at 1024 x 768) while frames are drawn straight into the window; the next
  // Resize makes them again.
  void Release();

 private:
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool topFirst_ = false;  // colour_ is a window-order texture kept top row first
};
