#pragma once
// The game's three bitmap fonts: Windows-1250 glyphs 32..255 rendered from DejaVu Sans into ".gsf" files.
#include <string>

#include "platform/scene/bitmap_font_file.h"

// Renders every glyph of codes 32..255 white into an alpha atlas atlasWidth pixels wide.
BitmapFontFile RenderBitmapFont(const std::string& ttfPath, int pixelSize, int atlasWidth);
// font.gsf (regular 11 px, the panel's "Verdana"), fontbold.gsf (bold 11 px), menufont.gsf (bold 32 px).
void WriteFonts(const std::string& outDir);
