/*
 * Turns the layout text into a map of named nine-rectangle layouts and writes such a map back.
 * Load splits a line into tokens at white space and needs the skin size first, because the
 * rectangles are checked against it. It fills a local object and returns it only after the whole
 * file has passed, so an error never yields a half-read result. Save takes the layouts from the
 * map, so they come out in name order whatever their order was when read. Both directions share
 * PieceTags.
 */
#include "platform/scene/gui_layout_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"

namespace {

constexpr int kMaxSkinSide = 16384;

// Built anew for each line to give errors their place. It holds the path by reference, so it must
// not outlive Load's argument.
struct LineReader {
  const std::string& path;
  int lineNumber;

  [[noreturn]] void Fail(const std::string& cause) const {
    throw EInOutError("GUI layout file '" + path + "', line " + std::to_string(lineNumber) + ": " + cause);
  }

  int Number(const std::string& token, const char* what) const {
    int value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars stops at the first character that is not part of the number, so without the end
    // test "12px" would pass as 12. A value too large for int is reported through ec.
    if (ec != std::errc() || end != token.data() + token.size())
      Fail(std::string("expected a whole number for ") + what + ", found '" + token + "'");
    return value;
  }
};

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

}  // namespace

GuiLayoutFile GuiLayoutFile::Load(const std::string& path) {
  std::ifstream in(os::GamePath(path));
  if (!in) throw EInOutError("Cannot open GUI layout file '" + path + "'");

  GuiLayoutFile file;
  bool haveSkin = false;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    LineReader reader{path, lineNumber};
    std::vector<std::string> tokens = Tokens(line);  // also drops a Windows line end's '\r'
    // Extraction with >> never yields an empty token, so the first character exists. Testing the
    // token instead of the raw line also ignores indented comments.
    if (tokens.empty() || tokens[0][0] == '#') continue;

    if (tokens[0] == "skin") {
      if (haveSkin) reader.Fail("second skin size");
      if (tokens.size() != 3) reader.Fail("skin line needs a width and a height");
      file.SkinWidth = reader.Number(tokens[1], "the skin width");
      file.SkinHeight = reader.Number(tokens[2], "the skin height");
      if (file.SkinWidth <= 0 || file.SkinHeight <= 0 || file.SkinWidth > kMaxSkinSide ||
          file.SkinHeight > kMaxSkinSide)
        reader.Fail("impossible skin size");
      haveSkin = true;
      continue;
    }

    const std::string& name = tokens[0];
    if (!haveSkin) reader.Fail("layout '" + name + "' comes before the skin size");
    if (file.Layouts.count(name)) reader.Fail("layout '" + name + "' is defined twice");
    // The name plus nine groups of a tag and four numbers make 46 tokens. Checking this first
    // keeps the indexes below, up to 45, inside the list.
    if (tokens.size() != 1 + 9 * 5)
      reader.Fail("layout '" + name + "' needs nine rectangles (tag x y w h), found " +
                  std::to_string(tokens.size() - 1) + " fields");
    std::array<GuiRect, 9> rects{};
    for (int piece = 0; piece < 9; ++piece) {
      // Piece 2, for example, has its tag at token 11 and its numbers at 12 to 15.
      size_t at = 1 + size_t(piece) * 5;
      if (tokens[at] != PieceTags[piece])
        reader.Fail("layout '" + name + "': expected '" + PieceTags[piece] + "', found '" + tokens[at] + "'");
      GuiRect r{reader.Number(tokens[at + 1], "x"), reader.Number(tokens[at + 2], "y"),
                reader.Number(tokens[at + 3], "w"), reader.Number(tokens[at + 4], "h")};
      // The skin size is bounded, so these sums cannot overflow.
      if (r.X < 0 || r.Y < 0 || r.W < 0 || r.H < 0 || r.X > file.SkinWidth || r.Y > file.SkinHeight ||
          r.W > file.SkinWidth - r.X || r.H > file.SkinHeight - r.Y)
        reader.Fail("layout '" + name + "': rectangle '" + PieceTags[piece] + "' lies outside the skin");
      rects[piece] = r;
    }
    file.Layouts.emplace(name, rects);
  }
  // The loop ends on a read error as well as at the end of the file; only bad() tells them apart.
  if (in.bad()) throw EInOutError("Cannot read GUI layout file '" + path + "'");
  if (!haveSkin) throw EInOutError("GUI layout file '" + path + "' has no skin size");
  return file;
}

void GuiLayoutFile::Save(const std::string& path) const {
  std::ofstream out(os::GamePath(path), std::ios::trunc);
  out << "# Drumtopple GUI skin: nine rectangles of guiskin.bmp (x y w h, pixels) per layout\n";
  out << "skin " << SkinWidth << ' ' << SkinHeight << '\n';
  for (const auto& [name, rects] : Layouts) {
    out << name;
    for (int piece = 0; piece < 9; ++piece) {
      const GuiRect& r = rects[piece];
      out << "  " << PieceTags[piece] << ' ' << r.X << ' ' << r.Y << ' ' << r.W << ' ' << r.H;
    }
    out << '\n';
  }
  // Closing flushes the buffered text, so the test after it also catches a late write failure,
  // besides a failed open or an earlier write.
  out.close();
  if (!out) throw EInOutError("Cannot write GUI layout file '" + path + "'");
}
