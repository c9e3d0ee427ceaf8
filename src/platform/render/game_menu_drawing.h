#pragma once
// The game menu: its title picture above its items, the whole block centred on the menu's position, on a
// light panel with soft edges. The selected item shows in the active colour, the others in the inactive
// colour; disabled items are dimmed and empty ones keep their place. With the 1024 x 768 menu scale the
// position and sizes are those of a 1024 x 768 frame, scaled to the real one.
class SpriteBatch;
class TextDrawing;
class TextureCache;
class TGLGameMenu;

struct GameMenuLayout {
  float Scale = 1;
  float CentreX = 0, CentreY = 0;
  float Top = 0;  // top of the block (title, then items)
  float TitleWidth = 0, TitleHeight = 0;
  float FirstItemTop = 0;  // top of item 0
  float ItemStep = 0;      // from one item's top to the next
  float ItemHeight = 0;
  float BlockWidth = 0, BlockHeight = 0;

  static GameMenuLayout Of(const TGLGameMenu& menu, bool hasTitle, int frameWidth, int frameHeight);
};

class GameMenuDrawing {
 public:
  GameMenuDrawing(SpriteBatch& batch, TextDrawing& text, TextureCache& textures)
      : batch_(batch), text_(text), textures_(textures) {}
  void Draw(const TGLGameMenu& menu, int frameWidth, int frameHeight);

 private:
  SpriteBatch& batch_;
  TextDrawing& text_;
  TextureCache& textures_;
};
