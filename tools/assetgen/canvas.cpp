/*
 * Turns shape geometry into blended pixels, then into BMP files. The stroke and line methods hand
 * Fill a coverage function built from a signed distance, and Fill calls Blend for the pixels that
 * are at least partly covered. Blend and AddLight index the pixel array without a bounds check, so
 * their callers clip to the canvas first. Added light may push a channel above 1; the excess stays
 * in the float pixels until SaveBmp clamps it, so later blends still mix with the brighter value.
 */
#include "canvas.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "noise.h"

Rgba Gradient::At(float t) const {
  if (t <= stops_.front().first) return stops_.front().second;
  // Needs at least one stop, in ascending order, because the first stop at or beyond t closes the
  // segment. Between stops at 0.35 and 0.62, t = 0.485 gives 0.135 / 0.27, an even mix of the two
  // colours.
  for (size_t i = 1; i < stops_.size(); ++i)
    if (t <= stops_[i].first) {
      float span = stops_[i].first - stops_[i - 1].first;
      return Mix(stops_[i - 1].second, stops_[i].second, span > 0 ? (t - stops_[i - 1].first) / span : 1);
    }
  return stops_.back().second;
}

float SdBox(float px, float py, float x0, float y0, float x1, float y1, float radius) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // The half extents shrink by the radius here and the final subtraction grows the shape back,
  // which rounds the corners without moving the sides. For a box 0..10 with radius 2, the point
  // (10, 10) gives q = (2, 2) and 2.83 - 2 = 0.83, just outside.
  float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  float qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdCircle(float px, float py, float cx, float cy, float r) {
  return std::hypot(px - cx, py - cy) - r;
}

float SdSegment(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  // Clamping the projection gives the segment round ends. A zero-length segment takes t = 0 and so
  // becomes the distance to point a.
  float t = len2 > 0 ? Clamp01(((px - ax) * dx + (py - ay) * dy) / len2) : 0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

float SdPolygon(float px, float py, const std::vector<Point>& points) {
  float best = 1e9f;
  bool inside = false;
  // Starting j at the last point closes the outline. With no points the loop body does not run and
  // the result is the large positive start value, meaning far outside.
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Point &a = points[j], &b = points[i];
    best = std::min(best, SdSegment(px, py, a.x, a.y, b.x, b.y));
    // An edge counts only if its ends lie on different sides of py, with a half-open comparison. A
    // vertex shared by two edges is therefore not counted twice on a passing ray, and a horizontal
    // edge fails the first test before the division by b.y - a.y.
    if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -best : best;
}

Mask Mask::Padded(int border) const {
  Mask out(Width + 2 * border, Height + 2 * border);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) out.Ref(x + border, y + border) = At(x, y);
  return out;
}

void Mask::Blur(int radius) {
  if (radius <= 0 || Width == 0 || Height == 0) return;
  std::vector<float> line;
  auto pass = [&](int count, int length, auto index) {
    line.resize(size_t(length));
    for (int c = 0; c < count; ++c) {
      // The line is copied first because the results overwrite Alpha while the sliding sum still
      // needs the old values.
      for (int i = 0; i < length; ++i) line[size_t(i)] = Alpha[index(c, i)];
      float sum = 0;
      int window = 2 * radius + 1;
      for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < length ? line[size_t(i)] : 0;
      for (int i = 0; i < length; ++i) {
        Alpha[index(c, i)] = sum / float(window);
        int out = i - radius, in = i + radius + 1;
        if (out >= 0) sum -= line[size_t(out)];
        if (in < length) sum += line[size_t(in)];
      }
    }
  };
  // Each round can spread coverage by radius pixels, so a mask needs a border of 3 * radius (see
  // Padded) for its blur not to be cut off.
  for (int k = 0; k < 3; ++k) {
    pass(Height, Width, [&](int row, int i) { return size_t(row) * Width + i; });
    pass(Width, Height, [&](int col, int i) { return size_t(i) * Width + col; });
  }
}

Mask Mask::Dilated(float radius) const {
  Mask out(Width, Height);
  int r = int(std::ceil(radius));
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      float best = 0;
      // A full coverage of 1 cannot be exceeded, so the remaining rows are skipped.
      for (int dy = -r; dy <= r && best < 1; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          float a = At(x + dx, y + dy);
          // The brush weight is at most 1, so a sample no larger than best cannot raise it.
          if (a <= best) continue;
          // Soft brush edge keeps the outline anti-aliased.
          float w = Clamp01(radius + 0.5f - std::hypot(float(dx), float(dy)));
          best = std::max(best, a * w);
        }
      out.Ref(x, y) = best;
    }
  return out;
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
  Rgba& d = pixels_[size_t(y) * width_ + x];
  float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  // Colours are not premultiplied, so each side is weighted by its alpha and the sum divided by
  // the resulting alpha. Opaque white at coverage 0.5 over opaque black gives 0.5 grey with alpha
  // 1. Over a fully transparent pixel keep is 0, so the hidden colour there does not tint the
  // result.
  float oa = sa + d.a * (1 - sa);
  if (oa <= 0) {
    d = {c.r, c.g, c.b, 0};
    return;
  }
  float keep = d.a * (1 - sa);
  d.r = (c.r * sa + d.r * keep) / oa;
  d.g = (c.g * sa + d.g * keep) / oa;
  d.b = (c.b * sa + d.b * keep) / oa;
  d.a = oa;
}

void Canvas::AddLight(int x, int y, Rgba c, float amount) {
  Rgba& d = pixels_[size_t(y) * width_ + x];
  d.r += c.r * amount;
  d.g += c.g * amount;
  d.b += c.b * amount;
}

void Canvas::StrokeRect(float x0, float y0, float x1, float y1, float width, Rgba c, float radius) {
  float half = width / 2;
  // The absolute distance is zero on the outline, so the stroke lies half inside and half outside
  // it. The box is enlarged by the width so that the outer half is not clipped.
  Fill(
      x0 - width, y0 - width, x1 + width, y1 + width,
      [=](float px, float py) { return CoverageOf(std::abs(SdBox(px, py, x0, y0, x1, y1, radius)) - half); },
      [c](float, float) { return c; });
}

void Canvas::StrokeCircle(float cx, float cy, float r, float width, Rgba c) {
  float half = width / 2;
  Fill(
      cx - r - width, cy - r - width, cx + r + width, cy + r + width,
      [=](float px, float py) { return CoverageOf(std::abs(SdCircle(px, py, cx, cy, r)) - half); },
      [c](float, float) { return c; });
}

void Canvas::Line(float ax, float ay, float bx, float by, float width, Rgba c) {
  float half = width / 2;
  Fill(
      std::min(ax, bx) - width, std::min(ay, by) - width, std::max(ax, bx) + width, std::max(ay, by) + width,
      [=](float px, float py) { return CoverageOf(SdSegment(px, py, ax, ay, bx, by) - half); },
      [c](float, float) { return c; });
}

void Canvas::Glow(float cx, float cy, float radius, Rgba c, float strength) {
  int x0 = std::max(0, int(cx - radius)), x1 = std::min(width_, int(cx + radius) + 1);
  int y0 = std::max(0, int(cy - radius)), y1 = std::min(height_, int(cy + radius) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      if (d >= 1) continue;
      // The squared fall-off reaches zero without a visible rim: halfway out, a quarter of the
      // strength remains.
      float f = (1 - d) * (1 - d);
      AddLight(x, y, c, strength * f);
    }
}

void Canvas::Draw(const Canvas& other, int x, int y) {
  for (int oy = 0; oy < other.height_; ++oy)
    for (int ox = 0; ox < other.width_; ++ox) {
      int cx = x + ox, cy = y + oy;
      if (cx >= 0 && cy >= 0 && cx < width_ && cy < height_) Blend(cx, cy, other.Get(ox, oy), 1);
    }
}

void Canvas::SaveBmp(const std::string& path, bool withAlpha, bool dither) const {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
      0, width_, height_, withAlpha ? 32 : 24, withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB24);
  if (!surface) throw std::runtime_error(std::string("Cannot create a picture: ") + SDL_GetError());
  auto channel = [&](float v, int x, int y, uint32_t salt) {
    // The salts 11, 23 and 37 and their partners 7 higher do not coincide, so the colour channels
    // do not share a noise lookup at a pixel.
    float noise = dither ? (Random01(x, y, salt) + Random01(x, y, salt + 7) - 1) : 0;
    // Clamped twice: first to remove excess light, then because the noise can push a value near 0
    // or 255 out of the byte range.
    return uint8_t(std::clamp(int(std::lround(Clamp01(v) * 255 + noise * 0.75f)), 0, 255));
  };
  for (int y = 0; y < height_; ++y) {
    // Rows are stepped by pitch, since SDL may pad them beyond the pixel data.
    uint8_t* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch;
    for (int x = 0; x < width_; ++x) {
      Rgba c = Get(x, y);
      uint8_t r = channel(c.r, x, y, 11), g = channel(c.g, x, y, 23), b = channel(c.b, x, y, 37);
      if (withAlpha) {
        // Alpha gets no dithering, so fully transparent and fully opaque pixels stay exactly 0 and
        // 255.
        uint32_t a = uint8_t(std::lround(Clamp01(c.a) * 255));
        // ARGB8888 names the bit order within a native 32-bit word, hence the shifts; RGB24 below
        // is a plain byte order.
        uint32_t v = a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        std::memcpy(row + 4 * x, &v, 4);
      } else {
        row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
      }
    }
  }
  int result = SDL_SaveBMP(surface, path.c_str());
  // Freed before the result is checked, so a failed write does not leak the surface.
  SDL_FreeSurface(surface);
  if (result != 0) throw std::runtime_error("Cannot write '" + path + "': " + SDL_GetError());
}
