/*
 * Checks the form controls and the application object without a real window. Buttons and pictures
 * are driven directly and their public fields read back. The application is first run with no
 * host, where messages are kept in a list and dialogs answered by default or by a script, and then
 * with a host that records each call it receives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/forms/application.h"
#include "platform/os/errors.h"

namespace {

// The launcher's language buttons: one group, all may be up.
TEST(SpeedButton, GroupWithAllowAllUp) {
  TSpeedButton cz, en;
  for (TSpeedButton* b : {&cz, &en}) {
    b->GroupIndex = 1;
    b->AllowAllUp = true;
  }
  // Each button lists only its partners, not itself; a click raises the buttons in this list.
  cz.Group = {&en};
  en.Group = {&cz};
  cz.Down = true;
  en.Click();
  EXPECT_FALSE(cz.Down);
  EXPECT_TRUE(en.Down);
  en.Click();
  EXPECT_FALSE(en.Down);
  EXPECT_FALSE(cz.Down);
  cz.Click();
  EXPECT_TRUE(cz.Down);

  cz.AllowAllUp = false;  // without it the down button stays down
  cz.Click();
  EXPECT_TRUE(cz.Down);
}

TEST(Image, LoadsOnlyAnExistingFile) {
  const auto folder = std::filesystem::temp_directory_path() / "dt_scene_forms_test";
  std::filesystem::create_directories(folder);
  const std::string present = (folder / "logo.bmp").string();
  // A 1 x 1 picture of 24 bits: the header is checked when the picture loads.
  std::string bmp(58, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // load.
  std::ofstream(present, std::ios::binary) << bmp;
  TImage image;
  image.LoadFromFile(present);
  EXPECT_EQ(image.PictureFile, present);
  EXPECT_EQ(image.Revision, 1u);
  try {
    image.LoadFromFile((folder / "missing.bmp").string());
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.bmp"), std::string::npos) << e.what();
  }
  EXPECT_EQ(image.PictureFile, present);  // the old picture stays
  std::filesystem::remove_all(folder);
}

// One list for all three calls, so their order is checked as well. ShowModal answers mrOk to
// differ from the mrCancel given without a host.
struct RecordingHost : TApplicationHost {
  std::vector<std::string> shown;
  void ShowMessage(const std::string& text) override { shown.push_back("message " + text); }
  TModalResult ShowModal(TForm& form) override {
    shown.push_back("modal " + form.Caption);
    return TModalResult::mrOk;
  }
  void ShowException(const std::string& message) override { shown.push_back("error " + message); }
};

TEST(Application, HeadlessRecordsAndHostForwards) {
  TApplication app;
  TForm dialog;
  dialog.Caption = "scores";
  app.ShowMessage("hello");
  EXPECT_EQ(app.ShowModal(dialog), TModalResult::mrCancel);  // nobody to answer: closed as cancelled
  app.ScriptedModal = [](TForm&) { return TModalResult::mrOk; };
  EXPECT_EQ(app.ShowModal(dialog), TModalResult::mrOk);
  EXPECT_EQ(dialog.ModalResult, TModalResult::mrOk);
  // Guard swallows the exception. With no host its text goes to Messages behind "Error: "; a host
  // gets the bare text.
  app.Guard([] { throw EInOutError("Cannot open 'x'"); });
  app.Guard([] {});
  EXPECT_EQ(app.Messages, (std::vector<std::string>{"hello", "Error: Cannot open 'x'"}));

  RecordingHost host;
  app.Host = &host;
  app.ShowMessage("again");
  // ScriptedModal is still set, but the host is the one asked, as "modal scores" in its list
  // shows.
  EXPECT_EQ(app.ShowModal(dialog), TModalResult::mrOk);
  app.Guard([] { throw std::runtime_error("bad"); });
  EXPECT_EQ(host.shown, (std::vector<std::string>{"message again", "modal scores", "error bad"}));
  EXPECT_EQ(app.Messages.back(), "again");  // messages are recorded even when shown

  TForm main;
  main.Visible = true;
  main.Close();
  EXPECT_TRUE(main.CloseRequested());
  // Both calls must return the same object, since its state is shared by all callers.
  EXPECT_EQ(&forms::Application(), &forms::Application());
}

}  // namespace
