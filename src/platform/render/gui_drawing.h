#pragma once
// The in-scene GUI: forms, buttons, check boxes and labels at their pixel places, each skinned by its named
// nine-piece layout cut from the skin picture, with its caption in its font.
#include <array>

#include "platform/scene/gui_layout_file.h"
#include "platform/scene/scene_types.h"

class SpriteBatch;
class TextDrawing;
class TextureCache;
class TGLBaseControl;
class TGLGuiLayout;

// Draws nine pieces of a skin picture of the given size over the box (x, y, w, h): corners at their own size
// (shrunk together when the box is smaller than they are), edges stretched along the box's sides, the centre
// both ways.
void DrawNinePieces(SpriteBatch& batch, const std::array<GuiRect, 9>& pieces, float skinWidth,
                    float skinHeight, float x, float y, float w, float h, TColor tint);

class GuiDrawing {
 public:
  GuiDrawing(SpriteBatch& batch, TextDrawing& text, TextureCache& textures)
      : batch_(batch), text_(text), textures_(textures) {}
  // One control without its children; fallbackLayout serves controls that name no layout of their own.
  void Draw(const TGLBaseControl& control, const TGLGuiLayout* fallbackLayout);

 private:
  void Skin(const TGLBaseControl& control, const TGLGuiLayout& layout, const std::string& name, TColor tint);
  SpriteBatch& batch_;
  TextDrawing& text_;
  TextureCache& textures_;
};
