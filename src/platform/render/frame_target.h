#pragma once
// The off-screen W x H frame the game is drawn into. The game always works in the resolution the player
// chose; presenting copies the frame to the window, scaled into a letterbox when the window got another size,
// and a snapshot reads the last finished frame whatever happened to the window's own buffers since.
#include <epoxy/gl.h>

#include "platform/scene/letterbox.h"
#include "platform/scene/viewer.h"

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
  // Makes the frame the target of drawing, with the viewport covering it.
  void Bind() const;
  // Copies the frame into the window's back buffer (drawable size) inside the letterbox.
  void Present(int drawableWidth, int drawableHeight) const;
  // The frame as 32-bit BGRA, rows top to bottom, alpha opaque.
  TSnapshot Read() const;

 private:
  void Release();
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};
