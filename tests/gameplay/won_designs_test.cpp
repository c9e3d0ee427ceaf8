// The designs a player wins with: kept in designs/levelNN.solution at every win so that the core runs the
// kept file exactly as the player's run went, sent to the score server with U through an outbox that survives
// being offline, and someone's design watched in its level without counting for the player.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/construction_design.h"
#include "core/run_design.h"
#include "level/game_version.h"
#include "level/level_names.h"
#include "level/level_record.h"
#include "level/level_upgrade.h"
#include "level/solution_text.h"
#include "platform/forms/application.h"
#include "platform/os/code_page.h"
#include "platform/os/key_state.h"
#include "score/design_request.h"
#include "score/player_key.h"
#include "score/player_name.h"
#include "score_check/score_check.h"
#include "shell/working_folder.h"
#include "support/design_run.h"
#include "support/game_folder.h"
#include "support/score_dialog_fixture.h"
#include "support/solution_builder.h"
#include "text/key_value_lines.h"
#include "text/language_pattern.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t KeyEnter = 13, KeyU = 85;

std::string ShippedFile(int index, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "level%02d.%s", index + 1, extension);
  return std::string(DT_SOURCE_DIR) + "/assets/levels/" + name;
}

// A port on this machine that nothing listens on: bound once to learn a free number, then closed.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return ntohs(address.sin_port);
}

// Answers each request on a loopback port with the next of its canned answers (status and JSON body), and
// keeps the bodies it was sent. It stands where the score server stands, to see what the game does with each
// kind of answer; the score server's own tests run the real one against the game.
class CannedServer {
 public:
  explicit CannedServer(std::vector<std::pair<int, std::string>> answers) : answers_(std::move(answers)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CannedServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  int Port() const { return port_; }
  std::vector<std::string> Bodies;

 private:
  void Serve() {
    for (const auto& [status, json] : answers_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      size_t headerEnd = std::string::npos, length = 0;
      while (headerEnd == std::string::npos || request.size() < headerEnd + 4 + length) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
          const size_t at = request.find("Content-Length: ");
          if (at != std::string::npos && at < headerEnd) length = std::stoul(request.substr(at + 16));
        }
      }
      if (headerEnd != std::string::npos) Bodies.push_back(request.substr(headerEnd + 4));
      const std::string answer =
          "HTTP/1.1 " + std::to_string(status) +
          " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
          "\r\nConnection: close\r\n\r\n" + json;
      send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(client);
    }
  }
  std::vector<std::pair<int, std::string>> answers_;
  int listener_ = -1, port_ = 0;
  std::thread thread_;
};

class WonDesigns : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    os::AsyncKeyState().Clear();
    // The level files as the designs in the source tree stand now.
    for (int i = 0; i < LevelCount; ++i)
      level::WriteLevelFile(level::LevelPath(i), ReadDesign(ShippedFile(i, "txt")));
  }
  void TearDown() override {
    os::AsyncKeyState().Clear();
    GameFolderFixture::TearDown();
  }

  // The game started, with the levels before `index` done and `index` opened from the menu as Start does.
  HeadlessGame StartLevel(int index) {
    for (int i = 0; i < index; ++i) {
      LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
      record.SetDone(true);
      record.SetLocked(false);
      level::WriteLevelFile(level::LevelPath(i), record);
    }
    HeadlessGame game = MakeStartedGame();
    uint16_t enter = KeyEnter;
    game->GLFullScreenViewer1KeyDown(enter, {});
    EXPECT_EQ(game->Core.Level.LevelIndex, index);
    return game;
  }

  static void PressU(TForm1& f) {
    uint16_t u = KeyU;
    f.GLFullScreenViewer1KeyUp(u, {});
  }

  // What the panel's free row says after a frame at `now` (whole: a long line runs through the row).
  static std::string FreeRow(TForm1& f, double now) {
    f.ShowRunReport(now);
    return f.RunReportView.Status;
  }

  // Waits (at most half a minute) until the outbox has sent or given up on everything.
  static void WaitForOutbox(TForm1& f) {
    for (int i = 0; i < 300 && f.Outbox && f.Outbox->Busy(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(f.Outbox && f.Outbox->Busy()) << "the outbox never finished";
  }

  std::vector<fs::path> Outbox() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder() / "designs" / "outbox", ec))
      files.push_back(entry.path());
    return files;
  }

  // Level 1 won with its reference design, built with the mouse: the design kept.
  HeadlessGame WinLevel1() {
    HeadlessGame game = StartLevel(0);
    EXPECT_EQ(BuildConstruction(*game, ReadConstruction(ShippedFile(0, "solution"))), "");
    EXPECT_GT(RunConstruction(*game).WinStep, 0);
    EXPECT_TRUE(fs::exists(Folder() / "designs" / "level01.solution"));
    return game;
  }
};

// Every shipped winning design (reference and alternative), built with the mouse, also after its first beam
// was deleted and placed again from its other end where it can be (so the scene holds the beams in another
// order than they can be built in), and won: the kept file names the level, its design, the time and the
// version, and the core runs it to the same fingerprint as the player's run.
TEST_F(WonDesigns, KeptDesignRunsAsThePlayersRunWent) {
  forms::Application().ScriptedModal = [](TForm&) {
    return TModalResult::mrCancel;
  };  // the last level's dialog
  for (int index = 0; index < LevelCount; ++index) {
    for (const char* kind : {"solution", "alt"}) {
      for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(ShippedFile(index, kind) + (rebuilt ? ", first beam placed again" : ""));
        const LevelRecord design = ReadDesign(ShippedFile(index, "txt"));
        level::WriteLevelFile(level::LevelPath(index), design);  // not done yet
        std::error_code ec;
        fs::remove_all(Folder() / "designs", ec);

        const std::vector<SolutionBeam> beams = ReadConstruction(ShippedFile(index, kind));
        HeadlessGame game = StartLevel(index);
        ASSERT_EQ(BuildConstruction(*game, beams), "");
        if (rebuilt) {
          SolutionBeam first = beams.front();
          ASSERT_EQ(DeleteBeam(*game, first), "");
          if (game->FindPoint(first.X2, first.Y2) >= 0) {
            std::swap(first.X1, first.X2);
            std::swap(first.Y1, first.Y2);
          }
          ASSERT_EQ(BuildConstruction(*game, {first}), "");
        }
        game->Core.Level.CurrentLevel.Time = 312.5 + index;  // as if the player had built that long
        const DesignRun played = RunConstruction(*game);
        ASSERT_GT(played.WinStep, 0) << played.Summary();

        const std::string kept = ReadFile(shell::WonDesignFile(index));
        const std::optional<SolutionHeader> header = level::ParseSolutionHeader(kept);
        ASSERT_TRUE(header.has_value()) << kept;
        EXPECT_EQ(header->Level, index + 1);
        EXPECT_EQ(header->LevelDesign, level::DesignHash(design));
        EXPECT_NEAR(header->BuildingTime, 312.5 + index, 0.006);
        EXPECT_EQ(header->Version, level::GameVersion());
        const core::DesignOutcome again = core::RunDesign(design, level::ParseSolution(kept, "kept"));
        ASSERT_TRUE(again.Built) << again.Reason << "\n" << kept;
        EXPECT_TRUE(again.Won) << again.Reason;
        EXPECT_EQ(again.Fingerprint, played.Fingerprint) << kept;
        EXPECT_EQ(again.Pieces, static_cast<int>(beams.size()));
      }
    }
  }
}

// A construction the design lines cannot say: a beam left hanging from a connector after the beam that made
// the connector was deleted. Nothing is written, and the player is told.
TEST_F(WonDesigns, LooseConstructionIsNotKeptAndThePlayerIsTold) {
  HeadlessGame game = StartLevel(0);
  // From the left anchor to a new connector, from there to another; then the first goes.
  const std::vector<SolutionBeam> beams =
      level::ParseSolution("beam -1.2 0 -0.4 0.4 wood pair\nbeam -0.4 0.4 0.4 0.8 wood pair\n");
  ASSERT_EQ(BuildConstruction(*game, beams), "");
  ASSERT_EQ(core::DesignOfConstruction(game->Core).Problem, "");
  ASSERT_EQ(DeleteBeam(*game, beams[0]), "");
  EXPECT_NE(core::DesignOfConstruction(game->Core).Problem, "");

  game->KeepWonDesign();
  EXPECT_FALSE(fs::exists(Folder() / "designs" / "level01.solution"));
  ASSERT_EQ(forms::Application().Messages.size(), 1u);
  EXPECT_EQ(forms::Application().Messages[0],
            "The winning design was not saved: part of your construction hangs from no anchor");

  // Nor can it wait aside while someone's design is watched: the watch is refused.
  forms::Application().Messages.clear();
  WriteFile("friend.solution", text::ReadWholeFile(ShippedFile(0, "alt"), "Design"));
  game->WatchDesign("friend.solution");
  EXPECT_FALSE(game->Watch.Active);
  ASSERT_EQ(forms::Application().Messages.size(), 1u);
  EXPECT_EQ(forms::Application().Messages[0],
            "This design cannot be watched: part of your construction hangs from no anchor");
}

// A folder in the way of the file: the win stands (saved, next level open), the player is told.
TEST_F(WonDesigns, DesignThatCannotBeWrittenLosesNothingElse) {
  fs::create_directories(Folder() / "designs" / "level01.solution");
  HeadlessGame game = WinLevel1();
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).IsDone());
  EXPECT_FALSE(level::ReadLevelFile(level::LevelPath(1)).IsLocked());
  EXPECT_TRUE(game->GLForm2->Visible);
  ASSERT_EQ(forms::Application().Messages.size(), 1u);
  EXPECT_NE(forms::Application().Messages[0].find("level01.solution"), std::string::npos);
}

// Offline: U asks the name once, the request waits in the outbox and says so on the panel; the next start
// sends it again (still offline: still there), and the name is not asked again.
TEST_F(WonDesigns, OfflineDesignWaitsInTheOutboxForTheNextStart) {
  const int port = ClosedPort();
  WriteFile("score.ini", "ScoreServer=http://127.0.0.1:" + std::to_string(port) + "/\r\nScoreSecret=x\r\n");
  int asked = 0;
  forms::Application().ScriptedModal = [&asked](TForm& form) {
    ++asked;
    auto* prompt = dynamic_cast<TNamePrompt*>(&form);
    if (!prompt) return TModalResult::mrCancel;
    prompt->Edit1.Text = os::Utf8ToCp1250("  Jan Novák ");
    return TModalResult::mrOk;
  };
  {
    HeadlessGame game = WinLevel1();
    game->GLButton4ButtonClick(game->GLButton4);  // "no": stay in the level
    PressU(*game);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FreeRow(*game, 100), "Sending design");
    WaitForOutbox(*game);
    // The answer takes the place of "Sending" at once.
    EXPECT_EQ(FreeRow(*game, 100.5), "Offline, queued");
    EXPECT_EQ(FreeRow(*game, 112), "");
  }
  EXPECT_EQ(score::ReadPlayerName(PlayerNameFile), "Jan Novák");
  std::vector<fs::path> waiting = Outbox();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].filename().string().rfind("level01-", 0), 0u);
  const nlohmann::json body = nlohmann::json::parse(ReadFile(fs::relative(waiting[0], Folder()).string()));
  EXPECT_EQ(body["level"], 1);
  EXPECT_EQ(body["player"], "Jan Novák");
  EXPECT_EQ(body["design"], ReadFile("designs/level01.solution"));
  EXPECT_NEAR(body["buildingTime"].get<double>(),
              level::ParseSolutionHeader(ReadFile("designs/level01.solution"))->BuildingTime, 1e-9);

  // The next start: the outbox is sent again at once, and is still offline.
  HeadlessGame again = StartLevel(1);
  ASSERT_TRUE(again->Outbox);
  WaitForOutbox(*again);
  EXPECT_EQ(FreeRow(*again, 1), "Offline, queued");
  EXPECT_EQ(Outbox(), waiting);
  // U in level 2, never won: nothing to send, and no name asked.
  PressU(*again);
  EXPECT_EQ(FreeRow(*again, 7), "No won design");
  EXPECT_EQ(asked, 1);
}

// What the server answers decides what stays in the outbox and what the panel says: 503 keeps the design for
// later, 200 takes it out with the rank, 422 with the reason, 400 drops it. The name comes from the
// high-score dialog's player.ini, so nothing is asked.
TEST_F(WonDesigns, ServerAnswersShowOnThePanelAndEmptyTheOutbox) {
  CannedServer server(
      {{503, R"({"error": "busy"})"},
       {200, R"({"verified": true, "id": 12, "level": 1, "cost": 410, "pieces": 2, "winTime": 3.1,
                                 "rank": 4})"},
       {422, R"({"verified": false, "reason": "the design does not win"})"},
       {400, R"({"error": "not a design"})"},
       {422, R"({"verified": false, "reason": "the design does not win"})"},
       {409, R"({"verified": false, "player": "Eva", "error": "this name belongs to another player"})"}});
  WriteFile("score.ini",
            "ScoreServer=http://127.0.0.1:" + std::to_string(server.Port()) + "\r\nScoreSecret=x\r\n");
  WriteFile(PlayerNameFile, "PLAYER=Eva\r\n");
  forms::Application().ScriptedModal = [](TForm&) {
    ADD_FAILURE() << "the name was asked";
    return TModalResult::mrCancel;
  };
  HeadlessGame game = WinLevel1();
  game->GLButton4ButtonClick(game->GLButton4);
  const char* const notes[] = {"Offline, queued", "Rank 4, level 1", "Refused: the design does not win",
                               "Level 1 dropped"};
  double now = 0;
  for (const char* note : notes) {
    SCOPED_TRACE(note);
    PressU(*game);
    EXPECT_EQ(FreeRow(*game, now += 10), "Sending design");
    WaitForOutbox(*game);
    EXPECT_EQ(FreeRow(*game, now += 10), note);
    EXPECT_EQ(Outbox().size(), note == notes[0] ? 1u : 0u);
  }
  // The server's long reason runs through the row: the label holds what fits, from the start.
  PressU(*game);
  FreeRow(*game, now += 10);
  WaitForOutbox(*game);
  EXPECT_EQ(FreeRow(*game, now += 10), "Refused: the design does not win");
  const TGLLabel& row = *game->RunReportView.StatusLabel;
  EXPECT_LT(row.Caption.size(), game->RunReportView.Status.size());
  EXPECT_EQ(game->RunReportView.Status.rfind(row.Caption, 0), 0u);
  EXPECT_LE(row.BitmapFont->TextWidth(row.Caption),
            game->GLForm1->Position.X + game->GLForm1->Width - row.Position.X);
  FreeRow(*game, now + 4);
  EXPECT_NE(game->RunReportView.Status.rfind(row.Caption, 0), 0u) << "the row does not run: " << row.Caption;

  // The name is another player's on the server: the panel says so and the next U asks for a name.
  PressU(*game);
  FreeRow(*game, now += 10);
  WaitForOutbox(*game);
  FreeRow(*game, now += 10);
  EXPECT_EQ(game->RunReportView.Status,
            "The name Eva is another player's: press U to send under another name");
  EXPECT_TRUE(Outbox().empty());
  EXPECT_FALSE(fs::exists(Folder() / PlayerNameFile));
  int asked = 0;
  forms::Application().ScriptedModal = [&](TForm&) {
    ++asked;
    return TModalResult::mrCancel;
  };
  PressU(*game);
  EXPECT_EQ(asked, 1);

  ASSERT_EQ(server.Bodies.size(), 6u);
  for (const std::string& body : server.Bodies) EXPECT_EQ(body, server.Bodies[0]);
  const nlohmann::json sent = nlohmann::json::parse(server.Bodies[0]);
  EXPECT_EQ(sent["player"], "Eva");
  EXPECT_EQ(sent["playerKey"], score::ReadPlayerKey(score::PlayerKeyFile))
      << "the key made at the first start";
  EXPECT_EQ(sent["playerKey"].get<std::string>().size(), PlayerKeyLength);
}

// Cancelling the name prompt sends nothing and keeps no name.
TEST_F(WonDesigns, NoNameNoSending) {
  forms::Application().ScriptedModal = [](TForm&) { return TModalResult::mrCancel; };
  HeadlessGame game = WinLevel1();
  PressU(*game);
  EXPECT_TRUE(Outbox().empty());
  EXPECT_FALSE(fs::exists(Folder() / PlayerNameFile));
}

// A design file for level `index` (0-based) with its header, the reference beams of `kind`.
std::string DesignText(int index, const char* kind, const std::string& levelDesign) {
  const SolutionHeader header{index + 1, levelDesign, 42, "0.9"};
  return level::FormatSolutionHeader(header) + text::ReadWholeFile(ShippedFile(index, kind), "Design");
}

// Someone's design for level 2, watched from the menu: built there, run and won, and nothing counts: the
// level stays not done, the next one locked, its time as it was, no design kept, nothing sent; the Menu
// question ends the watch in the menu.
TEST_F(WonDesigns, WatchedDesignNeverCountsForThePlayer) {
  WriteFile("someone.solution",
            DesignText(1, "solution", level::DesignHash(ReadDesign(ShippedFile(1, "txt")))));
  const LevelRecord before = level::ReadLevelFile(level::LevelPath(1));
  forms::Application().ScriptedModal = [](TForm&) {
    ADD_FAILURE() << "a dialog opened while watching";
    return TModalResult::mrCancel;
  };
  HeadlessGame game = MakeStartedGame();
  ASSERT_TRUE(game->InMenu);
  game->WatchDesign((Folder() / "someone.solution").string());
  ASSERT_TRUE(forms::Application().Messages.empty()) << forms::Application().Messages[0];
  EXPECT_FALSE(game->InMenu);
  EXPECT_TRUE(game->Watch.Active);
  EXPECT_EQ(game->Core.Level.LevelIndex, 1);
  EXPECT_EQ(FreeRow(*game, 1), "Watching someone.solution");

  const double time = static_cast<double>(game->Core.Level.CurrentLevel.Time);
  for (int frame = 1; frame <= 40; ++frame) game->GLCadencer1Progress(0.025, 1 + frame * 0.025);  // no clock
  EXPECT_EQ(static_cast<double>(game->Core.Level.CurrentLevel.Time), time);
  const DesignRun run = RunConstruction(*game);
  EXPECT_GT(run.WinStep, 0) << run.Summary();
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_FALSE(game->GLForm2->Visible);
  EXPECT_EQ(FreeRow(*game, 10), "Won (watching)");
  PressU(*game);
  EXPECT_EQ(FreeRow(*game, 16), "Not while watching");

  const LevelRecord after = level::ReadLevelFile(level::LevelPath(1));
  EXPECT_FALSE(after.IsDone());
  EXPECT_EQ(static_cast<double>(after.Time), static_cast<double>(before.Time));
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(2)).IsLocked());
  EXPECT_FALSE(fs::exists(Folder() / "designs"));

  game->GLButton2ButtonClick(game->GLButton2);
  EXPECT_EQ(game->GLLabel11->Caption, game->Text("WATCHQUIT1"));
  game->GLButton3ButtonClick(game->GLButton3);
  EXPECT_FALSE(game->Watch.Active);
  EXPECT_TRUE(game->InMenu);
}

// Watching from inside a level keeps the player's construction and clock apart and gives them back.
TEST_F(WonDesigns, WatchFromALevelGivesThePlayersConstructionBack) {
  HeadlessGame game = StartLevel(0);
  const std::vector<SolutionBeam> own = level::ParseSolution("beam -1.2 0 -0.4 0.4 wood pair\n");
  ASSERT_EQ(BuildConstruction(*game, own), "");
  game->Core.Level.CurrentLevel.Time = 77.25;
  const std::string mine = level::FormatSolutionBeams(core::DesignOfConstruction(game->Core).Beams);

  // A design without a header: the level on show.
  WriteFile("no-header.solution", text::ReadWholeFile(ShippedFile(0, "alt"), "Design"));
  game->WatchDesign("no-header.solution");
  ASSERT_TRUE(game->Watch.Active);
  EXPECT_EQ(game->Core.Level.LevelIndex, 0);
  EXPECT_EQ(level::FormatSolutionBeams(core::DesignOfConstruction(game->Core).Beams),
            level::FormatSolutionBeams(ReadConstruction(ShippedFile(0, "alt"))));

  game->EndWatch();
  EXPECT_FALSE(game->Watch.Active);
  EXPECT_FALSE(game->InMenu);
  EXPECT_EQ(game->Core.Level.LevelIndex, 0);
  EXPECT_EQ(level::FormatSolutionBeams(core::DesignOfConstruction(game->Core).Beams), mine);
  EXPECT_EQ(static_cast<double>(game->Core.Level.CurrentLevel.Time), 77.25);
}

// Designs that do not fit are refused with the reason on screen; the player's level and construction stay.
TEST_F(WonDesigns, DesignThatDoesNotFitChangesNothing) {
  const std::string level2 = level::DesignHash(ReadDesign(ShippedFile(1, "txt")));
  const struct {
    const char* name;
    std::string text;
    const char* reason;  // a part of the message
  } rows[] = {
      {"garbage.solution", "beam 0 0 one 1 wood deck\n", "garbage.solution:1: \"one\" is not a number"},
      {"nowhere.solution", "beam 0.4 0.4 0.8 0.8 wood deck\n", "where there is no anchor or connector"},
      {"too-long.solution", "beam -1.2 0 1.2 0 wood deck\n", "is longer than wood beams may be"},
      {"other-version.solution", DesignText(1, "solution", "0123456789abcdef"),
       "it was built on another version of level 2"},
      {"level12.solution", DesignText(1, "solution", level2).replace(26, 1, "12"), "there is no level 12"},
      {"missing.solution", "", "missing.solution"},
  };
  HeadlessGame game = StartLevel(0);
  ASSERT_EQ(BuildConstruction(*game, level::ParseSolution("beam -1.2 0 -0.4 0.4 wood pair\n")), "");
  const std::string mine = level::FormatSolutionBeams(core::DesignOfConstruction(game->Core).Beams);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (std::string(row.name) != "missing.solution") WriteFile(row.name, row.text);
    forms::Application().Messages.clear();
    game->WatchDesign(row.name);
    ASSERT_EQ(forms::Application().Messages.size(), 1u);
    EXPECT_EQ(forms::Application().Messages[0].rfind("This design cannot be watched: ", 0), 0u)
        << forms::Application().Messages[0];
    EXPECT_NE(forms::Application().Messages[0].find(row.reason), std::string::npos)
        << forms::Application().Messages[0];
    EXPECT_FALSE(game->Watch.Active);
    EXPECT_EQ(game->Core.Level.LevelIndex, 0);
    EXPECT_EQ(level::FormatSolutionBeams(core::DesignOfConstruction(game->Core).Beams), mine);
  }
}

// --design FILE: the design is watched as soon as Start opens the view; the path is taken from where the game
// was started, before it enters its working folder.
TEST_F(WonDesigns, DesignOnTheCommandLineIsWatchedAtStart) {
  WriteFile("designs-from-a-friend/level01.solution",
            DesignText(0, "alt", level::DesignHash(ReadDesign(ShippedFile(0, "txt")))));
  fs::current_path(Folder() / "designs-from-a-friend");
  HeadlessGame game = MakeLauncher({"--design", "level01.solution"});
  EXPECT_EQ(fs::current_path(), Folder());
  game->ComboBox1.SetItemIndex(2);
  game->SpeedButton2.Down = true;
  game->Button1Click(&game->Button1);
  ASSERT_TRUE(forms::Application().Messages.empty()) << forms::Application().Messages[0];
  EXPECT_TRUE(game->Watch.Active);
  EXPECT_EQ(game->Core.Level.LevelIndex, 0);
  EXPECT_EQ(level::FormatSolutionBeams(core::DesignOfConstruction(game->Core).Beams),
            level::FormatSolutionBeams(ReadConstruction(ShippedFile(0, "alt"))));
}

// Submitting the total from the high-score dialog sends every level's kept design along under the dialog's
// name (a total counts as verified only with all of them); offline they wait in the outbox.
class KeptDesignsWithTheTotal : public ScoreDialogFixture {
 protected:
  std::string ScoreSettings() const override {
    return "ScoreServer=http://127.0.0.1:" + std::to_string(ClosedPort()) + "/\r\nScoreSecret=x\r\n";
  }
};

TEST_F(KeptDesignsWithTheTotal, SubmittingTheScoreQueuesEveryKeptDesign) {
  for (const int level : {1, 3}) {
    char name[40];
    std::snprintf(name, sizeof name, "designs/level%02d.solution", level);
    WriteFile(name, level::FormatSolutionHeader({level, "0123456789abcdef", 10.0 * level, "1.0.0"}) +
                        "beam 0 0 0.4 0 wood deck\n");
  }
  dialog().Edit1.Text = "Jan Novak";
  Press(dialog().Button2);  // submit later: the shortcut, and the designs
  ASSERT_TRUE(form().Outbox);
  EXPECT_TRUE(form().Outbox->WaitUntilIdle(30));
  std::vector<int> levels;
  for (const auto& entry : fs::directory_iterator(Folder() / "designs" / "outbox")) {
    const nlohmann::json body =
        nlohmann::json::parse(ReadFile(fs::relative(entry.path(), Folder()).string()));
    EXPECT_EQ(body["player"], "Jan Novak");
    EXPECT_EQ(body["buildingTime"], 10.0 * body["level"].get<int>());
    levels.push_back(body["level"]);
  }
  std::sort(levels.begin(), levels.end());
  EXPECT_EQ(levels, (std::vector<int>{1, 3}));
  EXPECT_EQ(score::ReadPlayerName(PlayerNameFile), "Jan Novak");
}

// The server's answers as the player reads them, and what stays in the outbox.
TEST(DesignAnswers, VerdictFromStatusAndBody) {
  const struct {
    bool reached;
    long status;
    const char* body;
    score::DesignVerdict verdict;
    long long rank;
    const char* reason;
  } rows[] = {
      {true, 200,
       R"({"verified": true, "id": 7, "level": 3, "cost": 10, "pieces": 4, "winTime": 9.5, "rank": 4})",
       score::DesignVerdict::Verified, 4, ""},
      {true, 422, R"({"verified": false, "reason": "a barrel fell out of the level"})",
       score::DesignVerdict::Refused, 0, "a barrel fell out of the level"},
      {true, 400, R"({"error": "no design"})", score::DesignVerdict::Dropped, 0, "no design"},
      {true, 409,
       R"({"verified": false, "player": "Jan Novak", "error": "this name belongs to another player"})",
       score::DesignVerdict::NameTaken, 0, "Jan Novak"},
      {true, 503, "busy", score::DesignVerdict::Waiting, 0, "the server answered 503"},
      {true, 200, R"({"verified": "yes"})", score::DesignVerdict::Waiting, 0, "the server answered 200"},
      {true, 200, "<html>", score::DesignVerdict::Waiting, 0, "the server answered 200"},
      {false, 0, "", score::DesignVerdict::Waiting, 0, "Connection refused"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    const score::DesignAnswer answer = score::ReadDesignAnswer(3, row.reached, row.status, row.body,
                                                               row.reached ? "" : "Connection refused");
    EXPECT_EQ(answer.Verdict, row.verdict);
    EXPECT_EQ(answer.Level, 3);
    EXPECT_EQ(answer.Rank, row.rank);
    EXPECT_EQ(answer.Reason, row.reason);
  }
}

TEST(DesignAnswers, RequestBodyIsJsonWithTheNameInUtf8) {
  const std::string design = "# drumtopple design level=3\nbeam 0 0 1 1 wood deck\n\"quoted\" \\ \t";
  const std::string key(PlayerKeyLength, 'a');
  const std::string body = score::DesignRequestBody(3, "Jan Novák", 312.5, design, key);
  const nlohmann::json json = nlohmann::json::parse(body);
  EXPECT_EQ(json["playerKey"], key);
  // A body an older game kept gains the key; one that has a key keeps it.
  const std::string old = score::DesignRequestBody(3, "Jan Novák", 312.5, design, "");
  EXPECT_FALSE(nlohmann::json::parse(old).contains("playerKey"));
  EXPECT_EQ(nlohmann::json::parse(score::WithPlayerKey(old, key))["playerKey"], key);
  EXPECT_EQ(score::WithPlayerKey(body, std::string(PlayerKeyLength, 'b')), body);
  EXPECT_EQ(json["level"], 3);
  EXPECT_EQ(json["player"], "Jan Novák");
  EXPECT_EQ(json["buildingTime"], 312.5);
  EXPECT_EQ(json["design"], design);
  EXPECT_NE(body.find("Novák"), std::string::npos);  // UTF-8 as it is, not escaped
  EXPECT_EQ(score::LevelOfRequest(body), 3);
  EXPECT_EQ(score::DesignsAddress("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/api/designs");
  EXPECT_EQ(score::DesignsAddress("http://example.org/scores"), "http://example.org/scores/api/designs");
  EXPECT_EQ(score::CleanPlayerName(" \tJan\x01 Novák  "), "Jan Novák");
}

}  // namespace
