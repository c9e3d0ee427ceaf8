/*
 * Draws one GUI control: first its skin, then its caption over it. Draw picks the layout and the
 * skin name from the control's type and state, Skin finds the named pieces and the picture they
 * are cut from, and DrawNinePieces places them so that corners keep their size while edges and
 * middle stretch. Piece rectangles are in pixels of the skin picture and become texture
 * coordinates in Range. A missing layout, picture or font leaves out just the part that needs it.
 */
#include "platform/render/gui_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/sprite_batch.h"
#include "platform/render/text_drawing.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/bitmap_font.h"
#include "platform/scene/gui.h"
#include "platform/scene/material.h"

namespace {

// Texture range of a piece along one axis; a stretched piece is read between its outer texel centres, so
// linear filtering never reaches into the neighbouring piece.
void Range(int start, int length, bool stretched, float size, float& t0, float& t1) {
  float a = float(start), b = float(start + length);
  if (stretched) {
    // With start 10, length 4 and size 64, a stretched piece reads from 10.5/64 to 13.5/64, an
    // unstretched one from 10/64 to 14/64. A piece one texel long has a single centre, so both
    // ends read that texel.
    if (length >= 2) {
      a += 0.5f;
      b -= 0.5f;
    } else {
      a = b = start + 0.5f;
    }
  }
  t0 = a / size;
  t1 = b / size;
}

}  // namespace

void DrawNinePieces(SpriteBatch& batch, const std::array<GuiRect, 9>& r, float skinWidth, float skinHeight,
                    float x, float y, float w, float h, TColor tint) {
  using P = GuiLayoutFile::Piece;
  if (w <= 0 || h <= 0 || skinWidth <= 0 || skinHeight <= 0) return;
  float left = float(r[P::TopLeft].W), right = float(r[P::TopRight].W);
  float top = float(r[P::TopLeft].H), bottom = float(r[P::BottomLeft].H);
  // Borders too wide for the control shrink in proportion: 20 and 30 in a width of 25 become 10
  // and 15. The middle column is then left with no width and is skipped below.
  if (left + right > w) {
    float k = w / (left + right);
    left *= k;
    right *= k;
  }
  if (top + bottom > h) {
    float k = h / (top + bottom);
    top *= k;
    bottom *= k;
  }
  const float xs[4] = {x, x + left, x + w - right, x + w};
  const float ys[4] = {y, y + top, y + h - bottom, y + h};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // The pieces are stored row by row from the top left, so index 5 is the right edge of the
      // middle row.
      const GuiRect& piece = r[row * 3 + col];
      if (piece.W <= 0 || piece.H <= 0) continue;
      float x0 = xs[col], x1 = xs[col + 1], y0 = ys[row], y1 = ys[row + 1];
      if (x1 <= x0 || y1 <= y0) continue;
      float u0, u1, v0, v1;
      // Only the middle column stretches across and only the middle row stretches down, so an edge
      // piece is inset along one axis and a corner along neither.
      Range(piece.X, piece.W, col == 1, skinWidth, u0, u1);
      Range(piece.Y, piece.H, row == 1, skinHeight, v0, v1);
      batch.Quad(x0, y0, x1, y1, u0, v0, u1, v1, tint);
    }
}

void GuiDrawing::Skin(const TGLBaseControl& control, const TGLGuiLayout& layout, const std::string& name,
                      TColor tint) {
  const std::array<GuiRect, 9>* pieces = layout.Find(name);
  if (!pieces || !layout.MaterialLibrary) return;
  const TGLLibMaterial* material = layout.MaterialLibrary->LibMaterialByName(layout.Material);
  if (!material) return;
  const TGLTexture& picture = material->Material.Texture;
  const GpuTexture& skin = textures_.ForFile(picture.ImageFileName, picture.Revision);
  if (!skin.Id) return;
  batch_.SetTexture(skin.Id);
  // Whole pixels keep the unstretched corners aligned with the picture's texels; a fractional
  // position would blur them.
  const float x = std::round(control.Position.X), y = std::round(control.Position.Y);
  DrawNinePieces(batch_, *pieces, float(skin.Width), float(skin.Height), x, y, std::round(control.Width),
                 std::round(control.Height), tint);
}

void GuiDrawing::Draw(const TGLBaseControl& control, const TGLGuiLayout* fallbackLayout) {
  // The control's own layout wins over the fallback. Both may be null; captions are still drawn
  // then.
  const TGLGuiLayout* layout = control.GuiLayout ? control.GuiLayout : fallbackLayout;
  TColor tint = clr::White;
  if (!control.Enabled) tint.A = 0.55f;
  const float x = std::round(control.Position.X), y = std::round(control.Position.Y);
  const float w = control.Width, h = control.Height;
  const TGLBitmapFont* font = control.BitmapFont;
  // Text colours bring their own alpha, so dimming multiplies it: 0.5 becomes 0.275 on a disabled
  // control. The skin's tint starts opaque and can simply be set.
  auto dim = [&](TColor c) {
    if (!control.Enabled) c.A *= 0.55f;
    return c;
  };

  // The first matching type wins, so a class derived from one of these is drawn like its base
  // unless it gets a branch of its own before it.
  if (auto* form = dynamic_cast<const TGLForm*>(&control)) {
    if (layout) Skin(control, *layout, control.GuiLayoutName, tint);
    if (font && !form->Caption.empty())
      text_.DrawAnchored(*font, form->Caption, x + w / 2, y + form->TitleOffset, TAlignment::taCenter,
                         TTextLayout::tlTop, dim(form->TitleColor));
  } else if (auto* button = dynamic_cast<const TGLButton*>(&control)) {
    if (layout)
      Skin(control, *layout, button->Pressed ? button->PressedLayoutName : control.GuiLayoutName, tint);
    // A pressed button's caption moves one pixel right and down, along with the change of skin.
    const float shift = button->Pressed ? 1.0f : 0.0f;
    if (font)
      text_.DrawInBox(*font, button->Caption, x + shift, y + shift, w, h, TAlignment::taCenter,
                      TTextLayout::tlCenter, dim(control.DefaultColor));
  } else if (auto* box = dynamic_cast<const TGLCheckBox*>(&control)) {
    if (layout)
      Skin(control, *layout, box->Checked() ? box->CheckedLayoutName : box->UncheckedLayoutName, tint);
  } else if (auto* label = dynamic_cast<const TGLLabel*>(&control)) {
    if (font)
      text_.DrawInBox(*font, label->Caption, x, y, w, h, label->Alignment, label->TextLayout,
                      dim(control.DefaultColor));
  } else if (layout && !control.GuiLayoutName.empty()) {
    // Other kinds of control have no caption here and show only when they name a skin.
    Skin(control, *layout, control.GuiLayoutName, tint);
  }
}
