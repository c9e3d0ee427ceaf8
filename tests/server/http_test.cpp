// The running score server over HTTP: what the game's own address does, what hand-made ones do, and the
// limits on requests.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <set>
#include <thread>

#include "score_check/score_check.h"
#include "served_game.h"

namespace {

std::string Address(const std::string& player, int score, const std::string& rand,
                    const std::string& email = "a@b.cz", const std::string& secret = TestSecret) {
  std::string target = "/savescore.php?gid=151&player=" + player + "&score=" + std::to_string(score) +
                       "&email=" + email + "&rand=" + rand +
                       "&check=" + Md5Hex("151" + player + std::to_string(score) + secret + rand);
  return TargetOf(target);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Players in the table, read from the JSON API.
std::vector<std::string> Players(uint16_t port) {
  const HttpAnswer answer = HttpGet(port, "/api/scores?gid=151&limit=100");
  EXPECT_EQ(answer.Status, 200);
  std::vector<std::string> players;
  const std::string key = "\"player\":\"";
  for (size_t at = answer.Body.find(key); at != std::string::npos; at = answer.Body.find(key, at)) {
    at += key.size();
    const size_t end = answer.Body.find('"', at);
    players.push_back(answer.Body.substr(at, end - at));
  }
  return players;
}

// The text with the first occurrence of one part replaced (the part must be there).
std::string Replaced(std::string text, const std::string& part, const std::string& by) {
  const size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part << " in " << text;
  return at == std::string::npos ? text : text.replace(at, part.size(), by);
}

using ServerHttp = ServedGame;

TEST_F(ServerHttp, TheGamesOwnAddressIsRecordedAndShownInTheTable) {
  dialog().Score = 372590;
  dialog().Edit1.Text = "Karel Novak";
  dialog().Edit2.Text = "k.novak@mail.cz";
  Press(dialog().Button1);
  const std::string address = WaitForFile("bin/browser.args");
  ASSERT_EQ(address.rfind(server_->Base() + "savescore.php?gid=151&player=Karel Novak&score=372590&", 0), 0u)
      << address;

  HttpAnswer recorded = HttpGet(server_->Port(), TargetOf(address));
  EXPECT_EQ(recorded.Status, 200) << recorded.Body;
  EXPECT_NE(recorded.Body.find("Your time is recorded: rank 1"), std::string::npos) << recorded.Body;
  EXPECT_NE(recorded.Body.find("Váš čas je zaznamenán: pořadí"), std::string::npos);
  EXPECT_EQ(recorded.Headers["content-type"], "text/html; charset=utf-8");

  const HttpAnswer table = HttpGet(server_->Port(), "/index.php?page=hiscore&gid=151");
  EXPECT_EQ(table.Status, 200);
  EXPECT_NE(
      table.Body.find(
          "<td class=\"rank\">1</td><td class=\"player\">Karel Novak</td><td class=\"time\">1:02:05.90</td>"),
      std::string::npos)
      << table.Body;
  HttpAnswer json = HttpGet(server_->Port(), "/api/scores?gid=151&limit=1");
  EXPECT_EQ(json.Headers["content-type"], "application/json");
  EXPECT_NE(json.Body.find("\"player\":\"Karel Novak\",\"score\":372590,\"time\":\"1:02:05.90\""),
            std::string::npos)
      << json.Body;
  for (const auto& body : {recorded.Body, table.Body, json.Body})
    EXPECT_EQ(body.find("k.novak"), std::string::npos);
  EXPECT_EQ(HttpGet(server_->Port(), "/").Headers["location"], "/index.php?page=hiscore&gid=151");
}

TEST_F(ServerHttp, HandMadeAndDamagedAddressesAreRefusedAndStoreNothing) {
  const std::string good = Address("Jan Novak", 5000, "17");
  const std::string check = good.substr(good.find("&check=") + 7);
  const struct {
    const char* what;
    std::string target;
    int status;
  } table[] = {
      {"forged check", Address("Jan Novak", 4000, "17", "a@b.cz", "0000000000"), 403},
      {"check of another score", Replaced(good, "score=5000", "score=4000"), 403},
      {"wrong game", Replaced(good, "gid=151", "gid=152"), 400},
      {"over-long name", Address(std::string(41, 'x'), 5000, "17"), 400},
      {"digits in the name", Address("Hrac7", 5000, "17"), 400},
      {"SQL in the name", Address("x%27%20OR%20%271%27=%271", 5000, "17"), 400},
      {"SQL in the e-mail", Address("Jan", 5000, "17", "x%27;DROP%20TABLE%20scores;--"), 400},
      {"HTML in the name", Address("%3Cscript%3Ealert(1)%3C/script%3E", 5000, "17"), 400},
      {"UTF-8 in the name", Address("Ji%C5%99%C3%AD", 5000, "17"), 400},
      {"negative score", Address("Jan", -5, "17"), 400},
      {"name given twice", good + "&player=Other", 400},
      {"broken escape", TargetOf("/savescore.php?gid=151&player=%zz&score=1&email=&rand=1&check=" + check),
       400},
      {"nothing at all", "/savescore.php", 400},
      {"another page", "/index.php?page=admin&gid=151", 404},
      {"a file", "/etc/passwd", 404},
  };
  for (const auto& row : table) {
    const HttpAnswer answer = HttpGet(server_->Port(), row.target);
    EXPECT_EQ(answer.Status, row.status) << row.what << ": " << answer.Body;
    EXPECT_EQ(answer.Body.find("<script>"), std::string::npos) << row.what;
    EXPECT_EQ(answer.Body.find(check), std::string::npos) << row.what;
    EXPECT_NE(answer.Body.find("High-score table"), std::string::npos)
        << row.what << ": a page with the way back";
  }
  EXPECT_TRUE(Players(server_->Port()).empty());
}

TEST_F(ServerHttp, NamesThatOnlyLookLikeSqlAreStoredAsTheyAre) {
  for (const std::string name : {"Robert-- DROP TABLE scores", "a.b@c_d -", ""}) {
    const HttpAnswer answer = HttpGet(server_->Port(), Address(name, 6000, "1"));
    EXPECT_EQ(answer.Status, 200) << name << ": " << answer.Body;
  }
  EXPECT_EQ(Players(server_->Port()),
            (std::vector<std::string>{"Robert-- DROP TABLE scores", "a.b@c_d -", ""}));
}

TEST_F(ServerHttp, AReplayedAddressIsStoredOnceAndAnswersTheSamePage) {
  const std::string target = Address("Jan Novak", 5000, "999999");
  HttpAnswer first = HttpGet(server_->Port(), target);
  ASSERT_EQ(first.Status, 200) << first.Body;
  EXPECT_EQ(first.Headers["cache-control"], "no-store");
  EXPECT_EQ(HttpGet(server_->Port(), target).Body, first.Body);
  // Another e-mail address does not make it a new entry: the check does not cover it.
  EXPECT_EQ(HttpGet(server_->Port(), Replaced(target, "email=a@b.cz", "email=x@y.cz")).Body, first.Body);

  // Many tabs at once opening one new address.
  const std::string second = Address("Eva", 4000, "5");
  std::vector<HttpAnswer> answers(16);
  std::vector<std::thread> threads;
  for (auto& answer : answers) threads.emplace_back([&] { answer = HttpGet(server_->Port(), second); });
  for (auto& thread : threads) thread.join();
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, answers[0].Body);
  }
  EXPECT_NE(answers[0].Body.find("rank 1"), std::string::npos);
  EXPECT_EQ(Players(server_->Port()), (std::vector<std::string>{"Eva", "Jan Novak"}));
}

TEST_F(ServerHttp, RequestsHaveSizeAndMethodLimits) {
  const struct {
    const char* what;
    std::string request;
    int status;
  } table[] = {
      {"huge header", "GET / HTTP/1.1\r\nHost: x\r\nX-Fill: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"many small headers",
       "GET / HTTP/1.1\r\nHost: x\r\n" +
           [] {
             std::string many;
             for (int i = 0; i < 600; ++i) many += "X-" + std::to_string(i) + ": abcdefghij\r\n";
             return many;
           }() +
           "\r\n",
       431},
      {"huge address", "GET /index.php?" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 431},
      {"a body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'a'), 413},
      {"POST", "POST /savescore.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405},
      {"garbage", "HELLO\r\n\r\n", 400},
  };
  for (const auto& row : table)
    EXPECT_EQ(HttpRaw(server_->Port(), row.request).Status, row.status) << row.what;
}

TEST_F(ServerHttp, TheLogHasALinePerRequestWithoutSecretCheckOrAddress) {
  const std::string good = Address("Jan Novak", 5000, "17", "jan.secret@mail.cz");
  const std::vector<std::string> targets = {good,
                                            good,
                                            Address("Jan", 1, "1", "a@b.cz", "0000000000"),
                                            "/index.php?page=hiscore&gid=151",
                                            "/api/scores?gid=151",
                                            "/nothing"};
  for (const auto& target : targets) HttpGet(server_->Port(), target);
  const std::string log = server_->Log();
  EXPECT_EQ(Count(log, " GET /"), targets.size()) << log;
  EXPECT_EQ(Count(log, "\n"), targets.size() + 1) << log;  // and the start line
  for (const std::string& hidden :
       {TestSecret, good.substr(good.find("&check=") + 7), std::string("jan.secret"),
        Md5Hex("151Jan1" + std::string("0000000000") + "1")})
    EXPECT_EQ(log.find(hidden), std::string::npos) << hidden << " in " << log;
  EXPECT_NE(log.find("127.0.0.1 GET /savescore.php 200"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.1 GET /savescore.php 403"), std::string::npos) << log;
}

class ServerHttpLimited : public ServedGame {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--submissions-per-minute", "3", "--timeout", "1"};
  }
};

TEST_F(ServerHttpLimited, SubmissionsPerAddressAreLimited) {
  // Guesses count too: that is what the limit is for.
  EXPECT_EQ(HttpGet(server_->Port(), Address("Guess", 1, "1", "a@b.cz", "0000000000")).Status, 403);
  EXPECT_EQ(HttpGet(server_->Port(), Address("Jan", 1000, "1")).Status, 200);
  EXPECT_EQ(HttpGet(server_->Port(), Address("Eva", 2000, "2")).Status, 200);
  HttpAnswer refused = HttpGet(server_->Port(), Address("Petr", 3000, "3"));
  EXPECT_EQ(refused.Status, 429);
  EXPECT_EQ(refused.Headers["retry-after"], "60");
  EXPECT_EQ(HttpGet(server_->Port(), "/index.php?page=hiscore&gid=151").Status, 200)
      << "the table is not limited";
  EXPECT_EQ(Players(server_->Port()), (std::vector<std::string>{"Jan", "Eva"}));
}

TEST_F(ServerHttpLimited, ASilentConnectionIsClosedAfterTheTimeout) {
  const auto start = std::chrono::steady_clock::now();
  const HttpAnswer answer =
      HttpRaw(server_->Port(), "GET /index.php?page=hiscore&gid=151 HTTP/1.1\r\nHost: x\r\n",
              std::chrono::seconds(30));
  EXPECT_EQ(answer.Status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(ServerStart, ABadSecretFileOrDatabaseStopsTheServerWithAClearMessage) {
  ScratchFolder folder;
  const struct {
    const char* what;
    std::string secret;
    std::string database;
    const char* message;
  } table[] = {
      {"short secret", "12345", "", "secret file"},
      {"upper-case secret", "5B0C1D2E3F", "", "secret file"},
      {"bad database", TestSecret, "mysql://x", "--db"},
      {"database folder missing", TestSecret, "sqlite:" + (folder / "no/such/scores.db").string(),
       "cannot open"},
  };
  for (const auto& row : table) {
    try {
      ServerProcess server(folder.Path(), row.secret, {}, row.database);
      ADD_FAILURE() << row.what << ": the server started";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(row.message), std::string::npos) << row.what << ": " << message;
      EXPECT_EQ(message.find("5B0C1D2E3F"), std::string::npos) << message;
    }
  }
}

// The same road on the shared database (with_postgres.sh provides it).
TEST(ServerHttpPostgreSQL, RecordsReplaysAndShowsTheTable) {
  const char* url = std::getenv("DT_TEST_POSTGRES");
  if (!url) GTEST_SKIP() << "DT_TEST_POSTGRES is not set: run through tests/server/with_postgres.sh";
  PGconn* connection = PQconnectdb(url);
  ASSERT_EQ(PQstatus(connection), CONNECTION_OK);
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  PQclear(PQexec(connection, "DROP TABLE IF EXISTS scores, schema_version"));
  PQfinish(connection);
  ScratchFolder folder;
  // Two instances on one database, as behind a load balancer.
  ServerProcess one(folder.Path(), TestSecret, {"--submissions-per-minute", "0"}, url);
  ScratchFolder other;
  ServerProcess two(other.Path(), TestSecret, {"--submissions-per-minute", "0"}, url);
  const std::string target = Address("Jan Novak", 5000, "17");
  HttpAnswer first = HttpGet(one.Port(), target);
  EXPECT_EQ(first.Status, 200) << first.Body;
  EXPECT_EQ(HttpGet(two.Port(), target).Body, first.Body);
  EXPECT_EQ(HttpGet(two.Port(), Address("Eva", 4000, "1")).Status, 200);
  EXPECT_EQ(HttpGet(one.Port(), Address("Eva", 4000, "1", "a@b.cz", "0000000000")).Status, 403);
  EXPECT_EQ(Players(one.Port()), (std::vector<std::string>{"Eva", "Jan Novak"}));
  EXPECT_NE(
      HttpGet(two.Port(), "/index.php?page=hiscore&gid=151").Body.find("<td class=\"player\">Jan Novak</td>"),
      std::string::npos);
}

}  // namespace
