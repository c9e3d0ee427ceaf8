/*
 * Lays out and draws a menu in two steps: GameMenuLayout::Of works out all positions in frame
 * pixels, then Draw paints the panel, the title picture and the items from them, back to front. Of
 * needs to know whether there is a title, so Draw looks up the picture first. All sizes share one
 * scale, which keeps pictures and text in proportion.
 */
#include "platform/render/game_menu_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/sprite_batch.h"
#include "platform/render/text_drawing.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/bitmap_font.h"
#include "platform/scene/game_menu.h"

namespace {

const GpuTexture* TitlePicture(const TGLGameMenu& menu, TextureCache& textures) {
  if (!menu.MaterialLibrary || menu.TitleMaterialName.empty()) return nullptr;
  const TGLLibMaterial* material = menu.MaterialLibrary->LibMaterialByName(menu.TitleMaterialName);
  if (!material) return nullptr;
  const GpuTexture& texture = textures.ForMaterial(material->Material.Texture);
  return texture.Id ? &texture : nullptr;
}

// A rounded panel whose rim fades out over `feather` pixels: a solid core and a ring of fading quads.
void SoftPanel(SpriteBatch& batch, float x0, float y0, float x1, float y1, float feather, TColor colour) {
  TColor clear = colour;
  clear.A = 0;
  batch.SetTexture(0);
  batch.Rect(x0, y0, x1, y1, colour);
  auto v = [&](float x, float y, TColor c) { return SpriteBatch::MakeVertex(x, y, 0, 0, c); };
  auto edge = [&](float ax, float ay, float bx, float by, float nx, float ny) {
    batch.Triangle(v(ax, ay, colour), v(bx, by, colour), v(bx + nx, by + ny, clear));
    batch.Triangle(v(ax, ay, colour), v(bx + nx, by + ny, clear), v(ax + nx, ay + ny, clear));
  };
  // The last two arguments point outwards, with y growing downwards, so the fade lies outside the
  // given rectangle and the panel covers `feather` pixels more on each side.
  edge(x0, y0, x1, y0, 0, -feather);
  edge(x1, y1, x0, y1, 0, feather);
  edge(x0, y1, x0, y0, -feather, 0);
  edge(x1, y0, x1, y1, feather, 0);
  // Round corners: fans from each corner point.
  const float pi = 3.14159265f;
  const float cx[4] = {x0, x1, x1, x0}, cy[4] = {y0, y0, y1, y1};
  // Angles turn from right towards down because y grows downwards. The top left corner thus runs
  // from pi (left) to 1.5 pi (up), and each corner's quarter circle meets the fading edges on both
  // sides.
  const float start[4] = {pi, 1.5f * pi, 0, 0.5f * pi};
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s < 6; ++s) {
      float a0 = start[c] + s * (0.5f * pi / 6), a1 = a0 + 0.5f * pi / 6;
      batch.Triangle(v(cx[c], cy[c], colour),
                     v(cx[c] + std::cos(a0) * feather, cy[c] + std::sin(a0) * feather, clear),
                     v(cx[c] + std::cos(a1) * feather, cy[c] + std::sin(a1) * feather, clear));
    }
}

}  // namespace

GameMenuLayout GameMenuLayout::Of(const TGLGameMenu& menu, bool hasTitle, int frameWidth, int frameHeight) {
  GameMenuLayout l;
  float sx = 1, sy = 1;
  if (menu.MenuScale == TGLGameMenuScale::gms1024x768) {
    sx = frameWidth / 1024.0f;
    sy = frameHeight / 768.0f;
  }
  // Sizes follow the width alone, while the centre follows each axis: a 2048 x 768 frame doubles
  // the sizes and X but leaves Y as it is.
  l.Scale = sx;
  l.CentreX = menu.Position.X * sx;
  l.CentreY = menu.Position.Y * sy;
  const float spacing = menu.Spacing * l.Scale;
  // Without a font the items still take up 16 units each in the layout, though Draw writes no
  // text.
  l.ItemHeight = (menu.Font ? menu.Font->LineHeight() : 16) * l.Scale;
  l.ItemStep = l.ItemHeight + spacing;
  const int n = int(menu.Items().size());
  float itemsHeight = n > 0 ? n * l.ItemHeight + (n - 1) * spacing : 0;
  if (hasTitle) {
    l.TitleWidth = menu.TitleWidth * l.Scale;
    l.TitleHeight = menu.TitleHeight * l.Scale;
  }
  // Three items 20 high with spacing 10 take 80; a title 100 high and one more gap make the block
  // 190. Centred on 400, it starts at 305 and its first item at 415.
  l.BlockHeight = itemsHeight + (hasTitle ? l.TitleHeight + (n > 0 ? spacing : 0) : 0);
  float widest = 0;
  if (menu.Font)
    for (const std::string& item : menu.Items()) widest = std::max(widest, float(menu.Font->TextWidth(item)));
  l.BlockWidth = std::max(l.TitleWidth, widest * l.Scale);
  l.Top = l.CentreY - l.BlockHeight / 2;
  l.FirstItemTop = l.Top + (hasTitle ? l.TitleHeight + spacing : 0);
  return l;
}

void GameMenuDrawing::Draw(const TGLGameMenu& menu, int frameWidth, int frameHeight) {
  const GpuTexture* title = TitlePicture(menu, textures_);
  // A named title with a width keeps its room even when its picture cannot be found, so the items
  // stay in the same place.
  const bool hasTitle = title || (!menu.TitleMaterialName.empty() && menu.TitleWidth > 0);
  GameMenuLayout l = GameMenuLayout::Of(menu, hasTitle, frameWidth, frameHeight);

  // The solid panel reaches 18 units past the block and its soft rim 14 more, 32 in all before
  // scaling.
  const float pad = 18 * l.Scale;
  TColor back = menu.BackColor;
  back.A *= 0.82f;
  SoftPanel(batch_, l.CentreX - l.BlockWidth / 2 - pad, l.Top - pad, l.CentreX + l.BlockWidth / 2 + pad,
            l.Top + l.BlockHeight + pad, 14 * l.Scale, back);

  if (title) {
    batch_.SetTexture(title->Id);
    batch_.Quad(l.CentreX - l.TitleWidth / 2, l.Top, l.CentreX + l.TitleWidth / 2, l.Top + l.TitleHeight, 0,
                0, 1, 1, clr::White);
  }
  if (!menu.Font) return;
  const auto& items = menu.Items();
  for (int i = 0; i < int(items.size()); ++i) {
    // Skipping an empty item leaves its gap, since each position comes from the index and not from
    // a running total.
    if (items[i].empty()) continue;
    TColor colour = i == menu.Selected() ? menu.ActiveColor : menu.InactiveColor;
    if (!menu.ItemEnabled(i)) colour.A *= 0.35f;
    text_.DrawAnchored(*menu.Font, items[i], l.CentreX, l.FirstItemTop + i * l.ItemStep, TAlignment::taCenter,
                       TTextLayout::tlTop, colour, l.Scale);
  }
}
