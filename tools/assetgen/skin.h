#pragma once
// The in-scene GUI skin: guiskin.bmp (32-bit, with alpha) and gui.layout, the nine-piece rectangles of the
// layouts "form", "panel", "button_up", "button_down", "edit", "checkbox_unchecked", "checkbox_checked" and
// "checkbox_checked2".
#include <string>

void WriteGuiSkin(const std::string& outDir);
