#include "sim/screen_note.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/bitmap_font.h"
#include "platform/scene/scene_object.h"

namespace {

constexpr float Margin = 4;  // pixels kept free at the screen's edge

// The least move that keeps [centre - half, centre + half] inside [low, high].
float Inside(float centre, float half, float low, float high) {
  if (high - low < 2 * half) return (low + high) / 2;
  return std::clamp(centre, low + half, high - half);
}

}  // namespace

namespace sim {

glm::vec2 NoteAnchorOnScreen(glm::vec2 anchor, float textWidth, float textHeight, int screenWidth,
                             int screenHeight) {
  // A point behind the camera can come out of the projection as anything: such a note goes mid-screen.
  if (!std::isfinite(anchor.x)) anchor.x = screenWidth / 2.0f;
  if (!std::isfinite(anchor.y)) anchor.y = screenHeight / 2.0f;
  const float x = Inside(anchor.x, textWidth / 2, Margin, screenWidth - Margin);
  // y is the text's bottom: its middle is half a height above.
  const float middle = Inside(anchor.y - textHeight / 2, textHeight / 2, Margin, screenHeight - Margin);
  return {x, middle + textHeight / 2};
}

glm::vec2 NoteAnchorOnScreen(const TGLHUDText& note, glm::vec2 anchor, int screenWidth, int screenHeight) {
  const TGLBitmapFont* font = note.BitmapFont;
  if (font == nullptr) return anchor;
  return NoteAnchorOnScreen(anchor, static_cast<float>(font->TextWidth(note.Text)),
                            static_cast<float>(font->LineHeight()), screenWidth, screenHeight);
}

}  // namespace sim
