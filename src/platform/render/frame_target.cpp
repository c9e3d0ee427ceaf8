/*
 * Owns an off-screen framebuffer with colour and depth, and copies it to the window or into
 * memory. Resize must succeed before Bind or Present; after that a frame runs from Bind through
 * drawing to Present or Read. topFirst_ records which kind of colour buffer Resize obtained, and
 * Release, Bind, Present and Read all depend on it for the right delete call or row order.
 */
#include "platform/render/frame_target.h"

#include <algorithm>
#include <cstring>

#include "platform/render/frame_origin.h"

FrameTarget::~FrameTarget() {
  Release();
}

void FrameTarget::Release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  // Textures and renderbuffers have separate names in GL, so colour_ must go to the delete call of
  // its own kind; topFirst_ is therefore reset only after both tests.
  if (colour_ && topFirst_) glDeleteTextures(1, &colour_);
  if (colour_ && !topFirst_) glDeleteRenderbuffers(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = colour_ = depth_ = 0;
  width_ = height_ = 0;
  topFirst_ = false;
}

bool FrameTarget::Resize(int width, int height) {
  if (width == width_ && height == height_ && framebuffer_) return true;
  Release();
  if (TopFirstFramesSupported()) colour_ = MakeWindowOrderColour(width, height);
  // A zero from MakeWindowOrderColour, or no call at all, selects the renderbuffer, which keeps
  // its rows in GL's usual bottom-first order.
  topFirst_ = colour_ != 0;
  if (!topFirst_) {
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  }
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (topFirst_)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    Release();
    return false;
  }
  // The size is stored only for a complete framebuffer. After a failure it stays 0 with no
  // framebuffer, so the next Resize tries again instead of returning early.
  width_ = width;
  height_ = height;
  return true;
}

void FrameTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
  SetTopFirstDrawing(topFirst_);
}

void FrameTarget::Present(int drawableWidth, int drawableHeight) const {
  Letterbox box = Letterbox::Fit(width_, height_, drawableWidth, drawableHeight);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  bool exact = box.Width == width_ && box.Height == height_;
  if (!exact || box.X != 0 || box.Y != 0) {
    // A scissor rectangle left over from drawing would also limit the clear and leave old pixels
    // in the bars.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // GL counts the window's rows from the bottom; the letterbox from the top.
  int y0 = drawableHeight - (box.Y + box.Height);
  // Swapping the source's bottom and top makes the blit flip a top-first frame into GL's bottom-up
  // window coordinates. As for y0: a drawable height of 800 with a box at Y 20 and height 750
  // gives 800 - 770 = 30.
  glBlitFramebuffer(0, topFirst_ ? height_ : 0, width_, topFirst_ ? 0 : height_, box.X, y0, box.X + box.Width,
                    y0 + box.Height, GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TSnapshot FrameTarget::Read() const {
  if (!framebuffer_) return {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  TSnapshot shot = ReadBoundFrame(width_, height_, topFirst_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return shot;
}

TSnapshot ReadBoundFrame(int width, int height, bool topFirst) {
  TSnapshot shot;
  shot.Width = width;
  shot.Height = height;
  shot.Pixels.resize(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, shot.Pixels.data());
  // Bottom-up rows become top-down; the frame has no transparency of its own.
  const size_t rowBytes = size_t(width) * 4;
  std::vector<uint8_t> row(rowBytes);
  // Rows are swapped in pairs from the outside in. With height 5, rows 0 and 4, then 1 and 3
  // change places and row 2 stays; a top-first frame skips the loop.
  for (int top = 0, bottom = height - 1; !topFirst && top < bottom; ++top, --bottom) {
    uint8_t* a = shot.Pixels.data() + top * rowBytes;
    uint8_t* b = shot.Pixels.data() + bottom * rowBytes;
    std::memcpy(row.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, row.data(), rowBytes);
  }
  for (size_t i = 3; i < shot.Pixels.size(); i += 4) shot.Pixels[i] = 255;
  return shot;
}
