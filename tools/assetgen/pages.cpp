/*
 * Draws the two full-screen text pages, help and credits, each as one canvas 1024 pixels wide and
 * of fixed height. Each page is a compose function that walks down the page by moving the shared
 * cursor Y of a PageLayout. ComposePage runs that function once without a canvas to collect the
 * panel bottoms, levels the panels that stand side by side, then paints background, header, panels
 * and footer in that order. Both runs must therefore open the same panels and move Y by the same
 * amounts, so only the drawing itself may depend on whether a canvas is there.
 */
#include "pages.h"

#include <functional>
#include <stdexcept>

#include "lettering.h"
#include "motifs.h"
#include "noise.h"

namespace {

constexpr int kPageWidth = 1024;
constexpr float kMargin = 48;  // page edge to a panel
constexpr float kPad = 22;     // panel edge to its text
constexpr float kHeaderHeight = 120;
constexpr float kFooterHeight = 44;
// Used both below each panel and between the two half-width panels, so the gutters match.
constexpr float kSectionGap = 12;
constexpr float kLine = 23;  // body line spacing

const Rgba kBodyColour = Hex(0xdde6f2);
const Rgba kGold = Hex(0xffc94a);
const Rgba kDim = Hex(0x8fa0b8);

struct Frame {
  float X0, X1;  // a panel's outer left and right edges
  float Left() const { return X0 + kPad; }
  float Width() const { return X1 - X0 - 2 * kPad; }
};
// With these margins the full frame runs from 48 to 976 and holds 884 pixels of text; each half
// holds 414, the left one ending at 506 and the right one starting at 518.
const Frame kFull{kMargin, kPageWidth - kMargin};
const Frame kLeftHalf{kMargin, kPageWidth / 2.0f - kSectionGap / 2};
const Frame kRightHalf{kPageWidth / 2.0f + kSectionGap / 2, kPageWidth - kMargin};

struct Styles {
  TextStyle Heading, SubHeading, Body, Small, Cap, TableHead, Joiner;
};

// Styles are built by copying, so the order counts: SubHeading takes Heading's shadow, and
// TableHead takes Small's size. They hold pointers to the two typefaces, which must outlive them.
Styles MakeStyles(Typeface& regular, Typeface& bold) {
  Styles s;
  s.Heading.Face = &bold;
  s.Heading.Size = 25;
  s.Heading.Colour = kGold;
  s.Heading.ShadowOpacity = 0.6f;
  s.Heading.ShadowBlur = 1;
  s.SubHeading = s.Heading;
  s.SubHeading.Size = 19;
  s.Body.Face = &regular;
  s.Body.Size = 17;
  s.Body.Colour = kBodyColour;
  s.Small = s.Body;
  s.Small.Size = 14;
  s.Small.Colour = kDim;
  s.Cap.Face = &bold;
  s.Cap.Size = 14;
  s.Cap.Colour = Hex(0x1a2030);
  s.TableHead = s.Small;
  s.TableHead.Face = &bold;
  s.TableHead.Colour = Hex(0xa8b8d0);
  s.Joiner = s.Body;
  s.Joiner.Colour = kDim;
  return s;
}

// Lays a page out twice: first measuring (no canvas) to learn how tall each panel is, then drawing, so the
// panels can be painted before their contents.
class PageLayout {
 public:
  // Keeps references to the styles and the bottoms, so both must outlive the layout. The bottoms
  // are filled by the measuring layout and read by the drawing one.
  PageLayout(Canvas* canvas, const Styles& styles, std::vector<float>& panelBottoms)
      : canvas_(canvas), styles_(styles), bottoms_(panelBottoms) {}

  // The top of the next thing to be placed. Composers also set it directly, to go back up for a
  // second column or to reserve room for a drawing.
  float Y = kHeaderHeight + 18;
  Canvas* Drawing() const { return canvas_; }
  const Styles& Style() const { return styles_; }

  void BeginPanel(const Frame& frame, const std::string& heading) {
    top_ = Y;
    if (canvas_) {
      // Panels are matched by the order they are opened in. A drawing pass that opens more panels
      // than were measured makes at() throw.
      float bottom = bottoms_.at(panel_);
      canvas_->FillRect(frame.X0 + 2, top_ + 4, frame.X1 + 2, bottom + 4, Rgba{0, 0, 0, 0.25f}, 12);
      canvas_->FillRect(
          frame.X0, top_, frame.X1, bottom,
          [&](float, float y) {
            return Mix(Rgba{0.55f, 0.68f, 0.95f, 0.10f}, Rgba{0.4f, 0.5f, 0.8f, 0.05f},
                       (y - top_) / (bottom - top_));
          },
          12);
      canvas_->StrokeRect(frame.X0 + 0.5f, top_ + 0.5f, frame.X1 - 0.5f, bottom - 0.5f, 1,
                          Rgba{0.65f, 0.78f, 1, 0.25f}, 12);
    }
    Y += 10;
    float baseline = Y + 25;
    if (canvas_) {
      DrawGoalSquareIcon(frame.Left() + 8, baseline - 9);
      DrawText(*canvas_, styles_.Heading, frame.Left() + 24, baseline, heading);
      float x0 = frame.Left(), x1 = frame.X1 - kPad;
      // The gold rule under the heading fades from 0.7 opacity at the left to nothing at the right
      // edge of the text.
      canvas_->Fill(
          x0, baseline + 8, x1, baseline + 10,
          [&](float, float y) { return y > baseline + 8 && y < baseline + 10 ? 1.0f : 0.0f; },
          [&](float x, float) { return WithAlpha(kGold, 0.7f * (1 - (x - x0) / (x1 - x0))); });
    }
    // Contents start 53 below the panel's top: 10 of padding, 25 to the heading's baseline and 18
    // under it.
    Y = baseline + 18;
  }

  // Measuring records where the contents end. Drawing moves Y down to the recorded bottom, which
  // may have been lowered to match a neighbour, so whatever follows starts below the painted panel
  // and not just below its text.
  void EndPanel() {
    Y += 10;
    if (!canvas_) bottoms_.push_back(Y);
    Y = std::max(Y, canvas_ ? bottoms_.at(panel_) : Y);
    ++panel_;
    Y += kSectionGap;
  }

  // Lines of text from x, wrapped to width.
  void Paragraph(const std::string& text, float x, float width, const TextStyle& style, float lineHeight) {
    // Text is drawn at its baseline, so the style's size is added to Y, the top of the line.
    // Wrapping runs in both passes because the number of lines decides the height.
    for (const std::string& line : WrapText(style, text, int(width))) {
      if (canvas_) DrawText(*canvas_, style, x, Y + style.Size, line);
      Y += lineHeight;
    }
  }
  // A width of 0 means the frame's full text width; the 7 added afterwards separates paragraphs.
  void Paragraph(const std::string& text, const Frame& frame, float width = 0) {
    Paragraph(text, frame.Left(), width > 0 ? width : frame.Width(), styles_.Body, kLine);
    Y += 7;
  }
  void Bullet(const std::string& text, const Frame& frame) {
    if (canvas_) DrawConnector(*canvas_, frame.Left() + 6, Y + styles_.Body.Size - 5, 7);
    // Wrapped lines keep the indent of the first, and the width shrinks by the same 22 so the
    // right edge stays in the frame.
    Paragraph(text, frame.Left() + 22, frame.Width() - 22, styles_.Body, kLine);
    Y += 4;
  }

  void SubHeading(const std::string& text, float x) {
    Y += 6;
    if (canvas_) DrawText(*canvas_, styles_.SubHeading, x, Y + 18, text);
    Y += 30;
  }

  // A row of key caps and joining words from x; returns the x after them.
  float KeyCaps(const std::vector<std::string>& keys, float x, float rowTop) {
    // Widths are measured even without a canvas, since the returned x decides how KeyRow wraps its
    // text. A joining entry is drawn whole, its plus sign included.
    for (const std::string& key : keys) {
      if (!key.empty() && key[0] == '+') {
        if (canvas_) DrawText(*canvas_, styles_.Joiner, x + 2, rowTop + 19, key);
        x += MeasureText(styles_.Joiner, key) + 10;
        continue;
      }
      // A cap leaves 8 on either side of its label but is never narrower than its height of 26, so
      // a one-letter key comes out square. A label 30 wide gives a cap of 46.
      float w = std::max(26.0f, float(MeasureText(styles_.Cap, key)) + 16);
      if (canvas_) DrawCap(key, x, rowTop, w);
      x += w + 6;
    }
    return x;
  }

  void KeyRow(const KeyHelp& key, float x, float textX, float textWidth) {
    float top = Y;
    float after = KeyCaps(key.Keys, x, top);
    // The text starts at its column unless the caps reach into it, and then gives up as much width
    // as it was pushed. With the column at 214, a width of 246 and caps ending at 220, it starts
    // at 228 and is 232 wide, still ending at 460.
    float tx = std::max(textX, after + 8);
    float saved = Y;
    Y = top + 1;
    Paragraph(key.Text, tx, textWidth - (tx - textX), styles_.Body, kLine);
    // A row takes at least 32, enough for a cap and its side (29). One line of text needs only 24,
    // two lines need 47 and set the height themselves.
    Y = std::max(Y, saved + 32);
  }

 private:
  // This and DrawCap use the canvas without a test, so they may be called only while drawing.
  void DrawGoalSquareIcon(float x, float y) {
    canvas_->FillRect(x - 6, y - 6, x + 6, y + 6, kGold, 2);
    canvas_->FillRect(x - 6, y - 6, x, y, Hex(0xfff2c0), 0);
    canvas_->FillRect(x, y, x + 6, y + 6, Hex(0xfff2c0), 0);
  }

  void DrawCap(const std::string& key, float x, float top, float w) {
    const float h = 26;
    canvas_->FillRect(x, top + 3, x + w, top + h + 3, Hex(0x0a0e18), 5);  // the key's side
    canvas_->FillRect(
        x, top, x + w, top + h,
        [&](float, float y) { return Mix(Hex(0xf6f8fb), Hex(0xc3cad6), (y - top) / h); }, 5);
    canvas_->StrokeRect(x + 0.5f, top + 0.5f, x + w - 0.5f, top + h - 0.5f, 1, Hex(0x1c2434), 4.5f);
    DrawText(*canvas_, styles_.Cap, x + w / 2, top + 18, key, Align::Centre);
  }

  // Null while measuring.
  Canvas* canvas_;
  const Styles& styles_;
  std::vector<float>& bottoms_;
  // Counts the panels closed so far, which makes it the index of the open one in bottoms_.
  size_t panel_ = 0;
  float top_ = 0;
};

// Dark steel-blue page with a faint construction grid, so light text reads well on it.
void PageBackground(Canvas& c) {
  const float h = float(c.Height());
  c.Shade([&](float x, float y) {
    Rgba base = Mix(Hex(0x16243c), Hex(0x0c1424), y / h);
    float glow = std::exp(-std::pow((x - 700) / 600, 2.0f) - std::pow((y - 200) / 700, 2.0f));
    base = Mix(base, Hex(0x2a4468), 0.35f * glow);
    float n = Fbm(x / 180, y / 180, 4, 4001);
    base = Scaled(base, 0.9f + 0.2f * n);
    // One-pixel lines every 24 pixels, with stronger ones every 96. As 96 is a multiple of 24,
    // both apply there and the tint adds up to 0.095.
    float minor = std::min(std::fmod(x, 24.0f), std::fmod(y, 24.0f)) < 1 ? 0.035f : 0;
    float major = std::min(std::fmod(x, 96.0f), std::fmod(y, 96.0f)) < 1 ? 0.06f : 0;
    return Mix(base, Hex(0x9ec4ff), minor + major);
  });
}

void PageHeader(Canvas& c, Typeface& bold, const std::string& pageName) {
  c.FillRect(0, 0, kPageWidth, kHeaderHeight,
             [](float, float y) { return Mix(Hex(0x0a1020), Hex(0x1a2a48), y / kHeaderHeight); });
  c.Fill(
      0, kHeaderHeight - 3, kPageWidth, kHeaderHeight,
      [](float, float y) { return y > kHeaderHeight - 3 ? 1.0f : 0.0f; },
      [](float x, float) {
        // Gold in the middle of the page, turning orange towards both edges: the mix is 0 at x =
        // 512, a half at 768 and 1 at 1024.
        return Mix(Hex(0xffc94a), Hex(0xd9661c), std::abs(x - kPageWidth / 2.0f) / (kPageWidth / 2.0f));
      });
  DrawBarrelEnd(c, 92, 64, 42, 0.5f);
  DrawText(c, TitleLettering(bold, 56, 3.5f), 152, 84, "Drumtopple");
  TextStyle name;
  name.Face = &bold;
  name.Size = 36;
  name.Colour = Hex(0xf2f6fc);
  name.ShadowOpacity = 0.7f;
  name.ShadowDx = 2;
  name.ShadowDy = 2;
  name.ShadowBlur = 2;
  DrawText(c, name, kPageWidth - kMargin, 82, pageName, Align::Right);
}

void PageFooter(Canvas& c, const Styles& s, const std::string& text) {
  float top = float(c.Height()) - kFooterHeight;
  c.FillRect(0, top, kPageWidth, float(c.Height()), Rgba{0, 0, 0, 0.35f});
  c.Line(0, top + 0.5f, kPageWidth, top + 0.5f, 1, Rgba{1, 0.8f, 0.3f, 0.5f});
  DrawText(c, s.Small, kPageWidth / 2.0f, top + 28, text, Align::Centre);
}

// Runs compose once to measure and once to draw; refuses content that does not fit above the footer.
Canvas ComposePage(int height, Typeface& regular, Typeface& bold, const std::string& pageName,
                   const std::string& footer, const std::function<void(PageLayout&)>& compose,
                   const std::vector<std::pair<size_t, size_t>>& sideBySide) {
  // Both layouts refer to these styles and bottoms, so they live here for the whole of the two
  // passes.
  Styles styles = MakeStyles(regular, bold);
  std::vector<float> bottoms;
  PageLayout measure(nullptr, styles, bottoms);
  compose(measure);
  // Checked before the canvas is made. Y includes the gap after the last panel, so that gap must
  // fit above the footer too.
  if (measure.Y > height - kFooterHeight)
    throw std::runtime_error("page '" + pageName + "' overflows: " + std::to_string(int(measure.Y)) + " > " +
                             std::to_string(height - int(kFooterHeight)));
  // The pairs are panel numbers in opening order, starting at 0, and both must exist, as the index
  // is not checked. Panels measured to end at 700 and 760 both get 760.
  for (auto [a, b] : sideBySide) bottoms[a] = bottoms[b] = std::max(bottoms[a], bottoms[b]);
  Canvas c(kPageWidth, height);
  PageBackground(c);
  PageHeader(c, bold, pageName);
  PageLayout draw(&c, styles, bottoms);
  compose(draw);
  PageFooter(c, styles, footer);
  return c;
}

// A small level in a frame: a ramp of deck beams from an anchor down to the goal, a barrel on its way.
void GoalSketch(Canvas& c, float x0, float y0, float x1, float y1) {
  c.FillRect(
      x0, y0, x1, y1, [&](float, float y) { return Mix(Hex(0x3a5a8a), Hex(0x8a6a7a), (y - y0) / (y1 - y0)); },
      8);
  c.StrokeRect(x0 + 0.5f, y0 + 0.5f, x1 - 0.5f, y1 - 0.5f, 1, Rgba{1, 1, 1, 0.35f}, 8);
  float ax = x0 + 30, ay = y0 + 56, gx = x1 - 40, gy = y1 - 38;
  int steps = 3;
  // The ramp is cut into equal beams between the anchor and the left end of the flat ledge that
  // carries the goal. Connectors go on top of the beams at every joint but the first, where the
  // anchor sits.
  for (int i = 0; i < steps; ++i) {
    float t0 = float(i) / steps, t1 = float(i + 1) / steps;
    DrawBeam(c, Lerp(ax, gx - 30, t0), Lerp(ay, gy + 12, t0), Lerp(ax, gx - 30, t1), Lerp(ay, gy + 12, t1), 5,
             BeamMaterial::Wood);
  }
  DrawBeam(c, gx - 30, gy + 12, gx + 24, gy + 12, 5, BeamMaterial::Wood);
  for (int i = 1; i <= steps; ++i)
    DrawConnector(c, Lerp(ax, gx - 30, float(i) / steps), Lerp(ay, gy + 12, float(i) / steps), 6);
  DrawAnchor(c, ax, ay, 12);
  DrawGoalSquare(c, gx, gy - 4, 26, 1.3f);
  float bt = 0.35f;
  // The barrel's place is worked out on the ramp's own line, 35 percent of the way down, then
  // lifted clear of the deck, so it follows the ramp if the frame changes size.
  float bx = Lerp(ax, gx - 30, bt), by = Lerp(ay, gy + 12, bt);
  DrawBarrelEnd(c, bx + 4, by - 16, 13, 0.8f);
  for (int i = 0; i < 3; ++i)
    c.Line(bx - 30 - i * 4, by - 30 + i * 6, bx - 14 - i * 2, by - 24 + i * 6, 1.5f, Rgba{1, 1, 1, 0.5f});
}

void StressScale(PageLayout& L, const Frame& f, const std::array<std::string, 2>& ends) {
  float x0 = f.Left() + 4, x1 = f.Left() + f.Width() - 4, y = L.Y + 6;
  if (Canvas* c = L.Drawing()) {
    c->FillRect(x0 - 1.5f, y - 1.5f, x1 + 1.5f, y + 13.5f, Hex(0x05070c), 7);
    c->FillRect(
        x0, y, x1, y + 12,
        [&](float x, float) {
          float r = (x - x0) / (x1 - x0);  // load over strength, as the stress colours show it
          // Green at no load, yellow at half and red at the breaking load: red rises over the
          // first half while green stays full, then green falls. A ratio of 0.25 gives (0.5, 1, 0)
          // and 0.75 gives (1, 0.5, 0).
          return Rgba{std::min(1.0f, 2 * r), r <= 0.5f ? 1.0f : 1 - (r - 0.5f) * 2, 0, 1};
        },
        6);
    DrawText(*c, L.Style().Small, x0, y + 32, ends[0]);
    DrawText(*c, L.Style().Small, x1, y + 32, ends[1], Align::Right);
  }
  // Room for the bar and its labels, taken in both passes.
  L.Y += 46;
}

void MaterialsTable(PageLayout& L, const Frame& f, const HelpTexts& t) {
  // Offsets and widths are set by hand for the half-width frame, where the last column gets 414 -
  // 294 = 120.
  const float colX[4] = {f.Left(), f.Left() + 124, f.Left() + 210, f.Left() + 294};
  const float colW[4] = {116, 80, 78, f.Width() - 294};
  float top = L.Y;
  float headBottom = top;
  // Each heading starts again from the same top, and the tallest decides where the rows begin. If
  // one wraps to two lines of 18, the rows start 40 below the top.
  for (int i = 0; i < 4; ++i) {  // headings may take two lines in a narrow column
    L.Y = top;
    L.Paragraph(t.MaterialColumns[i], colX[i], colW[i], L.Style().TableHead, 18);
    headBottom = std::max(headBottom, L.Y);
  }
  L.Y = headBottom + 4;
  // Must stay in the order of MaterialRows, as the row number picks both the beam and the words.
  const BeamMaterial materials[3] = {BeamMaterial::Wood, BeamMaterial::Iron, BeamMaterial::Steel};
  for (int row = 0; row < 3; ++row) {
    float y = L.Y;
    if (Canvas* c = L.Drawing()) {
      if (row % 2 == 0) c->FillRect(f.X0 + 8, y, f.X1 - 8, y + 34, Rgba{1, 1, 1, 0.05f}, 4);
      DrawBeam(*c, colX[0] + 2, y + 17, colX[0] + 38, y + 17, 7, materials[row]);
      // Cells are not wrapped and rows have a fixed height, so the words must fit their column.
      // The name has only 76 pixels, since the sample beam takes the first 48 of 124.
      DrawText(*c, L.Style().Body, colX[0] + 48, y + 23, t.MaterialRows[row][0]);
      for (int col = 1; col < 4; ++col)
        DrawText(*c, L.Style().Body, colX[col], y + 23, t.MaterialRows[row][col]);
    }
    L.Y += 34;
  }
  L.Y += 8;
  L.Paragraph(t.MaterialsNote, f.Left(), f.Width(), L.Style().Small, 19);
}

}  // namespace

Canvas DrawHelpPage(const HelpTexts& t, Typeface& regular, Typeface& bold) {
  const float sketchW = 250;
  auto compose = [&](PageLayout& L) {
    float top = L.Y;
    L.BeginPanel(kFull, t.GoalHeading);
    float textTop = L.Y;
    // Leaves the sketch its 250 pixels and a gap of 20: the text ends at 684 and the sketch starts
    // at 704.
    for (const std::string& p : t.Goal) L.Paragraph(p, kFull, kFull.Width() - sketchW - 20);
    if (Canvas* c = L.Drawing())
      GoalSketch(*c, kFull.X1 - kPad - sketchW, top + 16, kFull.X1 - kPad, std::max(L.Y, textTop + 110));
    // However short the text, the panel keeps 110 for its contents, which makes the sketch at
    // least 147 high, as it starts 37 above the text, beside the heading.
    L.Y = std::max(L.Y, textTop + 110);
    L.EndPanel();

    L.BeginPanel(kFull, t.BuildingHeading);
    for (const std::string& b : t.Building) L.Bullet(b, kFull);
    L.EndPanel();

    float rowTop = L.Y;
    L.BeginPanel(kLeftHalf, t.MaterialsHeading);
    MaterialsTable(L, kLeftHalf, t);
    L.EndPanel();
    float leftBottom = L.Y;
    // The right panel starts level with the left one, so Y goes back up; afterwards the lower of
    // the two ends is taken, or the next panel would overlap the taller one.
    L.Y = rowTop;
    L.BeginPanel(kRightHalf, t.SimulationHeading);
    for (const std::string& b : t.Simulation) L.Bullet(b, kRightHalf);
    StressScale(L, kRightHalf, t.StressEnds);
    L.EndPanel();
    L.Y = std::max(L.Y, leftBottom);

    // Level keys in two columns; the menu's keys close the right-hand one.
    L.BeginPanel(kFull, t.KeysHeading);
    // Half of all rows, rounded up: 10 level keys and 3 menu keys put 7 rows on the left, and 3
    // plus the menu's 3 on the right. The left loop reads only Keys, so there must be at least as
    // many level keys as menu keys.
    const size_t leftRows = (t.Keys.size() + t.MenuKeys.size() + 1) / 2;
    const float keysTop = L.Y, leftWidth = 390, gap = 20, rightWidth = kFull.Width() - leftWidth - gap;
    for (size_t i = 0; i < leftRows; ++i)
      L.KeyRow(t.Keys[i], kFull.Left(), kFull.Left() + 144, leftWidth - 144);
    float leftEnd = L.Y;
    L.Y = keysTop;
    float right = kFull.Left() + leftWidth + gap;
    for (size_t i = leftRows; i < t.Keys.size(); ++i)
      L.KeyRow(t.Keys[i], right, right + 190, rightWidth - 190);
    L.SubHeading(t.MenuHeading, right);
    for (const KeyHelp& k : t.MenuKeys) L.KeyRow(k, right, right + 190, rightWidth - 190);
    L.Y = std::max(L.Y, leftEnd);
    L.EndPanel();
  };
  // Panels 2 and 3 are materials and simulation. Adding or moving a panel before them changes
  // these numbers.
  return ComposePage(1400, regular, bold, t.PageName, t.Footer, compose, {{2, 3}});
}

Canvas DrawCreditsPage(const CreditsTexts& t, Typeface& regular, Typeface& bold) {
  auto compose = [&](PageLayout& L) {
    const Styles& s = L.Style();
    TextStyle big = s.Body;
    big.Face = &bold;
    big.Size = 30;
    big.Colour = Hex(0xf2f6fc);
    big.ShadowOpacity = 0.6f;
    big.ShadowBlur = 2;

    L.Y += 10;
    if (Canvas* c = L.Drawing()) {
      DrawBarrelEnd(*c, kPageWidth / 2.0f, L.Y + 70, 64, 0.2f);
      DrawText(*c, TitleLettering(bold, 84, 5), kPageWidth / 2.0f, L.Y + 230, "Drumtopple", Align::Centre);
    }
    L.Y += 262;
    TextStyle tagline = s.Body;
    tagline.Size = 20;
    // The tagline is wrapped here and not by Paragraph because each line is centred.
    for (const std::string& line : WrapText(tagline, t.Tagline, 760)) {
      if (Canvas* c = L.Drawing()) DrawText(*c, tagline, kPageWidth / 2.0f, L.Y + 20, line, Align::Centre);
      L.Y += 28;
    }
    L.Y += 24;

    L.BeginPanel(kFull, t.MadeByHeading);
    if (Canvas* c = L.Drawing()) DrawText(*c, big, kPageWidth / 2.0f, L.Y + 30, t.MadeBy, Align::Centre);
    L.Y += 44;
    L.EndPanel();

    L.BeginPanel(kFull, t.BuiltWithHeading);
    TextStyle name = s.Body;
    name.Face = &bold;
    name.Size = 22;
    name.Colour = kGold;
    const float cardW = (kFull.Width() - 20) / 2, cardH = 64;
    for (size_t i = 0; i < t.Libraries.size(); ++i) {
      // Cards fill two columns row by row, all placed from the same Y, which moves only after the
      // loop.
      float x = kFull.Left() + float(i % 2) * (cardW + 20), y = L.Y + float(i / 2) * (cardH + 12);
      if (Canvas* c = L.Drawing()) {
        c->FillRect(x, y, x + cardW, y + cardH, Rgba{0.05f, 0.08f, 0.15f, 0.55f}, 8);
        c->StrokeRect(x + 0.5f, y + 0.5f, x + cardW - 0.5f, y + cardH - 0.5f, 1, Rgba{1, 0.8f, 0.4f, 0.25f},
                      8);
        DrawConnector(*c, x + 18, y + cardH / 2, 9);
        DrawText(*c, name, x + 36, y + 28, t.Libraries[i].Name);
        DrawText(*c, s.Body, x + 36, y + 52, t.Libraries[i].Role);
      }
    }
    // An odd last card still takes a whole row: 5 libraries need 3 rows, 228 pixels.
    L.Y += float((t.Libraries.size() + 1) / 2) * (cardH + 12);
    L.EndPanel();

    float rowTop = L.Y;
    L.BeginPanel(kLeftHalf, t.FontsHeading);
    L.Paragraph(t.Fonts, kLeftHalf);
    L.EndPanel();
    float leftBottom = L.Y;
    L.Y = rowTop;
    L.BeginPanel(kRightHalf, t.ThanksHeading);
    L.Paragraph(t.Thanks, kRightHalf);
    L.EndPanel();
    L.Y = std::max(L.Y, leftBottom);

    // A last bridge across the page, the barrel heading home.
    if (Canvas* c = L.Drawing()) {
      float deck = L.Y + 40;
      for (int i = 0; i < 8; ++i) {
        // Eight spans of 98 run from 120 to 904, exactly between the two anchors.
        float a = 120 + i * 98.0f, b = a + 98;
        DrawBeam(*c, a, deck, b, deck, 6, BeamMaterial::Wood);
        // Even spans slope down and odd ones up, which makes a zigzag whose lower corners lie at
        // 218, 414, 610 and 806. The iron beam below joins the first of them to the last.
        DrawBeam(*c, a, i % 2 ? deck + 34 : deck, b, i % 2 ? deck : deck + 34, 5, BeamMaterial::Steel);
        if (i > 0) DrawConnector(*c, a, deck, 8);
      }
      DrawBeam(*c, 120 + 98, deck + 34, 120 + 7 * 98, deck + 34, 5, BeamMaterial::Iron);
      DrawAnchor(*c, 120, deck, 16);
      DrawAnchor(*c, 904, deck, 16);
      DrawBarrelEnd(*c, 300, deck - 20, 16, 1.1f);
      DrawGoalSquare(*c, 860, deck - 22, 30, 1.3f);
    }
    // Taken outside the drawing branch, so the overflow check counts the bridge as well.
    L.Y += 90;
  };
  return ComposePage(1250, regular, bold, t.PageName, t.Footer, compose, {{2, 3}});
}
