// The end of the game: the high-score dialog, its name filter and the two ways of handing in the score.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "level/level_names.h"
#include "level/level_record.h"
#include "platform/forms/application.h"
#include "platform/os/errors.h"
#include "score/player_key.h"
#include "score/score_address.h"
#include "support/score_dialog_fixture.h"
#include "text/text_format.h"

namespace {

namespace fs = std::filesystem;

// A started game whose score goes to a server that is never reached; the browser records every argument.
class ScoreDialog : public ScoreDialogFixture {
 protected:
  std::string BrowserScript() const override {
    // printf repeats its format for every argument, so a call with the single argument x leaves
    // "1|x|". The record is written under a temporary name and then renamed, so a test waiting for
    // browser.args can't read it half written.
    return "printf '%s|' \"$#\" \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
  }
  std::string ScoreSettings() const override {
    return "ScoreServer=http://scores.example/\r\nScoreSecret=3f9a07c2d1\r\n";
  }
  void SetUp() override {
    ScoreDialogFixture::SetUp();
    dialog().Score = 1234;
  }

  fs::path Shortcut() { return ShortcutPath(); }
  std::string ShortcutAddress() {
    const std::string content = ReadFile(fs::relative(Shortcut(), Folder()).string());
    EXPECT_EQ(content.rfind("[InternetShortcut]\r\nURL=", 0), 0u) << content;
    // The section line, its line break and "URL=" take 18 + 2 + 4 = 24 characters. Taking off 26
    // also drops the two characters that end the URL line.
    return content.substr(24, content.size() - 26);
  }
  std::string BrowserArguments() { return WaitForFile("bin/browser.args", std::chrono::seconds(5)); }
  std::vector<std::string>& messages() { return forms::Application().Messages; }
};

// The address is the server's page with the values and a check any server can recompute.
void ExpectScoreAddress(const std::string& address, const std::string& player, int score,
                        const std::string& mail) {
  // Player and mail go in as they stand, without percent-encoding, so a space in the name is
  // expected as a plain space.
  const std::string prefix = "http://scores.example/savescore.php?gid=151&player=" + player +
                             "&score=" + std::to_string(score) + "&email=" + mail + "&rand=";
  // A failed ASSERT leaves only this helper; the test that called it runs on.
  ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
  const std::string rest = address.substr(prefix.size());
  // The rand value can't be known beforehand, so it is cut out of the address and used to
  // recompute the check.
  const auto checkAt = rest.find("&check=");
  ASSERT_NE(checkAt, std::string::npos) << address;
  const std::string rand = rest.substr(0, checkAt);
  // The player key follows the check value, outside it (a server that knows no keys ignores it).
  const std::string check = rest.substr(checkAt + 7), key = score::ReadPlayerKey(score::PlayerKeyFile);
  ASSERT_EQ(key.size(), PlayerKeyLength) << "the game made its player key at the first start";
  // The hashed fields are joined without separators: for Jiri with 1234 points the text is
  // "151Jiri12343f9a07c2d1" followed by rand. The mail is not part of it. Comparing the whole
  // remainder also proves that nothing follows the key.
  EXPECT_EQ(check, Md5Hex("151" + player + std::to_string(score) + "3f9a07c2d1" + rand) + "&key=" + key);
}

TEST_F(ScoreDialog, CzechNameIsRefusedOnceThenSentTransliterated) {
  // The edit holds one byte per letter; in Windows-1250, F8 is ř and ED is í.
  dialog().Edit1.Text = "Ji\xF8\xED";  // Jiří
  Press(dialog().Button2);
  EXPECT_EQ(dialog().Edit1.Text, "Jiri");
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrNone);
  EXPECT_EQ(messages(), std::vector<std::string>{form().Text("ILLEGALCHARS")});
  EXPECT_FALSE(fs::exists(Shortcut()));

  // The messages pile up across presses, so the first one has to go before the second press is
  // judged.
  messages().clear();
  Press(dialog().Button2);
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrOk);
  EXPECT_EQ(messages(), std::vector<std::string>{form().Text("SUBMITLATERMSG")});
  ExpectScoreAddress(ShortcutAddress(), "Jiri", 1234, form().Text("DEFAULTMAIL"));
}

TEST_F(ScoreDialog, DigitsCanNeverBeSubmitted) {
  dialog().Edit1.Text = "Hrac7";
  Press(dialog().Button1);
  EXPECT_EQ(dialog().Edit1.Text, "Hrac_");
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrNone);
  EXPECT_FALSE(fs::exists(Folder() / "bin" / "browser.args"));
}

TEST_F(ScoreDialog, BothEditsAreCorrectedWithOneMessage) {
  // The hex escape ends at the i only because i is no hex digit; a letter from a to f there would
  // be read as part of the escape.
  dialog().Edit1.Text = "Old\xF8ich 2";
  dialog().Edit2.Text = "old\xF8ich@mail.cz";
  Press(dialog().Button1);
  EXPECT_EQ(dialog().Edit1.Text, "Oldrich _");
  EXPECT_EQ(dialog().Edit2.Text, "oldrich@mail.cz");
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ScoreDialog, SendNowHandsTheAddressToTheBrowserAsOneArgument) {
  dialog().Edit1.Text = "Karel Novak";
  dialog().Edit2.Text = "k.novak-x_y@mail.cz";
  Press(dialog().Button1);
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrOk);
  EXPECT_TRUE(messages().empty());
  const std::string args = BrowserArguments();
  // The leading count shows that the space in the name did not split the address into two
  // arguments.
  ASSERT_EQ(args.rfind("1|", 0), 0u) << args;
  // Three characters go: "1|" in front and the closing "|".
  ExpectScoreAddress(args.substr(2, args.size() - 3), "Karel Novak", 1234, "k.novak-x_y@mail.cz");
  EXPECT_FALSE(fs::exists(Shortcut()));
}

TEST_F(ScoreDialog, EmptyNameIsAccepted) {
  Press(dialog().Button2);
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrOk);
  ExpectScoreAddress(ShortcutAddress(), "", 1234, form().Text("DEFAULTMAIL"));
}

// A name the server would refuse for its length never leaves the game: the edits stop at the server's
// limits, and a longer text put there some other way is cut and shown once before it is sent.
TEST_F(ScoreDialog, NamesStopAtTheServersLength) {
  EXPECT_EQ(dialog().Edit1.MaxLength, MaxPlayerLength);
  EXPECT_EQ(dialog().Edit2.MaxLength, MaxEmailLength);
  dialog().Edit1.Text = std::string(MaxPlayerLength + 5, 'x');
  Press(dialog().Button2);
  EXPECT_EQ(dialog().Edit1.Text, std::string(MaxPlayerLength, 'x'));
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrNone);
  Press(dialog().Button2);
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrOk);
  ExpectScoreAddress(ShortcutAddress(), std::string(MaxPlayerLength, 'x'), 1234, form().Text("DEFAULTMAIL"));
}

TEST_F(ScoreDialog, AShortcutThatCannotBeWrittenIsReportedAndTheDialogStillCloses) {
  // fs::remove deletes a directory only while it is empty, so this must come before anything is
  // saved on the desktop.
  fs::remove(Folder() / "home" / "Desktop");
  dialog().Edit1.Text = "Jan";
  // Guard turns the exception into a message; without it the exception would leave the press and
  // end the test.
  forms::Application().Guard([&] { Press(dialog().Button2); });
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrOk);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].rfind("Error: ", 0), 0u) << messages()[0];
}

TEST_F(ScoreDialog, MissingScoreSettingsAreReported) {
  fs::remove(Folder() / "score.ini");
  dialog().Edit1.Text = "Jan";
  // The file was removed after the game had started, so this also shows that the settings are read
  // at the click.
  EXPECT_THROW(Press(dialog().Button1), EInOutError);
  EXPECT_THROW(form().Button2Click(&form().Button2), EInOutError);
}

TEST_F(ScoreDialog, LauncherButtonOpensTheTable) {
  form().Button2Click(&form().Button2);
  EXPECT_EQ(BrowserArguments(), "1|http://scores.example/index.php?page=hiscore&gid=151|");
}

class GameComplete : public ScoreDialog {
 protected:
  // Splits the total over the first two level files and marks every level done.
  void SetTotalTime(long double seconds) {
    for (int i = 0; i < LevelCount; ++i) {
      LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
      record.SetDone(true);
      // The second level gets the remainder rather than another half, so the two times add up to
      // the total: 0.375 becomes 0.1875 and 0.1875.
      record.Time = i == 0 ? seconds / 2 : i == 1 ? seconds - seconds / 2 : 0;
      level::WriteLevelFile(level::LevelPath(i), record);
    }
  }
};

TEST_F(GameComplete, ShowsTheDialogWithTheScoreThenEndsTheProgram) {
  const struct {
    long double seconds;
    // The score is in hundredths of a second, and both rows are exact ties: 12.5 goes to 12 and
    // 37.5 to 38, the even neighbour each time. Truncating would give 37 in the second row,
    // rounding halves up 13 in the first.
    int score;
  } table[] = {{0.125L, 12}, {0.375L, 38}};
  for (const auto& row : table) {
    SetTotalTime(row.seconds);
    // The level files must be written first, because the new game takes its total from them.
    game_ = MakeStartedGame();
    game_->Show();
    // The checks in the callback run only if the dialog opens; this flag keeps the test from
    // passing when it never does.
    bool shown = false;
    forms::Application().ScriptedModal = [&](TForm& shownForm) {
      shown = true;
      EXPECT_EQ(&shownForm, &dialog());
      EXPECT_FALSE(form().Visible);
      EXPECT_FALSE(form().GLFullScreenViewer1.Active());
      EXPECT_EQ(dialog().Score, row.score);
      EXPECT_EQ(dialog().Image1.PictureFile, "data\\logo.bmp");
      EXPECT_EQ(form().Progress.LevelsDone, 11);
      EXPECT_EQ(dialog().Label3.Caption,
                text::Format(form().Text("GAMEDONE"), {form().Progress.TotalTimeText}));
      return TModalResult::mrCancel;  // the close box: nothing sent, nothing written
    };
    form().GameComplete();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(form().CloseRequested());
    EXPECT_FALSE(fs::exists(Shortcut()));
  }
}

TEST_F(GameComplete, FailuresAreReportedAndTheDialogStillAppears) {
  // No picture, a level file gone and a GAMEDONE text that does not fit its pattern.
  fs::remove(Folder() / "data" / "logo.bmp");
  fs::remove(Folder() / "levels" / "level11.lvl");
  // The pattern asks for a number but gets the total time as text, so the caption falls back to
  // the raw pattern.
  form().LanguageTable.SetText("GAMEDONE=Total %d seconds\r\n");
  bool shown = false;
  forms::Application().ScriptedModal = [&](TForm&) {
    shown = true;
    EXPECT_EQ(dialog().Label3.Caption, "Total %d seconds");
    return TModalResult::mrCancel;
  };
  messages().clear();
  form().GameComplete();
  EXPECT_TRUE(shown);
  // Three things are broken but only two are reported: the pattern that does not fit adds no
  // message. The order is fixed too, the level file before the picture.
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_NE(messages()[0].find("level11.lvl"), std::string::npos) << messages()[0];
  EXPECT_NE(messages()[1].find("logo.bmp"), std::string::npos) << messages()[1];
  EXPECT_TRUE(form().CloseRequested());
}

}  // namespace
