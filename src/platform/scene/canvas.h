#pragma once
// A 2D drawing surface over the frame (pixels, origin top left). It records what is drawn; the renderer
// replays the record over the frame.
#include <vector>

#include "platform/scene/scene_types.h"

class TGLCanvas {
 public:
  struct Stroke {
    enum Kind { Ellipse, Line } Shape;
    float X1, Y1, X2, Y2;
    TColor Color;
    float Width;
  };
  TGLCanvas(int width, int height) : Width(width), Height(height) {}
  int Width, Height;
  TColor PenColor = clr::White;  // alpha is taken from PenAlpha
  float PenAlpha = 1;
  float PenWidth = 1;
  // An ellipse inside the box (x1, y1)-(x2, y2).
  void Ellipse(float x1, float y1, float x2, float y2) { Add(Stroke::Ellipse, x1, y1, x2, y2); }
  void Line(float x1, float y1, float x2, float y2) { Add(Stroke::Line, x1, y1, x2, y2); }
  std::vector<Stroke> Strokes;

 private:
  void Add(Stroke::Kind kind, float x1, float y1, float x2, float y2) {
    TColor c = PenColor;
    c.A = PenAlpha;
    Strokes.push_back({kind, x1, y1, x2, y2, c, PenWidth});
  }
};
