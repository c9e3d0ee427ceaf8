// Faults found when the game was checked against its design: the high-score dialog's first focus, the cash
// label after a drag, and a second Start after a failed one.
#include <filesystem>
#include <functional>

#include "gameplay/editor_fixture.h"
#include "platform/forms/message_form.h"
#include "platform/forms/tab_order.h"
#include "platform/os/errors.h"

namespace {

class AuditFaults : public EditorFixture {};

// The first edit is tried enabled and then disabled, so a disabled control has to be passed over
// in favour of the next one.
TEST_F(AuditFaults, DialogsOpenWithTheFocusOnTheFirstControlInTabOrder) {
  TForm2& dialog = *game_.Dialog;
  ASSERT_GE(forms::FirstInTabOrder(dialog), 0);
  EXPECT_EQ(dialog.Controls[forms::FirstInTabOrder(dialog)], &dialog.Edit1);
  dialog.Edit1.Enabled = false;
  EXPECT_EQ(dialog.Controls[forms::FirstInTabOrder(dialog)], &dialog.Edit2);
  TMessageForm box("Drumtopple", "text");
  EXPECT_EQ(box.Controls[forms::FirstInTabOrder(box)], &box.OK);
}

// Each ending gets a newly loaded level and a drag of its own.
TEST_F(AuditFaults, TheCashLabelTurnsSilverWhenADragEndsHoweverItEnds) {
  const struct {
    const char* how;
    std::function<void()> end;
  } endings[] = {
      {"released", [this] { Release(TMouseButton::mbLeft, 1.2f, 0); }},
      {"another button pressed", [this] { Press(TMouseButton::mbRight, 1.2f, 0, Held(true, true)); }},
      {"another level loaded", [this] { F().LoadLevel(level::LevelPath(1)); }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    Play(Level("", "10"));
    Move(0, 0);
    Press(TMouseButton::mbLeft, 0, 0, Held(true));
    Move(1.2f, 0, Held(true));
    // Without a beam being dragged and a red label at this point, the checks after the ending
    // would prove nothing.
    ASSERT_NE(F().Core.Construction.DraggedBeam, nullptr);
    ASSERT_EQ(F().GLLabel9->DefaultColor, clr::Red);
    ending.end();
    EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
    EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Silver);
    // Two of the endings leave the left button down; this lets it go before the next round.
    Release(TMouseButton::mbLeft, 1.2f, 0);
  }
}

// Moving level07.lvl away makes the first start fail, and putting it back lets the second succeed.
// The expected numbers are the design values times 1.5625 once, so the width is 300 * 1.5625 =
// 468.75; scaling twice would give about 732.42.
TEST_F(AuditFaults, StartAfterAFailedStartScalesTheTitlePictureOnce) {
  HeadlessGame game = MakeLauncher();
  game->ComboBox1.SetItemIndex(5);  // 1600 x 1200
  const std::filesystem::path level = Folder() / "levels" / "level07.lvl";
  std::filesystem::rename(level, Folder() / "level07.lvl");
  EXPECT_THROW(game->Button1Click(&game->Button1), EInOutError);
  std::filesystem::rename(Folder() / "level07.lvl", level);
  game->Button1Click(&game->Button1);
  EXPECT_FLOAT_EQ(game->GLHUDSprite1->Width, 468.75f);
  EXPECT_FLOAT_EQ(game->GLHUDSprite1->Height, 179.6875f);
  EXPECT_FLOAT_EQ(game->GLHUDSprite1->Position.X, 1340.625f);
  EXPECT_FLOAT_EQ(game->GLHUDSprite1->Position.Y, 1084.375f);
}

}  // namespace
