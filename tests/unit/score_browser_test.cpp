#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/desktop.h"
#include "score/browser.h"
#include "support/environment_value.h"
#include "support/scratch_folder.h"

namespace {

void WriteScript(const ScratchFolder& folder, const std::string& name, const std::string& body) {
  folder.Write(name, "#!/bin/sh\n" + body);
  chmod((folder / name).c_str(), 0755);
}

TEST(CleanRegisteredCommand, ReducesAnOpenCommandToTheProgram) {
  const struct {
    std::string command, program;
  } table[] = {
      {"\"C:\\Program Files\\Web Browser\\browser.exe\" -nohome \"%1\"",
       "C:\\Program Files\\Web Browser\\browser.exe"},
      {"C:\\Browser\\browser.exe   ", "C:\\Browser\\browser.exe"},
      {"C:\\Browser\\browser.exe -new %1", "C:\\Browser\\browser.exe -new"},  // unquoted: options stay
      {"C:\\Browser\\browser.exe -new", "C:\\Browser\\browser.exe -new"},
      {"\"C:\\Browser\\browser.exe\"", "C:\\Browser\\browser.exe"},
      {"htmlfile", "htmlfile"},
      {"%1", ""},
      {"", ""},
      {"firefox %s", "firefox"},
  };
  for (const auto& row : table)
    EXPECT_EQ(score::CleanRegisteredCommand(row.command), row.program) << row.command;
}

TEST(FindBrowser, TakesTheFirstBrowserOfTheEnvironmentElseXdgOpen) {
  {
    EnvironmentValue browser("BROWSER", "firefox %s:chromium");
    EXPECT_EQ(score::FindBrowser("HTML"), "firefox");
  }
  EnvironmentValue browser("BROWSER", std::nullopt);
  EXPECT_EQ(score::FindBrowser("HTML"), "xdg-open");
}

TEST(FindBrowser, TheAddressReachesTheBrowserAsOneArgument) {
  ScratchFolder folder;
  WriteScript(folder, "browser",
              "printf '%s|' \"$#\" \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
  EnvironmentValue browser("BROWSER", (folder / "browser").string());
  // Blanks, ampersands and quotes would split or run commands if a shell saw them.
  const std::string address = "http://s/savescore.php?gid=151&player=Karel Novak&x=\"; touch pwned; \"";
  score::OpenInBrowser(address);
  const auto args = folder / "browser.args";
  for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(args));
  EXPECT_EQ(folder.Read("browser.args"), "1|" + address + "|");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(FindBrowser, AMissingBrowserIsSilentlyIgnored) {
  ScratchFolder bin;
  EnvironmentValue path("PATH", bin.Path().string());  // no xdg-open either
  EnvironmentValue browser("BROWSER", "/nonexistent/browser");
  EXPECT_NO_THROW(score::OpenInBrowser("http://s/"));
}

TEST(BrowserCommands, FollowTheDesktopConventionWithoutAShell) {
  const std::string a = "http://s/p?x=1&y=2";
  const struct {
    std::optional<std::string> browser;
    std::vector<std::vector<std::string>> commands;
  } table[] = {
      {std::nullopt, {{"xdg-open", a}}},
      {"", {{"xdg-open", a}}},
      {"firefox", {{"firefox", a}, {"xdg-open", a}}},
      {"firefox --new-window %s:lynx", {{"firefox", "--new-window", a}, {"lynx", a}, {"xdg-open", a}}},
      {"  w3m  -o  x=%s%%  ::", {{"w3m", "-o", "x=" + a + "%"}, {"xdg-open", a}}},
      {"sh -c 'rm -rf ~'", {{"sh", "-c", "'rm", "-rf", "~'", a}, {"xdg-open", a}}},
  };
  for (const auto& row : table) {
    EnvironmentValue browser("BROWSER", row.browser);
    EXPECT_EQ(score::BrowserCommands(a), row.commands) << row.browser.value_or("(unset)");
  }
}

TEST(BrowserCommands, TheFirstThatStartsWins) {
  ScratchFolder folder;
  WriteScript(folder, "browser",
              "printf '%s|' \"$#\" \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
  EnvironmentValue browser("BROWSER", "/nonexistent/one %s:" + (folder / "browser").string() +
                                          " --tab %s:" + (folder / "browser").string() + " second");
  score::OpenInBrowser("http://s/a b");
  const auto args = folder / "browser.args";
  for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(folder.Read("browser.args"), "2|--tab|http://s/a b|");
}

TEST(DesktopFolder, AsksXdgUserDirElseUsesHomeDesktop) {
  ScratchFolder bin;
  EnvironmentValue home("HOME", "/home/player");
  {
    EnvironmentValue path("PATH", bin.Path().string());  // no xdg-user-dir here
    EXPECT_EQ(os::DesktopFolder(), "/home/player/Desktop");
  }
  WriteScript(bin, "xdg-user-dir", "[ \"$1\" = DESKTOP ] && echo '/home/player/Plocha'\n");
  {
    EnvironmentValue path("PATH", bin.Path().string());
    EXPECT_EQ(os::DesktopFolder(), "/home/player/Plocha");
  }
  WriteScript(bin, "xdg-user-dir", "exit 3\n");  // a failing helper is not trusted
  EnvironmentValue path("PATH", bin.Path().string());
  EXPECT_EQ(os::DesktopFolder(), "/home/player/Desktop");
}

}  // namespace
