/*
 * Computes where a scaled frame sits in a window and converts positions between the two. Fit
 * produces the rectangle and keeps the frame size beside it, and both conversions rely on those
 * stored values. KeepInside and FitSize handle the window itself, FitSize by borrowing Fit's
 * scaling.
 */
#include "platform/scene/letterbox.h"

#include <algorithm>
#include <cmath>

Letterbox Letterbox::Fit(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  Letterbox box;
  if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return box;
  box.FrameWidth = frameWidth;
  box.FrameHeight = frameHeight;
  if (frameWidth == windowWidth && frameHeight == windowHeight) {
    box.Width = windowWidth;
    box.Height = windowHeight;
    return box;
  }
  // The smaller ratio makes both sides fit: 800 x 600 in 1920 x 1080 gives min(2.4, 1.8) = 1.8, so
  // the box is 1440 x 1080 with X = 240.
  const double scale = std::min(double(windowWidth) / frameWidth, double(windowHeight) / frameHeight);
  // A very thin frame could round to 0 pixels; the lower limit of 1 keeps the box from counting as
  // empty.
  box.Width = std::clamp(int(std::lround(frameWidth * scale)), 1, windowWidth);
  box.Height = std::clamp(int(std::lround(frameHeight * scale)), 1, windowHeight);
  box.X = (windowWidth - box.Width) / 2;
  box.Y = (windowHeight - box.Height) / 2;
  return box;
}

bool Letterbox::WindowToFrame(double wx, double wy, int& fx, int& fy) const {
  if (Width <= 0 || Height <= 0 || FrameWidth <= 0 || FrameHeight <= 0) {
    fx = fy = 0;
    return false;
  }
  const double x = (wx - X) * FrameWidth / Width;
  const double y = (wy - Y) * FrameHeight / Height;
  fx = std::clamp(int(std::floor(x)), 0, FrameWidth - 1);
  fy = std::clamp(int(std::floor(y)), 0, FrameHeight - 1);
  return wx >= X && wx < X + Width && wy >= Y && wy < Y + Height;
}

void Letterbox::FrameToWindow(double fx, double fy, double& wx, double& wy) const {
  wx = FrameWidth > 0 ? X + fx * Width / FrameWidth : X;
  wy = FrameHeight > 0 ? Y + fy * Height / FrameHeight : Y;
}

namespace scene {

ScreenRect KeepInside(const ScreenRect& window, const ScreenRect& bounds) {
  ScreenRect placed = window;
  // The outer max must win: a window 2000 wide in bounds 1920 wide from 0 gets at most -80 from
  // the min, and the max brings it back to 0.
  placed.X = std::max(bounds.X, std::min(window.X, bounds.X + bounds.Width - window.Width));
  placed.Y = std::max(bounds.Y, std::min(window.Y, bounds.Y + bounds.Height - window.Height));
  return placed;
}

ScreenRect FitSize(int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
  if (frameWidth <= areaWidth && frameHeight <= areaHeight) return {0, 0, frameWidth, frameHeight};
  const Letterbox box = Letterbox::Fit(frameWidth, frameHeight, areaWidth, areaHeight);
  // An area without a positive size gives an empty box, so the frame keeps its own size.
  if (box.Width <= 0) return {0, 0, frameWidth, frameHeight};
  return {0, 0, box.Width, box.Height};
}

}  // namespace scene
