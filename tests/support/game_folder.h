#pragma once
// Game-play tests run in a fresh copy of the built game folder (data/, lang/, levels/, scshots/, score.ini;
// no kroll.ini), which becomes the working folder, so tests may change and break files freely.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "score/form2.h"
#include "shell/form1.h"

// A main form without a window, with its high-score dialog. The dialog goes first on destruction.
struct HeadlessGame {
  std::unique_ptr<TForm1> Form;
  std::unique_ptr<TForm2> Dialog;
  TForm1& operator*() const { return *Form; }
  TForm1* operator->() const { return Form.get(); }
};

class GameFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Folder() const { return folder_; }
  // Whole files by path relative to the game folder.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

  // The form composed and its dialog created, as the program entry does; FormCreate not yet run.
  HeadlessGame MakeForms() const;
  // ... with FormCreate run (args: the command line after the program name).
  HeadlessGame MakeLauncher(const std::vector<std::string>& args = {}) const;
  // ... and Start pressed with the English texts and the default 1024 x 768. Without a window the viewer
  // only records that it is active.
  HeadlessGame MakeStartedGame() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};
