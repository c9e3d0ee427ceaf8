// The whole road in a real browser: the desktop shortcut the game wrote is opened in headless Chromium, and
// the launcher's high-score button opens the table, where the player stands in the rendered DOM.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "served_game.h"

extern char** environ;

namespace {

class ServerBrowser : public ServedGame {
 protected:
  // The launcher's browser: notes its argument, then lets Chromium render the page.
  std::string BrowserScript() const override {
    return "printf '%s' \"$1\" > \"$0.args\"\nexec \"" DT_SOURCE_DIR
           "/tests/server/chromium_dom.sh\" \"$1\" \"$0.dom\"\n";
  }
};

// Runs chromium_dom.sh on the address and returns the DOM.
std::string RenderedDom(const std::string& address, const std::filesystem::path& out) {
  std::vector<std::string> args = {DT_SOURCE_DIR "/tests/server/chromium_dom.sh", address, out.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return "";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ServerBrowser, TheShortcutRecordsTheScoreAndTheLauncherShowsTheTable) {
  dialog().Score = 4567;
  dialog().Edit1.Text = "Jan Novak";
  dialog().Edit2.Text = "jan.novak@mail.cz";
  Press(dialog().Button2);
  const std::string shortcut = Shortcut();
  const auto url = shortcut.find("URL=");
  ASSERT_NE(url, std::string::npos) << shortcut;
  const std::string address = shortcut.substr(url + 4, shortcut.find("\r\n", url) - url - 4);
  ASSERT_NE(address.find("player=Jan Novak&"), std::string::npos) << address;

  const std::string recorded = RenderedDom(address, serverFolder_ / "recorded.html");
  EXPECT_NE(recorded.find("Your time is recorded: rank 1"), std::string::npos) << recorded;

  form().Button2Click(&form().Button2);
  EXPECT_EQ(WaitForFile("bin/browser.args"), server_->Base() + "index.php?page=hiscore&gid=151");
  const std::string table = WaitForFile("bin/browser.dom", std::chrono::seconds(200));
  EXPECT_NE(table.find("<td class=\"player\">Jan Novak</td><td class=\"time\">0:00:45.67</td>"),
            std::string::npos)
      << table;
  EXPECT_EQ(table.find("jan.novak@"), std::string::npos);
  // The server saw one submission, however the browser went about it.
  EXPECT_EQ(HttpGet(server_->Port(), "/api/scores?gid=151").Body.find("\"rank\":2"), std::string::npos);
}

}  // namespace
