#pragma once
// Where the game's W x H frame sits in a window of another size: scaled as large as fits, keeping its
// proportions, centred, with black bars on the remaining sides. Rectangles are in pixels, origin top left.

struct Letterbox {
  int X = 0, Y = 0, Width = 0, Height = 0;  // the frame's place in the window

  static Letterbox Fit(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
  // A window pixel position as a position in the frame, clamped to the frame.
  void WindowToFrame(float wx, float wy, int frameWidth, int frameHeight, int& fx, int& fy) const;
};
