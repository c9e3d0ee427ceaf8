#pragma once
// A small floating-point RGBA canvas for drawing the game's pictures: anti-aliased shapes from signed
// distances, gradients, coverage masks (text, glows) and BMP output through SDL. Colours are straight (not
// premultiplied) alpha in 0..1; drawing is "source over". Pixel centres sit at (x + 0.5, y + 0.5).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
// 0xRRGGBB with an alpha.
inline Rgba Hex(uint32_t rgb, float a = 1) {
  return {float((rgb >> 16) & 255) / 255, float((rgb >> 8) & 255) / 255, float(rgb & 255) / 255, a};
}
inline Rgba WithAlpha(Rgba c, float a) {
  return {c.r, c.g, c.b, a};
}
inline Rgba Scaled(Rgba c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// Colour stops at positions 0..1, linearly interpolated and clamped at the ends.
class Gradient {
 public:
  Gradient(std::initializer_list<std::pair<float, Rgba>> stops) : stops_(stops) {}
  Rgba At(float t) const;

 private:
  std::vector<std::pair<float, Rgba>> stops_;
};

// Signed distances (negative inside) of the shapes the pictures are built from.
float SdBox(float px, float py, float x0, float y0, float x1, float y1, float radius = 0);
float SdCircle(float px, float py, float cx, float cy, float r);
float SdSegment(float px, float py, float ax, float ay, float bx, float by);
// Coverage of a pixel by a shape whose signed distance at the pixel centre is d (one-pixel soft edge).
inline float CoverageOf(float d) {
  return Clamp01(0.5f - d);
}

struct Point {
  float x, y;
};
// Signed distance to a closed polygon (any simple outline; even-odd inside test).
float SdPolygon(float px, float py, const std::vector<Point>& points);

// A single-channel coverage picture: text, glows, shadows.
struct Mask {
  int Width = 0, Height = 0;
  std::vector<float> Alpha;

  Mask() = default;
  Mask(int w, int h) : Width(w), Height(h), Alpha(size_t(w) * h, 0.0f) {}
  float At(int x, int y) const {
    return x < 0 || y < 0 || x >= Width || y >= Height ? 0.0f : Alpha[size_t(y) * Width + x];
  }
  float& Ref(int x, int y) { return Alpha[size_t(y) * Width + x]; }
  // A copy enlarged by a border on every side (room for blurs and outlines).
  Mask Padded(int border) const;
  // Three box-blur passes: close to a Gaussian of about this radius.
  void Blur(int radius);
  // Coverage grown by a round brush of this radius (outlines).
  Mask Dilated(float radius) const;
};

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {0, 0, 0, 1});
  int Width() const { return width_; }
  int Height() const { return height_; }

  Rgba Get(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  void Set(int x, int y, Rgba c) { pixels_[size_t(y) * width_ + x] = c; }
  void Blend(int x, int y, Rgba c, float coverage);
  // Adds light (for glows): colour times amount, clamped later at output.
  void AddLight(int x, int y, Rgba c, float amount);

  // Every pixel := paint(x + 0.5, y + 0.5).
  template <class Paint>
  void Shade(Paint paint) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Set(x, y, paint(x + 0.5f, y + 0.5f));
  }
  // Blends paint(x, y) with coverage cover(x, y) over the pixels of the box [x0, x1) x [y0, y1).
  template <class Cover, class Paint>
  void Fill(float x0, float y0, float x1, float y1, Cover cover, Paint paint) {
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(width_, int(std::ceil(x1)) + 1), iy1 = std::min(height_, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) {
        float px = x + 0.5f, py = y + 0.5f;
        float c = cover(px, py);
        if (c > 0) Blend(x, y, paint(px, py), c);
      }
  }

  // The usual shapes, with a solid colour or a paint function (x, y) -> Rgba.
  template <class Paint>
  void FillRect(float x0, float y0, float x1, float y1, Paint paint, float radius = 0) {
    Fill(
        x0, y0, x1, y1, [=](float px, float py) { return CoverageOf(SdBox(px, py, x0, y0, x1, y1, radius)); },
        paint);
  }
  void FillRect(float x0, float y0, float x1, float y1, Rgba c, float radius = 0) {
    FillRect(
        x0, y0, x1, y1, [c](float, float) { return c; }, radius);
  }
  void StrokeRect(float x0, float y0, float x1, float y1, float width, Rgba c, float radius = 0);
  template <class Paint>
  void FillCircle(float cx, float cy, float r, Paint paint) {
    Fill(
        cx - r, cy - r, cx + r, cy + r,
        [=](float px, float py) { return CoverageOf(SdCircle(px, py, cx, cy, r)); }, paint);
  }
  void FillCircle(float cx, float cy, float r, Rgba c) {
    FillCircle(cx, cy, r, [c](float, float) { return c; });
  }
  void StrokeCircle(float cx, float cy, float r, float width, Rgba c);
  void Line(float ax, float ay, float bx, float by, float width, Rgba c);
  template <class Paint>
  void FillPolygon(const std::vector<Point>& points, Paint paint) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Point& p : points) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Fill(
        x0, y0, x1, y1, [&](float px, float py) { return CoverageOf(SdPolygon(px, py, points)); }, paint);
  }
  void FillPolygon(const std::vector<Point>& points, Rgba c) {
    FillPolygon(points, [c](float, float) { return c; });
  }
  // A soft round light: colour added with a smooth fall-off to zero at radius.
  void Glow(float cx, float cy, float radius, Rgba c, float strength);

  // Blends a mask placed with its top-left pixel at (x, y), coloured by paint(canvas x, canvas y).
  template <class Paint>
  void DrawMask(const Mask& mask, int x, int y, Paint paint, float opacity = 1) {
    for (int my = 0; my < mask.Height; ++my) {
      int cy = y + my;
      if (cy < 0 || cy >= height_) continue;
      for (int mx = 0; mx < mask.Width; ++mx) {
        int cx = x + mx;
        if (cx < 0 || cx >= width_) continue;
        float a = mask.At(mx, my) * opacity;
        if (a > 0) Blend(cx, cy, paint(cx + 0.5f, cy + 0.5f), a);
      }
    }
  }
  void DrawMask(const Mask& mask, int x, int y, Rgba c, float opacity = 1) {
    DrawMask(
        mask, x, y, [c](float, float) { return c; }, opacity);
  }
  // Copies another canvas (its alpha blended) with its top-left corner at (x, y).
  void Draw(const Canvas& other, int x, int y);

  // Writes a Windows BMP through SDL: 24-bit, or 32-bit with the alpha channel. Dithering hides the banding
  // of soft gradients in 8-bit channels; it is seeded by the pixel position, so output is reproducible.
  void SaveBmp(const std::string& path, bool withAlpha, bool dither) const;

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};
