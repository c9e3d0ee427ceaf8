/*
 * Keeps pictures of a frame in framebuffers of matching size and format, stacked in stages: still,
 * settled, gridded and topped, with a backdrop that can start the still picture or the frame. Fit
 * comes first, as it notes the target and makes the buffers. A Begin call that succeeds leaves a
 * stage's buffer bound for drawing, and the matching End marks it valid and binds what was in use
 * before. BeginFrame copies the most finished usable stage to the target. A failed copy releases
 * all the pictures and sets broken_, which makes Fit refuse.
 */
#include "platform/render/still_layer_cache.h"

#include <algorithm>

#include "platform/render/frame_origin.h"

namespace {

struct Formats {
  GLenum Colour = 0, Depth = 0;
};

// The type is asked first because asking for the size of an absent attachment is a GL error;
// absent counts as 0 bits.
GLint AttachmentSize(GLenum attachment, GLenum what) {
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return 0;
  GLint size = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, what, &size);
  return size;
}

// The internal formats that match the frame bound for drawing; 0 where there is no match.
Formats FormatsOfDrawFrame() {
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  // The window's own framebuffer, number 0, names its attachments differently from framebuffer
  // objects.
  const GLenum colour = bound ? GL_COLOR_ATTACHMENT0 : GL_BACK_LEFT;
  const GLenum depth = bound ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
  const GLenum stencil = bound ? GL_STENCIL_ATTACHMENT : GL_STENCIL;
  const GLint r = AttachmentSize(colour, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
  const GLint g = AttachmentSize(colour, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
  const GLint b = AttachmentSize(colour, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
  const GLint a = AttachmentSize(colour, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
  const GLint d = AttachmentSize(depth, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
  // The depth buffer's own stencil bits count too: a copy of depth needs the very same layout.
  const GLint s = std::max(AttachmentSize(stencil, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE),
                           AttachmentSize(depth, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE));
  Formats f;
  // Only exact matches count: 8-8-8 with 8 bits of alpha gives GL_RGBA8, while 2 bits of alpha
  // gives 0, and Fit then declines to cache.
  if (r == 8 && g == 8 && b == 8) f.Colour = a == 8 ? GL_RGBA8 : a == 0 ? GL_RGB8 : 0;
  if (r == 5 && g == 6 && b == 5 && a == 0) f.Colour = GL_RGB565;
  if (d == 24) f.Depth = s == 8 ? GL_DEPTH24_STENCIL8 : s == 0 ? GL_DEPTH_COMPONENT24 : 0;
  if (d == 16 && s == 0) f.Depth = GL_DEPTH_COMPONENT16;
  if (d == 32 && s == 0) f.Depth = GL_DEPTH_COMPONENT32;
  return f;
}

}  // namespace

StillLayerCache::~StillLayerCache() {
  Release();
}

void StillLayerCache::ReleaseBuffer(int i) {
  if (framebuffer_[i]) glDeleteFramebuffers(1, &framebuffer_[i]);
  // topFirst_ tells whether the colour name is a texture or a renderbuffer, so it must not change
  // while buffers made under it exist.
  if (colour_[i] && topFirst_) glDeleteTextures(1, &colour_[i]);
  if (colour_[i] && !topFirst_) glDeleteRenderbuffers(1, &colour_[i]);
  if (depth_[i]) glDeleteRenderbuffers(1, &depth_[i]);
  framebuffer_[i] = colour_[i] = depth_[i] = 0;
}

void StillLayerCache::Release() {
  for (int i = 0; i < kBuffers; ++i) ReleaseBuffer(i);
  colourFormat_ = depthFormat_ = 0;
  width_ = height_ = 0;
  topFirst_ = false;
  stillValid_ = settledValid_ = griddedValid_ = toppedValid_ = backdropValid_ = false;
  griddedIsSettled_ = false;
}

bool StillLayerCache::Fit(int width, int height, bool targetTopFirst) {
  if (broken_) return false;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target_);
  targetTopFirst_ = targetTopFirst;
  const Formats f = FormatsOfDrawFrame();
  if (!f.Colour || !f.Depth) {
    // An unsuitable frame does not set broken_, so a later frame with other formats can still be
    // cached.
    Release();
    return false;
  }
  // Eight bits a channel hold the same colours in the window's byte order; 16-bit frames keep their format.
  const bool topFirst = f.Colour != GL_RGB565 && TopFirstFramesSupported();
  // When nothing has changed, the buffers and their valid flags stay as they are; otherwise
  // Release clears them and each picture must be drawn anew.
  if (framebuffer_[kStill] && width == width_ && height == height_ && f.Colour == colourFormat_ &&
      f.Depth == depthFormat_ && topFirst == topFirst_)
    return true;
  Release();
  topFirst_ = topFirst;
  colourFormat_ = f.Colour;
  depthFormat_ = f.Depth;
  width_ = width;
  height_ = height;
  // Buffers are made in index order, and kTopped attaches the settled picture's depth, so kSettled
  // must have the lower index.
  bool complete = true;
  // The backdrop and the gridded picture are made when first needed.
  for (int i = 0; i < kBuffers; ++i)
    if (i != kBackdrop && i != kGridded) complete = MakeBuffer(i) && complete;
  // MakeBuffer leaves its own framebuffer bound, so the target is bound again before anything is
  // released or drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target_));
  if (!complete) {
    Release();
    broken_ = true;
    return false;
  }
  return true;
}

// Leaves the new framebuffer bound. On failure the parts already made stay in the arrays for the
// caller to release.
bool StillLayerCache::MakeBuffer(int i) {
  if (topFirst_) {
    colour_[i] = MakeWindowOrderColour(width_, height_);
  } else {
    glGenRenderbuffers(1, &colour_[i]);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_[i]);
    glRenderbufferStorage(GL_RENDERBUFFER, colourFormat_, width_, height_);
  }
  // The grid and the HUD write no depth: the pictures drawn over the settled one use its depth buffer.
  const bool sharesDepth = i == kGridded || i == kTopped;
  if (!sharesDepth) {
    glGenRenderbuffers(1, &depth_[i]);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_[i]);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat_, width_, height_);
  }
  glGenFramebuffers(1, &framebuffer_[i]);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_[i]);
  if (topFirst_)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_[i], 0);
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_[i]);
  // A depth format with stencil bits goes on the combined attachment point.
  glFramebufferRenderbuffer(
      GL_FRAMEBUFFER, depthFormat_ == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
      GL_RENDERBUFFER, sharesDepth ? depth_[kSettled] : depth_[i]);
  return colour_[i] && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The viewport and the row order go with the buffer, so drawing that follows lands the right way
// up.
void StillLayerCache::BindOwn(int buffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_[buffer]);
  glViewport(0, 0, width_, height_);
  SetTopFirstDrawing(topFirst_);
}

void StillLayerCache::BindTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target_));
  SetTopFirstDrawing(targetTopFirst_);
}

void StillLayerCache::BeginStill() {
  // The later stages are built on this picture and fall with it. The flags are cleared before
  // drawing, so an unfinished picture is never taken for a valid one.
  stillValid_ = settledValid_ = griddedValid_ = toppedValid_ = false;
  BindOwn(kStill);
}

void StillLayerCache::EndStill() {
  stillValid_ = true;
  BindTarget();
}

bool StillLayerCache::Copy(int from, int to, const int* rect, GLbitfield mask) {
  // Errors left by earlier calls are drained, so that the check after the blit sees only this
  // copy's own.
  while (glGetError() != GL_NO_ERROR) {
  }
  // The rectangle is x, y, width, height in the buffers' own row order: {10, 20, 30, 40} covers x
  // 10 to 40 and y 20 to 60.
  const int x0 = rect ? rect[0] : 0, y0 = rect ? rect[1] : 0;
  const int x1 = rect ? rect[0] + rect[2] : width_, y1 = rect ? rect[1] + rect[3] : height_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_[from]);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_[to]);
  // The scissor test, if enabled, limits this copy too.
  glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, mask, GL_NEAREST);
  if (glGetError() != GL_NO_ERROR) {
    BindTarget();
    Release();
    broken_ = true;
    return false;
  }
  // On success the destination is left bound, ready to be drawn over.
  BindOwn(to);
  return true;
}

bool StillLayerCache::BeginSettled(const int* rect) {
  settledValid_ = false;
  // With a rectangle the later stages keep their flags, so the caller must redo the same rectangle
  // in them too.
  if (!rect) griddedValid_ = toppedValid_ = false;
  return stillValid_ && !broken_ && Copy(kStill, kSettled, rect);
}

void StillLayerCache::EndSettled() {
  // Set without any check, so this may only follow a BeginSettled that returned true.
  settledValid_ = true;
  BindTarget();
}

bool StillLayerCache::BeginGridded(const int* rect, bool lines) {
  griddedValid_ = false;
  if (!rect) toppedValid_ = false;
  if (!settledValid_ || broken_) return false;
  // Without lines the settled picture itself serves as the gridded one, and the separate buffer is
  // freed. A switch either way drops the topped picture, which was built on the other.
  if (!lines) {
    if (!griddedIsSettled_) {
      ReleaseBuffer(kGridded);
      griddedIsSettled_ = true;
      toppedValid_ = false;
    }
    BindOwn(kSettled);
    return true;
  }
  if (griddedIsSettled_ || !framebuffer_[kGridded]) {
    if (rect) return false;  // a new buffer holds nothing yet: it is drawn whole first
    griddedIsSettled_ = false;
    toppedValid_ = false;
    if (!MakeBuffer(kGridded)) {
      BindTarget();
      Release();
      broken_ = true;
      return false;
    }
  }
  // Colour only: both framebuffers share one depth buffer, which already holds the settled depth.
  return Copy(kSettled, kGridded, rect, GL_COLOR_BUFFER_BIT);
}

void StillLayerCache::EndGridded() {
  griddedValid_ = true;
  BindTarget();
}

bool StillLayerCache::BeginTopped(const int* rect) {
  toppedValid_ = false;
  return griddedValid_ && !broken_ && Copy(Gridded(), kTopped, rect, GL_COLOR_BUFFER_BIT);
}

void StillLayerCache::EndTopped() {
  toppedValid_ = true;
  BindTarget();
}

// With valid gridded content, the whole frame gets that picture's colour, and each plain rectangle
// then gets the settled colour and depth, without grid or HUD, so those must be drawn there again.
// An empty list copies no depth at all. Without it, the settled picture is copied whole with its
// depth.
bool StillLayerCache::BeginFrame(const std::vector<std::array<int, 4>>* plain, bool topped) {
  if (!settledValid_ || broken_) return false;
  const bool gridded = plain && griddedValid_;
  const int from = !gridded ? kSettled : topped && toppedValid_ ? kTopped : Gridded();
  if (!gridded) return CopyOut(from, nullptr, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Outside the rectangles nothing is drawn that tests depth, so depth is copied only inside them: a copy of
  // depth costs the software renderer about as much as one of colour.
  if (!CopyOut(from, nullptr, GL_COLOR_BUFFER_BIT)) return false;
  for (const auto& rect : *plain)
    if (!CopyOut(kSettled, rect.data(), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)) return false;
  return true;
}

bool StillLayerCache::CopyOut(int from, const int* rect, GLbitfield mask) {
  while (glGetError() != GL_NO_ERROR) {
  }
  // The rectangle is the real frame's; the buffers count their rows the other way when the row orders differ.
  const bool flip = topFirst_ != targetTopFirst_;
  // With differing row orders and a height of 100, target rows 10 to 30 are read from 90 down to
  // 70, which also turns the picture over.
  const int x0 = rect ? rect[0] : 0, x1 = rect ? rect[0] + rect[2] : width_;
  const int y0 = rect ? rect[1] : 0, y1 = rect ? rect[1] + rect[3] : height_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_[from]);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target_));
  if (flip)
    glBlitFramebuffer(x0, height_ - y0, x1, height_ - y1, x0, y0, x1, y1, mask, GL_NEAREST);
  else
    glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, mask, GL_NEAREST);
  const bool ok = glGetError() == GL_NO_ERROR;
  // The target is bound again before a failure deletes the buffers.
  BindTarget();
  if (!ok) {
    Release();
    broken_ = true;
  }
  return ok;
}

bool StillLayerCache::BeginBackdrop() {
  backdropValid_ = false;
  // The still buffer's presence shows that Fit has succeeded, so the size and formats for a new
  // buffer are known.
  if (broken_ || backdropRefused_ || !framebuffer_[kStill]) return false;
  if (!framebuffer_[kBackdrop] && !MakeBuffer(kBackdrop)) {
    // Not worth giving up the other pictures for: only this one goes, and is not asked for again.
    ReleaseBuffer(kBackdrop);
    // Release does not clear this flag, so a new frame size does not bring another attempt.
    backdropRefused_ = true;
    BindTarget();
    return false;
  }
  BindOwn(kBackdrop);
  return true;
}

void StillLayerCache::EndBackdrop(bool intoStill) {
  backdropValid_ = true;
  // The backdrop may be made in the middle of drawing the still picture; drawing then goes on in
  // that buffer.
  if (intoStill)
    BindOwn(kStill);
  else
    BindTarget();
}

void StillLayerCache::ReleaseBackdrop() {
  backdropValid_ = false;
  // Only this buffer goes; BeginBackdrop makes it again when it is next wanted.
  ReleaseBuffer(kBackdrop);
}

bool StillLayerCache::CopyBackdrop(bool intoStill) {
  if (!backdropValid_ || broken_) return false;
  // Afterwards drawing goes to the still buffer or to the target, whichever received the copy.
  return intoStill ? Copy(kBackdrop, kStill)
                   : CopyOut(kBackdrop, nullptr, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
