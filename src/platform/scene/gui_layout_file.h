#pragma once
// GUI skin layout ("data\gui.layout"): where the pieces of each skinned control lie in the skin picture
// "data\guiskin.bmp". A control is drawn as nine pieces: the four corners at their own size, the four edges
// stretched along their edge, the centre stretched both ways.
//
// Text file, one statement per line; blank lines and lines starting with '#' are ignored:
//   skin <width> <height>
//       size of the skin picture in pixels; must come before any layout.
//   <name>  tl x y w h  t x y w h  tr x y w h  l ...  c ...  r ...  bl ...  b ...  br x y w h
//       a named layout: the nine rectangles (top-left, top, top-right, left, centre, right, bottom-left,
//       bottom, bottom-right) in pixels of the skin picture, y down from its top row, each one given by its
//       tag and four whole numbers, the tags in exactly this order.
// Every rectangle must lie inside the skin; widths and heights may be 0 (an absent piece). Names are unique.
// The skin picture is a 32-bit BMP whose alpha channel carries the controls' transparency (glass panels,
// rounded corners); its pixels outside the named rectangles are unused.
#include <array>
#include <map>
#include <string>

struct GuiRect {
  int X, Y, W, H;
};

struct GuiLayoutFile {
  // The order of the nine pieces in a layout's array and of their tags in the file.
  enum Piece { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };
  static constexpr std::array<const char*, 9> PieceTags{"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};

  int SkinWidth = 0, SkinHeight = 0;
  std::map<std::string, std::array<GuiRect, 9>> Layouts;

  // Reads a layout file; the path may be written the game's way ("data\gui.layout"). A missing file or a
  // malformed line raises EInOutError naming the file, the line and the cause.
  static GuiLayoutFile Load(const std::string& path);
  // Writes the file in the form above; raises EInOutError when it cannot be written.
  void Save(const std::string& path) const;
};
