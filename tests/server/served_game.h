#pragma once
// A headless game whose score.ini points at a freshly started score server, with a desktop folder and a
// $BROWSER script of the test's own.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/forms/application.h"
#include "server_process.h"
#include "support/environment_value.h"
#include "support/game_folder.h"
#include "support/scratch_folder.h"

inline const std::string TestSecret = "5b0c1d2e3f";

class ServedGame : public GameFolderFixture {
 protected:
  // The browser script's body after "#!/bin/sh"; "$0.args" conventionally receives the arguments.
  virtual std::string BrowserScript() const {
    return "printf '%s' \"$1\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
  }
  virtual std::vector<std::string> ServerArgs() const { return {"--submissions-per-minute", "0"}; }

  void SetUp() override {
    GameFolderFixture::SetUp();
    server_ = std::make_unique<ServerProcess>(serverFolder_.Path(), TestSecret, ServerArgs());
    std::filesystem::create_directories(Folder() / "home" / "Desktop");
    WriteFile("bin/browser", "#!/bin/sh\n" + BrowserScript());
    chmod((Folder() / "bin" / "browser").c_str(), 0755);
    home_.emplace("HOME", (Folder() / "home").string());
    config_.emplace("XDG_CONFIG_HOME", (Folder() / "home" / ".config").string());
    browser_.emplace("BROWSER", (Folder() / "bin" / "browser").string());
    WriteFile("score.ini", "ScoreServer=" + server_->Base() + "\r\nScoreSecret=" + TestSecret + "\r\n");
    game_ = MakeStartedGame();
  }
  void TearDown() override {
    game_ = {};
    browser_.reset();
    config_.reset();
    home_.reset();
    server_.reset();
    GameFolderFixture::TearDown();
  }

  TForm1& form() { return *game_.Form; }
  TForm2& dialog() { return *game_.Dialog; }
  // A press as the window makes it: the button's result first, then its handler.
  void Press(TButton& button) {
    dialog().ModalResult = button.ModalResult;
    if (button.OnClick) button.OnClick(&button);
  }
  // A file the browser script writes, once it is there (the browser runs on its own).
  std::string WaitForFile(const std::string& name, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto path = Folder() / name;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(path) ? ReadFile(name) : "";
  }
  std::string Shortcut() { return ReadFile("home/Desktop/" + form().Text("SHORTCUTNAME") + ".url"); }

  ScratchFolder serverFolder_;
  std::unique_ptr<ServerProcess> server_;
  HeadlessGame game_;
  std::optional<EnvironmentValue> home_, config_, browser_;
};
