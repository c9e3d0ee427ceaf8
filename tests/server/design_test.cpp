// Designs sent to the real score server: it runs each one again on its own copy of the level and decides for
// itself. The verdicts must be the game's own, bit for bit; what does not win or does not fit is refused with
// its reason; only verified designs reach the level tables, and only players with a verified design of every
// level get a verified total.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/run_design.h"
#include "level/level_record.h"
#include "level/level_upgrade.h"
#include "level/solution_text.h"
#include "score_check/score_check.h"
#include "served_game.h"
#include "server_process.h"
#include "support/scratch_folder.h"
#include "text/key_value_lines.h"

namespace {

const std::string ShippedLevels = std::string(DT_GAME_DIR) + "/shipped/levels";

std::string LevelFile(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/level%02d.lvl", level);
  return ShippedLevels + name;
}

std::string DesignFile(int level, const std::string& kind) {
  char name[40];
  std::snprintf(name, sizeof name, "/assets/levels/level%02d.%s", level, kind.c_str());
  return std::string(DT_SOURCE_DIR) + name;
}

// The text the game keeps of a won level: its header, then the beams.
std::string KeptDesign(int level, const std::string& beams, double buildingTime = 120) {
  SolutionHeader header;
  header.Level = level;
  header.LevelDesign = level::DesignHash(level::ReadLevelFile(LevelFile(level)));
  header.BuildingTime = buildingTime;
  header.Version = "test";
  return level::FormatSolutionHeader(header) + beams;
}

HttpAnswer Post(uint16_t port, const std::string& body, const std::string& target = "/api/designs",
                const std::string& headers = "Content-Type: application/json\r\n") {
  return HttpRaw(port,
                 "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                     headers + "Content-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body,
                 std::chrono::seconds(180));
}

// A player key of the test's own: the same text gives the same key.
std::string KeyOf(const std::string& who) {
  return Md5Hex("player key of " + who);
}

HttpAnswer SendDesign(uint16_t port, int level, const std::string& player, const std::string& design,
                      double buildingTime = 120, const std::string& key = KeyOf("the tests"),
                      const std::string& headers = "Content-Type: application/json\r\n") {
  nlohmann::json body = {
      {"level", level}, {"player", player}, {"buildingTime", buildingTime}, {"design", design}};
  if (!key.empty()) body["playerKey"] = key;
  return Post(port, body.dump(), "/api/designs", headers);
}

// A total as the game's address sends it, with the player's key after the check value.
HttpAnswer SendTotal(uint16_t port, const std::string& player, int score, const std::string& key) {
  const std::string rand = "4242";
  std::string target = "/savescore.php?gid=151&player=" + player + "&score=" + std::to_string(score) +
                       "&email=a@b.cz&rand=" + rand +
                       "&check=" + Md5Hex("151" + player + std::to_string(score) + TestSecret + rand);
  if (!key.empty()) target += "&key=" + key;
  return HttpGet(port, TargetOf(target));
}

nlohmann::json JsonOf(const HttpAnswer& answer) {
  const nlohmann::json json = nlohmann::json::parse(answer.Body, nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << answer.Status << " " << answer.Body;
  return json;
}

std::string Hex(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

class ServerDesigns : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(
        folder_.Path(), TestSecret,
        std::vector<std::string>{"--submissions-per-minute", "0", "--designs-per-address", "0", "--levels",
                                 ShippedLevels, "--verify-workers", "2"});
  }
  ScratchFolder folder_;
  std::unique_ptr<ServerProcess> server_;
};

// Every shipped design, sent as the game keeps it, gets the verdict and the fingerprint the game's own core
// gives; the references then make their player's total a verified one, which no faster unverified total
// passes.
TEST_F(ServerDesigns, TheServersVerdictIsTheGamesForEveryShippedDesign) {
  struct Case {
    int Level;
    std::string Kind;
  };
  std::vector<Case> cases;
  for (int level = 1; level <= 11; ++level)
    for (const char* kind : {"solution", "naive", "alt"}) cases.push_back({level, kind});
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.Level) + " " + c.Kind);
    const std::string path = DesignFile(c.Level, c.Kind);
    const std::string beams = text::ReadWholeFile(path, "Design");
    const core::DesignOutcome game =
        core::RunDesign(level::ReadLevelFile(LevelFile(c.Level)), level::ParseSolution(beams, path));
    const std::string player = c.Kind == "solution" ? "Reference" : "Trier";
    const HttpAnswer answer = SendDesign(server_->Port(), c.Level, player, KeptDesign(c.Level, beams));
    const nlohmann::json json = JsonOf(answer);
    ASSERT_EQ(answer.Status, game.Won ? 200 : 422) << answer.Body;
    EXPECT_EQ(json.value("verified", !game.Won), game.Won);
    EXPECT_EQ(json.value("level", 0), c.Level);
    if (game.Won) {
      EXPECT_EQ(json.value("fingerprint", ""), Hex(game.Fingerprint));
      EXPECT_EQ(json.value("pieces", -1), game.Pieces);
      EXPECT_NEAR(json.value("cost", -1.0), static_cast<double>(game.Cost), 0.005);
      EXPECT_NEAR(json.value("winTime", -1.0), game.Time, 0.0005);
      EXPECT_GE(json.value("rank", 0), 1);
    } else {
      EXPECT_NE(json.value("reason", "").find("does not win"), std::string::npos) << answer.Body;
    }
  }

  // The level table: verified designs only, cheapest first, each with its exact text.
  const HttpAnswer table = HttpGet(server_->Port(), "/api/levels/2?all=1");
  ASSERT_EQ(table.Status, 200);
  const nlohmann::json rows = JsonOf(table)["designs"];
  ASSERT_GE(rows.size(), 1u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1]["cost"], rows[i]["cost"]);
  const HttpAnswer text = HttpGet(server_->Port(), rows[0]["design"].get<std::string>());
  EXPECT_EQ(text.Status, 200);
  EXPECT_EQ(text.Body.rfind("# drumtopple design level=2 ", 0), 0u) << text.Body;
  EXPECT_EQ(text.Body.find("\n#"), std::string::npos) << "only the game's own header, no other comments";
  const HttpAnswer page = HttpGet(server_->Port(), "/levels/2");
  EXPECT_NE(page.Body.find(">Reference<"), std::string::npos) << page.Body;
  EXPECT_EQ(HttpGet(server_->Port(), "/levels/12").Status, 404);
  EXPECT_EQ(HttpGet(server_->Port(), "/designs/999999.solution").Status, 404);

  // Totals: "Reference" verified all eleven levels, "Speedy" sent only a hand-made total.
  EXPECT_EQ(SendTotal(server_->Port(), "Speedy", 0, KeyOf("Speedy")).Status, 200);
  EXPECT_EQ(SendTotal(server_->Port(), "Reference", 360000, KeyOf("the tests")).Status, 200);
  const nlohmann::json scores = JsonOf(HttpGet(server_->Port(), "/api/scores?gid=151"))["scores"];
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[0]["player"], "Reference");
  EXPECT_EQ(scores[0]["verified"], true);
  EXPECT_EQ(scores[1]["player"], "Speedy");
  EXPECT_EQ(scores[1]["verified"], false);
  const HttpAnswer totals = HttpGet(server_->Port(), "/index.php?page=hiscore&gid=151");
  EXPECT_LT(totals.Body.find(">Reference<"), totals.Body.find("class=\"apart\""));
  EXPECT_LT(totals.Body.find("class=\"apart\""), totals.Body.find(">Speedy<"));
}

// What does not fit, does not win or was made by hand is refused, each with a reason a player understands,
// and never reaches a table.
TEST_F(ServerDesigns, ForgedAndBrokenDesignsAreRefusedWithTheirReason) {
  const std::string reference = text::ReadWholeFile(DesignFile(1, "solution"), "Design");
  const std::string overlapping = "beam -1.2 0 0 0 wood deck\nbeam -1.2 0 0 0 wood deck\n";
  SolutionHeader otherVersion;
  otherVersion.Level = 1;
  otherVersion.LevelDesign = "0123456789abcdef";
  otherVersion.BuildingTime = 100;
  struct Case {
    const char* Name;
    int Level;
    std::string Design;
    double BuildingTime;
    const char* Reason;
  } cases[] = {
      {"forged level version", 1, level::FormatSolutionHeader(otherVersion) + reference, 100,
       "another version"},
      {"another level's design", 2, KeptDesign(1, reference), 100, "built on level 1"},
      {"overlapping beams", 1, KeptDesign(1, overlapping), 100, "lies along another beam"},
      {"beyond the stock (level 1 has no iron)", 1, KeptDesign(1, "beam -1.2 0 0 0 iron deck\n"), 100,
       "more iron than is left in stock"},
      {"off the grid", 1, KeptDesign(1, "beam -1.2 0 1e30 0 wood deck\n"), 100, "leaves the coarse grid"},
      {"garbage", 1, "hello, server", 100, "cannot be read"},
      {"no beams", 1, "# nothing\n", 100, "no beams"},
      {"built faster than a hand drags", 1, KeptDesign(1, reference), 0.2, "too short"},
      {"a design that loses", 1, KeptDesign(1, text::ReadWholeFile(DesignFile(1, "naive"), "Design")), 100,
       "does not win"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const HttpAnswer answer = SendDesign(server_->Port(), c.Level, "Forger", c.Design, c.BuildingTime);
    ASSERT_EQ(answer.Status, 422) << answer.Body;
    const nlohmann::json json = JsonOf(answer);
    EXPECT_EQ(json["verified"], false);
    EXPECT_NE(json.value("reason", "").find(c.Reason), std::string::npos) << answer.Body;
  }
  // Sent again, a design gets the same verdict without another run.
  EXPECT_EQ(SendDesign(server_->Port(), 1, "Forger", "hello, server", 100).Status, 422);
  for (int level = 1; level <= 2; ++level)
    EXPECT_EQ(JsonOf(HttpGet(server_->Port(), "/api/levels/" + std::to_string(level)))["total"], 0);

  // Bodies that are not a design at all.
  const std::string bodies[] = {
      "not json",
      "[1, 2]",
      R"({"level": "1", "player": "A", "buildingTime": 10, "design": "x"})",
      R"({"level": 0, "player": "A", "buildingTime": 10, "design": "x"})",
      R"({"level": 1, "player": "", "buildingTime": 10, "design": "x"})",
      R"({"level": 1, "player": "   ", "buildingTime": 10, "design": "x"})",
      R"({"level": 1, "player": "A name far longer than the forty letters a name may have", "buildingTime": 10,
          "design": "x"})",
      R"({"level": 1, "player": "A", "buildingTime": -1, "design": "x"})",
      R"({"level": 1, "player": "A", "buildingTime": 10})",
      R"({"level": 1, "player": "A", "buildingTime": 30000000, "design": "x"})",
      R"({"level": 1, "player": "A", "buildingTime": 10, "design": "x", "playerKey": "not a key"})",
      R"({"level": 1, "player": "A", "buildingTime": 10, "design": "x", "playerKey": 7})",
  };
  for (const std::string& body : bodies) EXPECT_EQ(Post(server_->Port(), body).Status, 400) << body;
  EXPECT_EQ(HttpGet(server_->Port(), "/api/designs").Status, 405);

  // Without a player key a design could be anyone's: it is not run and never counts.
  const HttpAnswer keyless = SendDesign(server_->Port(), 1, "Old Game", KeptDesign(1, reference), 100, "");
  EXPECT_EQ(keyless.Status, 422) << keyless.Body;
  EXPECT_NE(JsonOf(keyless).value("reason", "").find("player key"), std::string::npos);

  // Nothing of a refused design is kept but its verdict; what is served of a verified one is the game's own
  // form of what ran.
  EXPECT_EQ(SendDesign(server_->Port(), 1, "Forger", KeptDesign(1, "# my notes\n" + reference), 100).Status,
            200);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "scores.db").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  auto count = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    const int64_t n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return n;
  };
  EXPECT_GE(count("SELECT count(*) FROM designs WHERE state = 3"), 9);
  EXPECT_EQ(count("SELECT count(*) FROM designs WHERE state = 3 AND design <> ''"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM designs WHERE design LIKE '%my notes%'"), 0);
  sqlite3_close(db);
}

// The attack that once put a copier at rank 1, marked verified, with 0:00:00.00: copy the top design of every
// level, send each under a new name at the least building time, then a total of nothing. Now the copies
// verify (they do win) but rank below the originals, the total stays unverified below every verified one,
// the cost table puts the original first, and the original's name stays its player's.
TEST_F(ServerDesigns, TheCopiersForgedRankOneEndsUnverifiedAndBelowTheOriginal) {
  const uint16_t port = server_->Port();
  const std::string original = KeyOf("Original"), copier = KeyOf("Copier");
  for (int level = 1; level <= 11; ++level) {
    const std::string beams = text::ReadWholeFile(DesignFile(level, "solution"), "Design");
    ASSERT_EQ(SendDesign(port, level, "Original", KeptDesign(level, beams, 300), 300, original).Status, 200);
  }
  EXPECT_EQ(SendTotal(port, "Original", 11 * 300 * 100, original).Status, 200);

  for (int level = 1; level <= 11; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const nlohmann::json top = JsonOf(HttpGet(port, "/api/levels/" + std::to_string(level)))["designs"][0];
    const std::string copy = HttpGet(port, top["design"].get<std::string>()).Body;
    const double floor = 0.5 * static_cast<double>(level::ParseSolution(copy, "copy").size());
    // Its first line names the original's building time: the copier declares the least instead.
    EXPECT_EQ(SendDesign(port, level, "Original", copy, floor, copier).Status, 409) << "the name is taken";
    const HttpAnswer copied = SendDesign(port, level, "Copier", copy, floor, copier);
    ASSERT_EQ(copied.Status, 200) << copied.Body;
    EXPECT_EQ(JsonOf(copied)["rank"], 2) << "a copy ranks below the original";
  }
  EXPECT_EQ(SendTotal(port, "Copier", 0, copier).Status, 200) << "recorded, as declared";
  EXPECT_EQ(SendTotal(port, "Original", 1, copier).Status, 409);

  const nlohmann::json scores = JsonOf(HttpGet(port, "/api/scores?gid=151"));
  EXPECT_EQ(scores["declared"], true);
  ASSERT_EQ(scores["scores"].size(), 2u);
  EXPECT_EQ(scores["scores"][0]["player"], "Original");
  EXPECT_EQ(scores["scores"][0]["verified"], true);
  EXPECT_EQ(scores["scores"][1]["player"], "Copier");
  EXPECT_EQ(scores["scores"][1]["verified"], false) << "0:00:00 is below the times its designs declared";
  const HttpAnswer totals = HttpGet(port, "/index.php?page=hiscore&gid=151");
  EXPECT_NE(totals.Body.find("as declared by the game"), std::string::npos);

  const nlohmann::json cost = JsonOf(HttpGet(port, "/api/cost"))["players"];
  ASSERT_EQ(cost.size(), 2u);
  EXPECT_EQ(cost[0]["player"], "Original") << "same cost and pieces: who completed first";
  EXPECT_EQ(cost[1]["player"], "Copier");
  const HttpAnswer front = HttpGet(port, "/");
  EXPECT_EQ(front.Status, 200);
  EXPECT_LT(front.Body.find(">Original<"), front.Body.find(">Copier<"));
}

// The verifier under load and attack: heavy designs from one address, a server killed mid-run, a child that
// holds nothing of the server.
class ServerVerifier : public ::testing::Test {
 protected:
  void SetUp() override {
    heavy_ = KeptDesign(
        7, text::ReadWholeFile(std::string(DT_SOURCE_DIR) + "/tests/server/designs/level07.heavy", "Design"));
  }
  std::vector<std::string> Args(const std::string& workers) const {
    return {"--submissions-per-minute", "0",     "--levels",      ShippedLevels,
            "--verify-workers",         workers, "--behind-proxy"};
  }
  // The same heavy design, made another design by its declared time; sent as from `address`.
  HttpAnswer SendHeavy(uint16_t port, int n, const std::string& address) {
    return SendDesign(port, 7, "Heavy", heavy_, 100 + n, KeyOf("heavy"),
                      "Content-Type: application/json\r\nX-Forwarded-For: " + address + "\r\n");
  }
  // The server's verifying children now.
  static std::vector<pid_t> Children(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "stat");
      std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      std::string state;
      pid_t ppid = 0;
      if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
  }
  static pid_t WaitForChild(pid_t parent) {
    for (int i = 0; i < 2000; ++i) {
      const auto children = Children(parent);
      if (!children.empty()) return children.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }
  static std::string ProcFile(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string heavy_;
  ScratchFolder folder_;
};

// One address's burst of heavy designs: two of them wait, the rest are told to come back later, and another
// address's design is taken next in turn, before the burst's backlog.
TEST_F(ServerVerifier, OneAddressBurstDoesNotHoldUpAnotherAddress) {
  ServerProcess server(folder_.Path(), TestSecret, Args("1"));
  const uint16_t port = server.Port();
  constexpr int Burst = 6;
  std::vector<HttpAnswer> answers(Burst);
  std::vector<std::chrono::steady_clock::time_point> answered(Burst);
  std::vector<std::thread> senders;
  for (int i = 0; i < Burst; ++i)
    senders.emplace_back([&, i] {
      answers[i] = SendHeavy(port, i, "203.0.113.7");
      answered[i] = std::chrono::steady_clock::now();
    });
  // The first of them is being run.
  ASSERT_NE(WaitForChild(server.Pid()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  const std::string reference = text::ReadWholeFile(DesignFile(1, "solution"), "Design");
  const HttpAnswer honest = SendDesign(port, 1, "Honest", KeptDesign(1, reference), 100, KeyOf("honest"),
                                       "Content-Type: application/json\r\nX-Forwarded-For: 198.51.100.2\r\n");
  const auto honestAnswered = std::chrono::steady_clock::now();
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(honest.Status, 200) << honest.Body;
  int run = 0, refused = 0;
  auto lastRun = start;
  for (int i = 0; i < Burst; ++i) {
    if (answers[i].Status == 429) {
      ++refused;
      EXPECT_FALSE(answers[i].Headers["retry-after"].empty());
    } else {
      EXPECT_EQ(answers[i].Status, 422) << answers[i].Body;  // heavy, but it does not win
      ++run;
      lastRun = std::max(lastRun, answered[i]);
    }
  }
  EXPECT_EQ(run, 3) << "one running, two waiting";
  EXPECT_EQ(refused, Burst - 3);
  EXPECT_LT(honestAnswered, lastRun) << "the other address waited behind the burst's backlog";
  EXPECT_LT(honestAnswered - start, std::chrono::seconds(60));
}

// The child runs with its limits, its pipes and nothing else of the server; the server killed outright takes
// its child along, and a new server starts on the same port at once.
TEST_F(ServerVerifier, AChildHoldsNothingOfTheServerAndEndsWithIt) {
  auto server = std::make_unique<ServerProcess>(folder_.Path(), TestSecret, Args("1"));
  const uint16_t port = server->Port();
  std::thread sender([&] { SendHeavy(port, 0, "203.0.113.7"); });
  const pid_t child = WaitForChild(server->Pid());
  ASSERT_NE(child, 0);
  // The child sets them on itself once it runs: look until they are there (or the child is gone).
  std::string limits = ProcFile(child, "limits");
  for (int i = 0;
       i < 500 && !limits.empty() && limits.find("Max cpu time              30") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    limits = ProcFile(child, "limits");
  }
  EXPECT_TRUE(std::regex_search(limits, std::regex("Max cpu time +30 +31 +seconds"))) << limits;
  EXPECT_FALSE(std::regex_search(limits, std::regex("Max address space +unlimited"))) << limits;
  EXPECT_EQ(ProcFile(child, "environ"), "") << "no environment";
  std::set<std::string> descriptors;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd"))
    descriptors.insert(entry.path().filename());
  EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"})) << "only its pipes and /dev/null";

  kill(server->Pid(), SIGKILL);
  server->Stop();
  sender.join();
  for (int i = 0; i < 200 && std::filesystem::exists("/proc/" + std::to_string(child) + "/fd"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(child) + "/fd"))
      << "the child outlived the server";
  std::vector<std::string> args = Args("1");
  args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
  ServerProcess again(folder_.Path(), TestSecret, args);
  EXPECT_EQ(again.Port(), port);
  EXPECT_EQ(HttpGet(port, "/").Status, 200);
}

// Posts a web page could make a visitor's browser send are refused before anything is read: a body that is
// not JSON, or an Origin other than the server's own. The game's requests (no Origin) and the server's own
// pages pass.
TEST_F(ServerVerifier, PostsFromOtherSitesPagesAreRefused) {
  ServerProcess server(folder_.Path(), TestSecret, Args("1"));
  const uint16_t port = server.Port();
  const std::string own = "http://127.0.0.1:" + std::to_string(port);
  const struct {
    std::string Headers;
    int Status;
  } cases[] = {
      {"Content-Type: text/plain\r\n", 415},
      {"Content-Type: application/x-www-form-urlencoded\r\n", 415},
      {"", 415},
      {"Content-Type: application/json\r\nOrigin: http://evil.example\r\n", 403},
      {"Content-Type: application/json\r\nOrigin: null\r\n", 403},
      {"Content-Type: application/json; charset=utf-8\r\nOrigin: " + own + "\r\n", 400},
      {"Content-Type: application/json\r\n", 400},
  };
  for (const auto& c : cases)
    for (const char* target : {"/api/designs", "/api/players"}) {
      SCOPED_TRACE(c.Headers + target);
      EXPECT_EQ(Post(port, "{}", target, c.Headers).Status, c.Status);
    }
  // A name claimed in advance, as the game's high-score dialog does.
  const std::string claim = R"({"player": "Jiří", "playerKey": ")" + KeyOf("jiri") + "\"}";
  const HttpAnswer claimed = Post(port, claim, "/api/players");
  EXPECT_EQ(claimed.Status, 200) << claimed.Body;
  EXPECT_EQ(JsonOf(claimed)["player"], "Jiri");
  const HttpAnswer taken =
      Post(port, R"({"player": "Jiri", "playerKey": ")" + KeyOf("another") + "\"}", "/api/players");
  EXPECT_EQ(taken.Status, 409);
  EXPECT_EQ(JsonOf(taken)["error"], "this name belongs to another player");
}

// With PostgreSQL the verifiers of every instance take designs from one queue in the database: an instance
// that runs none still gets verdicts, from the other one.
TEST(ServerDesignsPostgreSQL, AnyInstanceVerifiesWhatAnotherTook) {
  const char* database = std::getenv("DT_TEST_POSTGRES");
  ASSERT_NE(database, nullptr) << "run through with_postgres.sh";
  ScratchFolder front, back;
  ServerProcess taker(front.Path(), TestSecret,
                      {"--submissions-per-minute", "0", "--levels", ShippedLevels, "--verify-workers", "0"},
                      database);
  ServerProcess runner(back.Path(), TestSecret,
                       {"--submissions-per-minute", "0", "--levels", ShippedLevels, "--verify-workers", "2"},
                       database);
  const std::string beams = text::ReadWholeFile(DesignFile(3, "solution"), "Design");
  // A name is put in the table's alphabet as the game's high-score dialog puts it.
  const HttpAnswer answer = SendDesign(taker.Port(), 3, "Jan Nov\u00e1\u010dek", KeptDesign(3, beams));
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  const core::DesignOutcome game =
      core::RunDesign(level::ReadLevelFile(LevelFile(3)), level::ParseSolution(beams, "level03.solution"));
  EXPECT_EQ(JsonOf(answer)["fingerprint"], Hex(game.Fingerprint));
  // Both instances show it.
  for (const ServerProcess* server : {&taker, &runner}) {
    const nlohmann::json rows = JsonOf(HttpGet(server->Port(), "/api/levels/3"))["designs"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["player"], "Jan Novacek");
  }
}

}  // namespace
