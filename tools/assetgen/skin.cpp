#include "skin.h"

#include "canvas.h"
#include "platform/scene/gui_layout_file.h"

namespace {

constexpr int kSkinSize = 256;

// Nine pieces of a w x h control at (x, y) whose corners are cw wide, the top row th and the bottom row bh
// high.
std::array<GuiRect, 9> NinePieces(int x, int y, int w, int h, int cw, int th, int bh) {
  int mw = w - 2 * cw, mh = h - th - bh;
  int x1 = x + cw, x2 = x + w - cw, y1 = y + th, y2 = y + h - bh;
  return {GuiRect{x, y, cw, th}, {x1, y, mw, th}, {x2, y, cw, th},  {x, y1, cw, mh}, {x1, y1, mw, mh},
          {x2, y1, cw, mh},      {x, y2, cw, bh}, {x1, y2, mw, bh}, {x2, y2, cw, bh}};
}

// Pixels around a control stay transparent but carry its edge colour, so filtered lookups at its rim do not
// pull in a dark fringe.
void Prime(Canvas& skin, int x, int y, int w, int h, Rgba edge) {
  for (int py = std::max(0, y - 1); py < std::min(kSkinSize, y + h + 1); ++py)
    for (int px = std::max(0, x - 1); px < std::min(kSkinSize, x + w + 1); ++px)
      skin.Set(px, py, WithAlpha(edge, 0));
}

const Rgba kGlassTop{0.11f, 0.14f, 0.21f, 0.80f};
const Rgba kGlassBottom{0.04f, 0.06f, 0.10f, 0.86f};
const Rgba kRim{0.82f, 0.88f, 1.0f, 0.90f};

// Dark glass: translucent body, a faint sheen along the top, a light rim and a dark inner line for depth.
void DrawGlass(Canvas& skin, float x, float y, float w, float h, float radius, float sheenTop,
               float sheenBottom) {
  Prime(skin, int(x), int(y), int(w), int(h), kRim);
  skin.FillRect(
      x, y, x + w, y + h, [=](float, float py) { return Mix(kGlassTop, kGlassBottom, (py - y) / h); },
      radius);
  skin.FillRect(x + 2, y + sheenTop, x + w - 2, y + sheenBottom, [=](float, float py) {
    return Rgba{1, 1, 1, 0.10f * (1 - (py - y - sheenTop) / (sheenBottom - sheenTop))};
  });
  skin.StrokeRect(x + 1.5f, y + 1.5f, x + w - 1.5f, y + h - 1.5f, 1, Rgba{0, 0, 0, 0.45f}, radius - 1.5f);
  skin.StrokeRect(x + 0.5f, y + 0.5f, x + w - 0.5f, y + h - 0.5f, 1, kRim, radius - 0.5f);
}

std::array<GuiRect, 9> DrawForm(Canvas& skin, int x, int y) {
  const int w = 64, h = 64, band = 20, radius = 7;
  DrawGlass(skin, x, y, w, h, radius, band + 2, band + 12);
  // Title band: a steel-blue strip under the caption, lit from above, closed by a bright rule.
  Gradient title{{0, Hex(0x4a7bb8, 0.95f)}, {0.5f, Hex(0x2c5590, 0.95f)}, {1, Hex(0x1c3a68, 0.95f)}};
  skin.Fill(
      x, y, x + w, y + band,
      [=](float px, float py) {
        float inside = CoverageOf(SdBox(px, py, x + 1, y + 1, x + w - 1, y + h - 1, radius - 1));
        return py < y + band ? inside : 0.0f;
      },
      [&](float, float py) { return title.At((py - y - 1) / (band - 1)); });
  skin.Line(x + 3, y + 2.5f, x + w - 3, y + 2.5f, 1, Rgba{1, 1, 1, 0.35f});
  skin.Line(x + 1, y + band + 0.5f, x + w - 1, y + band + 0.5f, 1, Rgba{0.75f, 0.85f, 1, 0.8f});
  skin.StrokeRect(x + 0.5f, y + 0.5f, x + w - 0.5f, y + h - 0.5f, 1, kRim, radius - 0.5f);
  return NinePieces(x, y, w, h, 8, band + 2, 8);
}

std::array<GuiRect, 9> DrawPanel(Canvas& skin, int x, int y) {
  const int w = 64, h = 64;
  DrawGlass(skin, x, y, w, h, 6, 2, 14);
  return NinePieces(x, y, w, h, 8, 8, 8);
}

const Rgba kButtonRim = Hex(0x1e2636);

// Raised or pressed light button; the caption drawn over it is black.
std::array<GuiRect, 9> DrawButton(Canvas& skin, int x, int y, bool pressed) {
  const float w = 64, h = 26, radius = 4;
  Prime(skin, x, y, int(w), int(h), kButtonRim);
  Gradient up{{0, Hex(0xfbfcfe)}, {0.45f, Hex(0xe3e7ee)}, {0.55f, Hex(0xd5dae3)}, {1, Hex(0xbcc3cf)}};
  Gradient down{{0, Hex(0x9ea7b6)}, {0.3f, Hex(0xb7bfcb)}, {1, Hex(0xd9dee6)}};
  const Gradient& fill = pressed ? down : up;
  skin.FillRect(
      x, y, x + w, y + h, [&](float, float py) { return fill.At((py - y) / h); }, radius);
  if (pressed) {
    // Inner shadow along the top and left: the face sits below the rim.
    skin.Line(x + 2, y + 2, x + w - 2, y + 2, 2, Rgba{0, 0, 0, 0.28f});
    skin.Line(x + 2, y + 2, x + 2, y + h - 3, 1.5f, Rgba{0, 0, 0, 0.18f});
  } else {
    skin.Line(x + 3, y + 1.8f, x + w - 3, y + 1.8f, 1.2f, Rgba{1, 1, 1, 0.95f});
    skin.Line(x + 3, y + h - 2.2f, x + w - 3, y + h - 2.2f, 1.2f, Rgba{0.2f, 0.25f, 0.35f, 0.35f});
  }
  skin.StrokeRect(x + 0.5f, y + 0.5f, x + w - 0.5f, y + h - 0.5f, 1, kButtonRim, radius - 0.5f);
  return NinePieces(x, y, int(w), int(h), 6, 6, 6);
}

std::array<GuiRect, 9> DrawEdit(Canvas& skin, int x, int y) {
  const float w = 64, h = 26;
  Prime(skin, x, y, int(w), int(h), kButtonRim);
  skin.FillRect(x, y, x + w, y + h, Hex(0xf4f6fa), 2);
  skin.Line(x + 1.5f, y + 1.8f, x + w - 1.5f, y + 1.8f, 1.5f, Rgba{0, 0, 0, 0.22f});
  skin.StrokeRect(x + 0.5f, y + 0.5f, x + w - 0.5f, y + h - 0.5f, 1, Hex(0x3a4458), 2);
  return NinePieces(x, y, int(w), int(h), 4, 4, 4);
}

enum class Mark { None, Tick, Dot };

// A 14 x 14 box drawn at its own size, so its nine pieces just cut it up.
std::array<GuiRect, 9> DrawCheckBox(Canvas& skin, int x, int y, Mark mark) {
  const float s = 14;
  Prime(skin, x, y, 14, 14, kButtonRim);
  skin.FillRect(
      x, y, x + s, y + s, [=](float, float py) { return Mix(Hex(0xffffff), Hex(0xc9d0db), (py - y) / s); },
      3);
  skin.Line(x + 3, y + 1.6f, x + s - 3, y + 1.6f, 1, Rgba{0, 0, 0, 0.15f});
  skin.StrokeRect(x + 0.5f, y + 0.5f, x + s - 0.5f, y + s - 0.5f, 1, kButtonRim, 2.5f);
  if (mark == Mark::Tick) {
    const Rgba green = Hex(0x168a2e);
    skin.Line(x + 3.2f, y + 7.2f, x + 5.9f, y + 10.2f, 2.2f, green);
    skin.Line(x + 5.9f, y + 10.2f, x + 10.9f, y + 3.6f, 2.2f, green);
  } else if (mark == Mark::Dot) {
    skin.FillCircle(x + 7, y + 7, 3.6f, [=](float px, float py) {
      float t = Clamp01((std::hypot(px - x - 6, py - y - 6)) / 4.5f);
      return Mix(Hex(0x7fc4ff), Hex(0x1457b8), t);
    });
  }
  return NinePieces(x, y, 14, 14, 4, 4, 4);
}

}  // namespace

void WriteGuiSkin(const std::string& outDir) {
  Canvas skin(kSkinSize, kSkinSize, Rgba{0, 0, 0, 0});
  GuiLayoutFile layout;
  layout.SkinWidth = kSkinSize;
  layout.SkinHeight = kSkinSize;
  layout.Layouts["form"] = DrawForm(skin, 0, 0);
  layout.Layouts["panel"] = DrawPanel(skin, 72, 0);
  layout.Layouts["button_up"] = DrawButton(skin, 0, 72, false);
  layout.Layouts["button_down"] = DrawButton(skin, 72, 72, true);
  layout.Layouts["edit"] = DrawEdit(skin, 144, 72);
  layout.Layouts["checkbox_unchecked"] = DrawCheckBox(skin, 0, 104, Mark::None);
  layout.Layouts["checkbox_checked"] = DrawCheckBox(skin, 24, 104, Mark::Tick);
  layout.Layouts["checkbox_checked2"] = DrawCheckBox(skin, 48, 104, Mark::Dot);
  skin.SaveBmp(outDir + "/guiskin.bmp", true, false);
  layout.Save(outDir + "/gui.layout");
}
