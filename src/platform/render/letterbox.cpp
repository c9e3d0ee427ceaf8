/*
 * Scales and centres a frame within a window, and maps window positions back through the stored
 * rectangle.
 */
#include "platform/render/letterbox.h"

#include <algorithm>
#include <cmath>

Letterbox Letterbox::Fit(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  Letterbox box;
  if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return box;
  if (frameWidth == windowWidth && frameHeight == windowHeight) {
    box.Width = windowWidth;
    box.Height = windowHeight;
    return box;
  }
  // 800 x 600 in 1920 x 1080 gives min(2.4, 1.8) = 1.8, so 1440 x 1080 at X = 240.
  double scale = std::min(double(windowWidth) / frameWidth, double(windowHeight) / frameHeight);
  box.Width = std::max(1, int(std::lround(frameWidth * scale)));
  box.Height = std::max(1, int(std::lround(frameHeight * scale)));
  box.X = (windowWidth - box.Width) / 2;
  box.Y = (windowHeight - box.Height) / 2;
  return box;
}

void Letterbox::WindowToFrame(float wx, float wy, int frameWidth, int frameHeight, int& fx, int& fy) const {
  if (Width <= 0 || Height <= 0) {
    fx = fy = 0;
    return;
  }
  double x = (wx - X) * double(frameWidth) / Width;
  double y = (wy - Y) * double(frameHeight) / Height;
  // Positions over the bars land on the nearest edge pixel; the frame must be at least 1 x 1.
  fx = std::clamp(int(std::floor(x)), 0, frameWidth - 1);
  fy = std::clamp(int(std::floor(y)), 0, frameHeight - 1);
}
