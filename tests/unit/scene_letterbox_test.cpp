// The letterbox that shows the game's W x H frame in a window of another size, and maps the pointer back.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/scene/letterbox.h"

namespace {

struct FitCase {
  const char* name;
  int frameW, frameH, windowW, windowH;
  ScreenRect box;
};

const FitCase kFits[] = {
    {"the chosen mode itself", 1024, 768, 1024, 768, {0, 0, 1024, 768}},
    {"wide desktop, bars left and right", 1024, 768, 1920, 1080, {240, 0, 1440, 1080}},
    {"smaller desktop, frame shrunk", 1600, 1200, 1024, 768, {0, 0, 1024, 768}},
    {"larger desktop, frame magnified", 640, 480, 1024, 768, {0, 0, 1024, 768}},
    {"odd bar width: the spare pixel goes right", 1024, 768, 1365, 768, {170, 0, 1024, 768}},
    {"tall window, bars above and below", 800, 600, 1080, 1920, {0, 555, 1080, 810}},
    {"scale rounding on the free side", 1024, 768, 1366, 767, {171, 0, 1023, 767}},
    {"a window of one pixel still shows one", 1024, 768, 1, 1, {0, 0, 1, 1}},
};

TEST(Letterbox, FitsTheFrameCentredKeepingItsProportions) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.name);
    const Letterbox box = Letterbox::Fit(c.frameW, c.frameH, c.windowW, c.windowH);
    EXPECT_EQ((ScreenRect{box.X, box.Y, box.Width, box.Height}), c.box);
    EXPECT_LE(box.X + box.Width, c.windowW);
    EXPECT_LE(box.Y + box.Height, c.windowH);
  }
}

TEST(Letterbox, EmptySizesGiveAnEmptyBoxThatMapsNothing) {
  for (const auto& [fw, fh, ww, wh] :
       {std::array{0, 768, 1024, 768}, std::array{1024, 768, 0, 0}, std::array{1024, -1, 1024, 768}}) {
    const Letterbox box = Letterbox::Fit(fw, fh, ww, wh);
    EXPECT_EQ(box.Width, 0);
    EXPECT_EQ(box.Height, 0);
    int x = -1, y = -1;
    EXPECT_FALSE(box.WindowToFrame(10, 10, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
}

// Window pixels (their centres) at the edges of the picture and on the bars, each with the frame pixel it
// lands on and whether it is on the picture at all.
struct PointCase {
  int windowX, windowY;
  bool inside;
  int frameX, frameY;
};

TEST(Letterbox, MapsWindowPixelsToFramePixelsUpToTheEdges) {
  // 1024 x 768 on 1920 x 1080: 1440 x 1080 at (240, 0), 1.40625 window pixels per frame pixel.
  const Letterbox wide = Letterbox::Fit(1024, 768, 1920, 1080);
  const PointCase wideCases[] = {
      {239, 540, false, 0, 384},  // last pixel of the left bar: clamped to the frame's left column
      {240, 0, true, 0, 0},       // the picture's top left pixel
      {241, 1, true, 1, 1},       // the first frame pixel ends at 241.4: the next pixel's centre is past it
      {243, 3, true, 2, 2},
      {1679, 1079, true, 1023, 767},   // the picture's bottom right pixel
      {1680, 1079, false, 1023, 767},  // first pixel of the right bar
      {0, 0, false, 0, 0},
      {1919, 500, false, 1023, 355},
  };
  for (const PointCase& c : wideCases) {
    SCOPED_TRACE(testing::Message() << "wide " << c.windowX << "," << c.windowY);
    int x = -1, y = -1;
    EXPECT_EQ(wide.WindowToFrame(c.windowX + 0.5, c.windowY + 0.5, x, y), c.inside);
    EXPECT_EQ(x, c.frameX);
    EXPECT_EQ(y, c.frameY);
  }

  // 640 x 480 on 1024 x 768: no bars, 1.6 window pixels per frame pixel; 1600 x 1200 on it: 0.64.
  struct Scaled {
    Letterbox box;
    std::vector<PointCase> cases;
  } scaled[] = {
      {Letterbox::Fit(640, 480, 1024, 768),
       {{0, 0, true, 0, 0},
        {1, 1, true, 0, 0},
        {2, 2, true, 1, 1},
        {1023, 767, true, 639, 479},
        {512, 384, true, 320, 240}}},
      {Letterbox::Fit(1600, 1200, 1024, 768),
       {{0, 0, true, 0, 0}, {1, 1, true, 2, 2}, {1023, 767, true, 1599, 1199}, {512, 384, true, 800, 600}}},
  };
  for (const Scaled& s : scaled) {
    for (const PointCase& c : s.cases) {
      SCOPED_TRACE(testing::Message() << s.box.FrameWidth << " frame at " << c.windowX << "," << c.windowY);
      int x = -1, y = -1;
      EXPECT_EQ(s.box.WindowToFrame(c.windowX + 0.5, c.windowY + 0.5, x, y), c.inside);
      EXPECT_EQ(x, c.frameX);
      EXPECT_EQ(y, c.frameY);
    }
  }
}

// Both directions agree: the window point given for the centre of any frame pixel maps back to that pixel.
TEST(Letterbox, FramePointsMapToTheWindowAndBack) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.name);
    const Letterbox box = Letterbox::Fit(c.frameW, c.frameH, c.windowW, c.windowH);
    // A frame pixel smaller than a window pixel has no window point of its own: only the others round-trip.
    if (box.Width < c.frameW) continue;
    for (int fx = 0; fx < c.frameW; ++fx) {
      const int fy = fx * (c.frameH - 1) / (c.frameW - 1);
      double wx = 0, wy = 0;
      box.FrameToWindow(fx + 0.5, fy + 0.5, wx, wy);
      int x = -1, y = -1;
      ASSERT_TRUE(box.WindowToFrame(wx, wy, x, y)) << fx << "," << fy;
      ASSERT_EQ(x, fx);
      ASSERT_EQ(y, fy);
    }
  }
  // The frame's corners land on the picture's corners.
  const Letterbox wide = Letterbox::Fit(1024, 768, 1920, 1080);
  double wx = 0, wy = 0;
  wide.FrameToWindow(0, 0, wx, wy);
  EXPECT_DOUBLE_EQ(wx, 240);
  EXPECT_DOUBLE_EQ(wy, 0);
  wide.FrameToWindow(1024, 768, wx, wy);
  EXPECT_DOUBLE_EQ(wx, 1680);
  EXPECT_DOUBLE_EQ(wy, 1080);
  // The simulate button's centre of a 1024-wide frame, where a player clicks it on that screen.
  wide.FrameToWindow(951, 57, wx, wy);
  EXPECT_NEAR(wx, 1577.3, 0.1);
  EXPECT_NEAR(wy, 80.2, 0.1);
}

TEST(Letterbox, WindowsStayWhollyOnTheScreen) {
  const ScreenRect screen{0, 0, 1024, 768};
  const ScreenRect second{1920, 0, 640, 480};  // a second monitor right of the first
  struct Case {
    ScreenRect window, bounds, placed;
  } cases[] = {
      {{362, 183, 300, 402}, screen, {362, 183, 300, 402}},   // centred already
      {{0, 0, 300, 257}, screen, {0, 0, 300, 257}},           // the launcher's corner
      {{900, 700, 300, 402}, screen, {724, 366, 300, 402}},   // over the right and bottom edges
      {{-50, -20, 300, 402}, screen, {0, 0, 300, 402}},       // over the left and top edges
      {{0, 0, 1600, 1200}, screen, {0, 0, 1600, 1200}},       // larger than the screen: its top left corner
      {{1800, 300, 300, 402}, second, {1920, 78, 300, 402}},  // onto the second monitor
  };
  for (const Case& c : cases) EXPECT_EQ(scene::KeepInside(c.window, c.bounds), c.placed);
}

TEST(Letterbox, AWindowedViewFitsTheScreenArea) {
  EXPECT_EQ(scene::FitSize(1024, 768, 1920, 1050), (ScreenRect{0, 0, 1024, 768}));  // fits: the chosen size
  EXPECT_EQ(scene::FitSize(1024, 768, 1024, 768), (ScreenRect{0, 0, 1024, 768}));
  EXPECT_EQ(scene::FitSize(1600, 1200, 1024, 740), (ScreenRect{0, 0, 987, 740}));  // too high: shrunk to fit
  EXPECT_EQ(scene::FitSize(1600, 1200, 1280, 1024), (ScreenRect{0, 0, 1280, 960}));  // too wide
}

}  // namespace
