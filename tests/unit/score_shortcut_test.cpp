#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/errors.h"
#include "score/desktop_shortcut.h"
#include "support/scratch_folder.h"

namespace {

TEST(InternetShortcut, HoldsTheAddressInTwoCrLfLines) {
  ScratchFolder desktop;
  desktop.Write("Drumtopple highscore.url", "an older shortcut, replaced");
  const std::string path = score::WriteInternetShortcut(desktop.Path().string(), "Drumtopple highscore",
                                                        "http://s/savescore.php?gid=151");
  EXPECT_EQ(path, (desktop / "Drumtopple highscore.url").string());
  EXPECT_EQ(desktop.Read("Drumtopple highscore.url"),
            "[InternetShortcut]\r\nURL=http://s/savescore.php?gid=151\r\n");
}

TEST(InternetShortcut, CzechNameBecomesAUtf8FileName) {
  ScratchFolder desktop;
  score::WriteInternetShortcut(desktop.Path().string(), "Drumtopple v\xFDsledky", "http://s/");
  EXPECT_TRUE(std::filesystem::exists(desktop / "Drumtopple v\xC3\xBDsledky.url"));
}

TEST(InternetShortcut, ANameThatLeavesTheDesktopIsRefused) {
  ScratchFolder root;
  std::filesystem::create_directory(root / "Desktop");
  const std::string desktop = (root / "Desktop").string();
  for (const std::string& name : std::initializer_list<std::string>{"../outside", "sub/name", "..\\outside",
                                                                    "..", ".", "", std::string("a\0b", 3)}) {
    EXPECT_THROW(score::WriteInternetShortcut(desktop, name, "http://s/"), EInOutError) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(root / "Desktop"));
  EXPECT_FALSE(std::filesystem::exists(root / "outside.url"));
}

TEST(InternetShortcut, AMissingDesktopIsAnErrorNamingTheFile) {
  ScratchFolder root;
  try {
    score::WriteInternetShortcut((root / "Desktop").string(), "Drumtopple highscore", "http://s/");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Drumtopple highscore.url"), std::string::npos) << e.what();
  }
}

}  // namespace
