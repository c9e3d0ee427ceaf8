#pragma once
// The still part of a frame (sky, background, walls and whatever else has not changed for a while), kept
// off-screen with its depth while the camera and the frame size stay the same, in layers each drawn over a
// copy of the one before: the still picture; the settled objects (those that changed once but stand now), so
// a change among them redraws only them; the grid's lines; the HUD and GUI. A frame then starts as a copy of
// the topmost valid layer, colour and depth, straight into the real frame, and gets what changes drawn over
// it. With a software renderer that is far cheaper than shading the still pixels again. The buffers keep
// their top row first where the driver allows (frame_origin.h), the order the window keeps its own buffers
// in, so the copy is a memory copy (about 1 ms for colour and depth at 1024 x 768).
#include <epoxy/gl.h>

#include <array>
#include <vector>

class StillLayerCache {
 public:
  StillLayerCache() = default;
  StillLayerCache(const StillLayerCache&) = delete;
  StillLayerCache& operator=(const StillLayerCache&) = delete;
  ~StillLayerCache();

  // Fits the buffers to the frame now bound for drawing (size and formats, so that what is drawn through
  // them comes out exactly as if drawn there); false when that frame's formats cannot be matched or the
  // driver refused before: then frames are drawn without the cache. New buffers hold nothing (not valid).
  // targetTopFirst: the real frame keeps its top row first.
  bool Fit(int width, int height, bool targetTopFirst);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool TopFirst() const { return topFirst_; }
  bool StillValid() const { return stillValid_; }
  bool SettledValid() const { return settledValid_; }
  void Invalidate() { stillValid_ = settledValid_ = griddedValid_ = toppedValid_ = false; }
  // Draws the still picture: BeginStill() makes it the target, EndStill() marks it finished.
  void BeginStill();
  void EndStill();
  // Draws the settled picture: BeginSettled() makes it a copy of the still one and the target (false, and the
  // cache off for good, when the driver refused the copy), EndSettled() marks it finished.
  // The Begin functions of this and the pictures over it take a rectangle (x, y, width, height in the
  // buffers' own pixels, rows as they count them) to draw a picture again inside it alone, the rest kept:
  // then the pictures over it stay valid, to be drawn again inside the same rectangle (or invalidated).
  bool BeginSettled(const int* rect = nullptr);
  void EndSettled();
  // The settled picture with the lines of the grid drawn over it (they cost a software renderer about as
  // much as all else in a kept frame): BeginGridded() makes it a copy of the settled one and the target,
  // EndGridded() marks it finished.
  // Without lines (the grid switched off, as a level starts) the gridded picture is the settled one itself:
  // no copy and no buffer of its own.
  bool GriddedValid() const { return griddedValid_; }
  bool BeginGridded(const int* rect = nullptr, bool lines = true);
  void InvalidateGridded() { griddedValid_ = toppedValid_ = false; }
  void EndGridded();
  // The gridded picture with the HUD and GUI drawn over it, likewise.
  bool ToppedValid() const { return toppedValid_; }
  bool BeginTopped(const int* rect = nullptr);
  void InvalidateTopped() { toppedValid_ = false; }
  void EndTopped();
  // Starts the real frame as a copy of the settled picture, colour and depth, and leaves it the target; false
  // (and the cache off for good) when the driver refused. With `plain` (rectangles x, y, width, height in the
  // real frame's pixels, rows as it counts them), the frame starts from the gridded picture instead (the
  // topped one with `topped`), with the settled one's pixels in those rectangles: what is drawn over them
  // there then gets the grid (and the HUD) drawn over it again. Depth is then copied only inside them, the
  // only places where anything is drawn. The copies are memory copies where the row orders allow.
  bool BeginFrame(const std::vector<std::array<int, 4>>* plain = nullptr, bool topped = false);
  // The frame cleared and the still planes (the level's background) drawn on it, at the size they are shown:
  // the still picture, when it is drawn again at the same camera, starts as a copy of it instead of reading
  // the background's picture at every pixel once more. Made when first needed. BeginBackdrop() makes it the
  // target (false when the driver refused it); EndBackdrop() marks it finished and makes the still picture
  // (intoStill) or the real frame the target again; CopyBackdrop() copies it, colour and depth, there.
  bool BackdropValid() const { return backdropValid_; }
  bool BeginBackdrop();
  void EndBackdrop(bool intoStill);
  bool CopyBackdrop(bool intoStill);
  // Lets the backdrop go (6 MB at 1024 x 768): it pays only while the still picture is drawn again and again
  // at one camera. It is made again when next wanted.
  void ReleaseBackdrop();
  // The real frame keeps its top row first (rows of `plain` count from the top).
  bool TargetTopFirst() const { return targetTopFirst_; }

 private:
  void Release();
  bool Copy(int from, int to, const int* rect = nullptr,
            GLbitfield mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  bool CopyOut(int from, const int* rect, GLbitfield mask);
  bool MakeBuffer(int buffer);
  void ReleaseBuffer(int buffer);
  void BindOwn(int buffer);
  void BindTarget();
  int Gridded() const { return griddedIsSettled_ ? kSettled : kGridded; }
  enum { kStill, kSettled, kGridded, kTopped, kBackdrop, kBuffers };
  GLuint framebuffer_[kBuffers] = {}, colour_[kBuffers] = {};
  GLuint depth_[kBuffers] = {};  // 0 for the gridded and topped pictures: they draw on the settled one's
  GLint target_ = 0;             // the real frame's framebuffer
  GLenum colourFormat_ = 0, depthFormat_ = 0;
  int width_ = 0, height_ = 0;
  bool topFirst_ = false;        // the buffers' colour is a window-order texture kept top row first
  bool targetTopFirst_ = false;  // and the real frame's rows
  bool stillValid_ = false, settledValid_ = false, griddedValid_ = false, toppedValid_ = false,
       backdropValid_ = false, backdropRefused_ = false, broken_ = false;
  bool griddedIsSettled_ = false;  // see BeginGridded
};
