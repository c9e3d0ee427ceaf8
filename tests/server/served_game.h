#pragma once
// A headless game whose score.ini points at a freshly started score server, with a desktop folder and a
// $BROWSER script of the test's own.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server_process.h"
#include "support/score_dialog_fixture.h"
#include "support/scratch_folder.h"

inline const std::string TestSecret = "5b0c1d2e3f";

class ServedGame : public ScoreDialogFixture {
 protected:
  virtual std::vector<std::string> ServerArgs() const { return {"--submissions-per-minute", "0"}; }
  std::string ScoreSettings() const override {
    return "ScoreServer=" + server_->Base() + "\r\nScoreSecret=" + TestSecret + "\r\n";
  }

  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(serverFolder_.Path(), TestSecret, ServerArgs());
    ScoreDialogFixture::SetUp();
  }
  void TearDown() override {
    ScoreDialogFixture::TearDown();
    server_.reset();
  }

  std::string Shortcut() { return ReadFile(std::filesystem::relative(ShortcutPath(), Folder()).string()); }

  ScratchFolder serverFolder_;
  std::unique_ptr<ServerProcess> server_;
};
