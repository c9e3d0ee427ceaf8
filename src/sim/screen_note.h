#pragma once
// Keeping a note that hangs over a scene object whole on the screen: near an edge it slides inside rather
// than being cut (a barrel by the goal at the right wall, a barrel thrown above the view).
#include <glm/vec2.hpp>

class TGLHUDText;

namespace sim {

// The anchor for a text of the given size drawn centred on x with its bottom at y, moved the least so that
// the whole text lies inside a width x height screen with a small margin. A text wider or taller than the
// screen is centred on it that way.
glm::vec2 NoteAnchorOnScreen(glm::vec2 anchor, float textWidth, float textHeight, int screenWidth,
                             int screenHeight);

// The same for a centred, bottom-anchored HUD text measured with its own font.
glm::vec2 NoteAnchorOnScreen(const TGLHUDText& note, glm::vec2 anchor, int screenWidth, int screenHeight);

}  // namespace sim
