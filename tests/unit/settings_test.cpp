/*
 * Runs shell::ReadSettings over small hand-made kroll.ini files, then has shell::WriteSettings
 * replace one and compares its bytes before reading it back. The files live in a ScratchFolder
 * that the test has entered, so the bare name finds them. The two numbers are read as a pair: if
 * one fails, resolution, depth and language together fall back to 2, 0 and Czech.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include "platform/os/errors.h"
#include "support/scratch_folder.h"

TEST(Settings, ReadsTheEdgeCasesOfAHandEditedFile) {
  // Once both numbers are read, only the exact value CZ means Czech: cz, a trailing blank or no
  // LANGUAGE line give English. Of two RESOLUTION lines the first counts, so 5 wins over 1.
  struct Case {
    const char* content;  // nullptr: no file
    int resolution, depth;
    bool czech;
  } cases[] = {
      {nullptr, 2, 0, true},
      {"RESOLUTION=4\r\nBPP=1\r\nLANGUAGE=EN\r\n", 4, 1, false},
      {"RESOLUTION=0\r\nBPP=1\r\nLANGUAGE=CZ\r\n", 0, 1, true},
      {"BPP=1\r\n", 2, 0, true},                                  // RESOLUTION missing: all defaults
      {"resolution=4\r\nBpp=1\r\nlanguage=CZ\r\n", 4, 1, true},   // keys ignore case
      {"RESOLUTION =4\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},  // a space makes another key
      {"RESOLUTION=4\r\nBPP=1\r\nLANGUAGE=CZ \r\n", 4, 1, false},
      {"RESOLUTION=4\r\nBPP=1\r\nLANGUAGE=cz\r\n", 4, 1, false},
      {"RESOLUTION=4\r\nBPP=1\r\n", 4, 1, false},           // no language: English
      {"RESOLUTION=4\nBPP=1\nLANGUAGE=CZ", 4, 1, true},     // lone LF, no final line end
      {"RESOLUTION=3\rBPP=0\rLANGUAGE=EN\r", 3, 0, false},  // lone CR
      {"RESOLUTION=\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},
      {"RESOLUTION=4x\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},
      {"RESOLUTION= 4\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},
      {"RESOLUTION=4=5\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},
      {"RESOLUTION=4\r\nBPP=\r\nLANGUAGE=EN\r\n", 2, 0, true},  // BPP fails after RESOLUTION was read
      {"RESOLUTION=4\r\nBPP=99999999999\r\nLANGUAGE=EN\r\n", 2, 0, true},
      {"RESOLUTION=9\r\nBPP=-1\r\nLANGUAGE=CZ\r\n", 9, -1, true},  // out of the lists: returned as read
      {"; written by hand\r\nRESOLUTION=5\r\njunk\r\nBPP=0\r\nRESOLUTION=1\r\nLANGUAGE=EN\r\n", 5, 0, false},
      {"", 2, 0, true},
  };
  for (const Case& c : cases) {
    // A new folder per row keeps one row's kroll.ini out of the next.
    ScratchFolder folder(ScratchFolder::Enter);
    if (c.content) folder.Write("kroll.ini", c.content);
    const LauncherSettings s = shell::ReadSettings("kroll.ini");
    EXPECT_EQ(s.Resolution, c.resolution) << (c.content ? c.content : "(no file)");
    EXPECT_EQ(s.Depth, c.depth) << (c.content ? c.content : "(no file)");
    EXPECT_EQ(s.Czech, c.czech) << (c.content ? c.content : "(no file)");
  }
  ScratchFolder folder(ScratchFolder::Enter);
  std::filesystem::create_directory(folder / "kroll.ini");  // unreadable: defaults, silently
  EXPECT_EQ(shell::ReadSettings("kroll.ini").Resolution, 2);
}

TEST(Settings, WritesThreeLinesAndDropsEverythingElse) {
  ScratchFolder folder(ScratchFolder::Enter);
  folder.Write("kroll.ini", "RESOLUTION=1\r\n; a comment\r\nBPP=1\r\nLANGUAGE=CZ\r\nEXTRA=1\r\n");
  // The old file holds a comment and an EXTRA key, so a writer that only patched the values would
  // fail the byte comparison.
  shell::WriteSettings("kroll.ini", 5, 1, false);
  EXPECT_EQ(folder.Read("kroll.ini"), "RESOLUTION=5\r\nBPP=1\r\nLANGUAGE=EN\r\n");
  const LauncherSettings s = shell::ReadSettings("kroll.ini");
  EXPECT_EQ(s.Resolution, 5);
  EXPECT_EQ(s.Depth, 1);
  EXPECT_FALSE(s.Czech);
  shell::WriteSettings("kroll.ini", 2, 0, true);
  EXPECT_EQ(folder.Read("kroll.ini"), "RESOLUTION=2\r\nBPP=0\r\nLANGUAGE=CZ\r\n");

  // Caught by hand rather than with EXPECT_THROW because the message is checked too: it names the
  // path with a forward slash although a backslash was passed.
  try {
    shell::WriteSettings("nowhere\\kroll.ini", 2, 0, true);
    ADD_FAILURE() << "written into a missing folder";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere/kroll.ini"), std::string::npos) << e.what();
  }
}
