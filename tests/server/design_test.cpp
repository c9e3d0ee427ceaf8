// Designs sent to the real score server: it runs each one again on its own copy of the level and decides for
// itself. The verdicts must be the game's own, bit for bit; what does not win or does not fit is refused with
// its reason; only verified designs reach the level tables, and only players with a verified design of every
// level get a verified total.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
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

HttpAnswer Post(uint16_t port, const std::string& body, const std::string& target = "/api/designs") {
  return HttpRaw(port,
                 "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                     "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                     body,
                 std::chrono::seconds(120));
}

HttpAnswer SendDesign(uint16_t port, int level, const std::string& player, const std::string& design,
                      double buildingTime = 120) {
  const nlohmann::json body = {
      {"level", level}, {"player", player}, {"buildingTime", buildingTime}, {"design", design}};
  return Post(port, body.dump());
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
    server_ =
        std::make_unique<ServerProcess>(folder_.Path(), TestSecret,
                                        std::vector<std::string>{"--submissions-per-minute", "0", "--levels",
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
  EXPECT_NE(text.Body.find("# drumtopple design level=2 "), std::string::npos) << text.Body;
  const HttpAnswer page = HttpGet(server_->Port(), "/levels/2");
  EXPECT_NE(page.Body.find(">Reference<"), std::string::npos) << page.Body;
  EXPECT_EQ(HttpGet(server_->Port(), "/levels/12").Status, 404);
  EXPECT_EQ(HttpGet(server_->Port(), "/designs/999999.solution").Status, 404);

  // Totals: "Reference" verified all eleven levels, "Speedy" sent only a hand-made total.
  auto total = [&](const std::string& player, int score) {
    const std::string rand = "4242";
    const std::string target = "/savescore.php?gid=151&player=" + player + "&score=" + std::to_string(score) +
                               "&email=a@b.cz&rand=" + rand +
                               "&check=" + Md5Hex("151" + player + std::to_string(score) + TestSecret + rand);
    EXPECT_EQ(HttpGet(server_->Port(), target).Status, 200);
  };
  total("Speedy", 0);
  total("Reference", 360000);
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
  };
  for (const std::string& body : bodies) EXPECT_EQ(Post(server_->Port(), body).Status, 400) << body;
  EXPECT_EQ(HttpGet(server_->Port(), "/api/designs").Status, 405);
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
