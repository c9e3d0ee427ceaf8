#pragma once
// A started game at its high-score dialog, with a desktop folder and a $BROWSER script of the test's own that
// records what it is handed; score.ini says where scores go. The game's dialog tests and the score server's
// end-to-end tests both start from here.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/forms/application.h"
#include "support/environment_value.h"
#include "support/game_folder.h"

class ScoreDialogFixture : public GameFolderFixture {
 protected:
  // The browser script's body after "#!/bin/sh"; "$0.args" conventionally receives the arguments.
  virtual std::string BrowserScript() const {
    return "printf '%s' \"$1\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
  }
  // The content of score.ini.
  virtual std::string ScoreSettings() const = 0;

  void SetUp() override {
    GameFolderFixture::SetUp();
    std::filesystem::create_directories(Folder() / "home" / "Desktop");
    WriteFile("bin/browser", "#!/bin/sh\n" + BrowserScript());
    chmod((Folder() / "bin" / "browser").c_str(), 0755);
    home_.emplace("HOME", (Folder() / "home").string());
    config_.emplace("XDG_CONFIG_HOME", (Folder() / "home" / ".config").string());
    browser_.emplace("BROWSER", (Folder() / "bin" / "browser").string());
    WriteFile("score.ini", ScoreSettings());
    game_ = MakeStartedGame();
  }
  void TearDown() override {
    game_ = {};
    browser_.reset();
    config_.reset();
    home_.reset();
    GameFolderFixture::TearDown();
  }

  TForm1& form() { return *game_.Form; }
  TForm2& dialog() { return *game_.Dialog; }
  // A press as the window makes it: the button's result first, then its handler.
  void Press(TButton& button) {
    dialog().ModalResult = button.ModalResult;
    if (button.OnClick) button.OnClick(&button);
  }
  // A file of the game folder once it is there (the browser runs on its own), or empty after `limit`.
  std::string WaitForFile(const std::string& name,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto path = Folder() / name;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path) ? ReadFile(name) : "";
  }
  std::filesystem::path ShortcutPath() {
    return Folder() / "home" / "Desktop" / (form().Text("SHORTCUTNAME") + ".url");
  }

  HeadlessGame game_;
  std::optional<EnvironmentValue> home_, config_, browser_;
};
