#pragma once
// Where the game's W x H frame sits in a window of another size: scaled as large as fits, keeping its
// proportions, centred, with black bars on the remaining sides. Rectangles are in pixels, origin top left.
// Positions are continuous: pixel n covers [n, n + 1), so the centre of a pixel is n + 0.5.

struct ScreenRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct Letterbox {
  int X = 0, Y = 0, Width = 0, Height = 0;  // the frame's place in the window
  int FrameWidth = 0, FrameHeight = 0;      // the frame's own size

  // Empty (all zero) when either size is not positive.
  static Letterbox Fit(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
  // The frame pixel under a window position, clamped to the frame; false when the position lies on a bar
  // (outside the frame's rectangle) or the letterbox is empty.
  bool WindowToFrame(double wx, double wy, int& fx, int& fy) const;
  // The window position of a frame position.
  void FrameToWindow(double fx, double fy, double& wx, double& wy) const;
};

namespace scene {

// A window of the given size placed as near as possible to where it was asked for, wholly inside the bounds;
// one larger than the bounds keeps to their top left corner.
ScreenRect KeepInside(const ScreenRect& window, const ScreenRect& bounds);

// The window size for a W x H frame on a screen area of the given size: the frame's own size when it fits,
// else the largest size of the frame's proportions that does.
ScreenRect FitSize(int frameWidth, int frameHeight, int areaWidth, int areaHeight);

}  // namespace scene
