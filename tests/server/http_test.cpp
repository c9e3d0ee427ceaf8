// The running score server over HTTP: what the game's own address does, what hand-made ones do, and the
// limits on requests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/forms/application.h"
#include "score_check/score_check.h"
#include "served_game.h"

namespace {

// Builds a submission's request target. The check is the MD5 of game number, player, score, secret
// and rand run together without separators, so player Jan, score 1000 and rand 1 hash
// "151Jan1000", then the secret, then "1". The e-mail is left out of the hash, and another secret
// gives an address that is well formed but carries a check that does not match. The player is
// hashed exactly as passed in, escapes included.
std::string Address(const std::string& player, int score, const std::string& rand,
                    const std::string& email = "a@b.cz", const std::string& secret = TestSecret) {
  std::string target = "/savescore.php?gid=151&player=" + player + "&score=" + std::to_string(score) +
                       "&email=" + email + "&rand=" + rand +
                       "&check=" + Md5Hex("151" + player + std::to_string(score) + secret + rand);
  return TargetOf(target);
}

// The search resumes one character after each hit, not after its end, so overlapping hits count
// separately: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Players in the table, read from the JSON API.
std::vector<std::string> Players(uint16_t port) {
  // With all=1 a player who has several entries is listed once for each of them, which is what
  // lets the tests see duplicates. The names come back in table order, and at most 100 of them.
  const HttpAnswer answer = HttpGet(port, "/api/scores?gid=151&limit=100&all=1");
  EXPECT_EQ(answer.Status, 200);
  std::vector<std::string> players;
  const std::string key = "\"player\":\"";
  for (size_t at = answer.Body.find(key); at != std::string::npos; at = answer.Body.find(key, at)) {
    at += key.size();
    // A name is taken up to the next quote; the following search starts from inside this name, so
    // it moves on to the next entry.
    const size_t end = answer.Body.find('"', at);
    players.push_back(answer.Body.substr(at, end - at));
  }
  return players;
}

// The text with the first occurrence of one part replaced (the part must be there).
std::string Replaced(std::string text, const std::string& part, const std::string& by) {
  const size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part << " in " << text;
  // A missing part has already been reported as a failure; the text then goes back unchanged, so
  // the calling test can run on.
  return at == std::string::npos ? text : text.replace(at, part.size(), by);
}

using ServerHttp = ServedGame;

TEST_F(ServerHttp, TheGamesOwnAddressIsRecordedAndShownInTheTable) {
  // Scores are hundredths of a second: 372590 is 3725.90 s, that is 1 h, 2 min and 5.90 s, which
  // the table and the JSON below must show as 1:02:05.90.
  dialog().Score = 372590;
  dialog().Edit1.Text = "Karel Novak";
  dialog().Edit2.Text = "k.novak@mail.cz";
  Press(dialog().Button1);
  const std::string address = WaitForFile("bin/browser.args");
  // rfind with position 0 can match only at the very start, so this is a "begins with" test. The
  // name still has its plain space here; the address goes through TargetOf before it is requested.
  ASSERT_EQ(address.rfind(server_->Base() + "savescore.php?gid=151&player=Karel Novak&score=372590&", 0), 0u)
      << address;

  // Not const, since Headers is read with [], which a const map does not offer; the same holds for
  // the other non-const answers in these tests.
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
  // The e-mail typed into the dialog must not come back in the answer page, the table or the JSON.
  for (const auto& body : {recorded.Body, table.Body, json.Body})
    EXPECT_EQ(body.find("k.novak"), std::string::npos);
  // The front page is the cost table, which links the time table.
  const HttpAnswer front = HttpGet(server_->Port(), "/");
  EXPECT_EQ(front.Status, 200);
  EXPECT_NE(front.Body.find("cheapest builders"), std::string::npos);
  EXPECT_NE(front.Body.find("href=\"index.php?page=hiscore&amp;gid=151\""), std::string::npos);
}

// Every name the game can send is taken: the longest its edit holds, Czech letters as the game writes them.
// A name belongs to the first player key that used it. The dialog asks before sending and keeps itself open
// with the words for it; a total sent under that name with another key is refused the same way.
TEST_F(ServerHttp, ANameAnotherPlayerTookIsRefusedInTheDialog) {
  // Claims the name straight through the API with a key of 32 letters e, standing for some other
  // player, before the dialog tries to use it.
  const std::string other = R"({"player": "Karel Novak", "playerKey": ")" + std::string(32, 'e') + "\"}";
  const HttpAnswer claimed =
      HttpRaw(server_->Port(),
              "POST /api/players HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
              "Content-Length: " +
                  std::to_string(other.size()) + "\r\nConnection: close\r\n\r\n" + other);
  ASSERT_EQ(claimed.Status, 200) << claimed.Body;
  dialog().Score = 372590;
  dialog().Edit1.Text = "Karel Novak";
  Press(dialog().Button1);
  // The whole list is compared, so exactly one message may have been shown by now.
  EXPECT_EQ(forms::Application().Messages, std::vector<std::string>{form().Text("NAMETAKEN")});
  EXPECT_EQ(dialog().ModalResult, TModalResult::mrNone) << "the dialog stays open for another name";
  EXPECT_FALSE(std::filesystem::exists(Folder() / "bin" / "browser.args")) << "nothing was sent";

  // The dialog is still open, so a free name and a second press must be enough to send the total.
  dialog().Edit1.Text = "Karel Novy";
  Press(dialog().Button1);
  const std::string address = WaitForFile("bin/browser.args");
  ASSERT_NE(address.find("&key="), std::string::npos) << address;
  EXPECT_EQ(HttpGet(server_->Port(), TargetOf(address)).Status, 200);
  // The same total under that name from another key: the page says whose the name is.
  const std::string forged = address.substr(0, address.find("&key=")) + "&key=" + std::string(32, 'e');
  // Everything from "&key=" on was replaced by the other key, while the check stayed as the game
  // made it. The answer is 409 and not 403: the check does not cover the key, so it still matches
  // and the request is refused for its owner alone.
  const HttpAnswer refused = HttpGet(server_->Port(), TargetOf(forged));
  EXPECT_EQ(refused.Status, 409);
  EXPECT_NE(refused.Body.find("this name belongs to another player"), std::string::npos) << refused.Body;
}

TEST_F(ServerHttp, TheLongestNameTheGameSendsIsRecorded) {
  dialog().Score = 5000;
  std::string name, sent;
  // Each round adds two code-page bytes to the name and two ASCII letters to what should be sent,
  // so both grow alike. The result is exactly MaxPlayerLength long as long as that is even; an odd
  // limit would be overshot by one.
  while (name.size() < MaxPlayerLength) {
    name += "\xD8\xED";  // Ří in the edit's code page
    sent += "Ri";
  }
  dialog().Edit1.Text = name;
  Press(dialog().Button1);  // transliterated and shown once
  Press(dialog().Button1);
  const std::string address = WaitForFile("bin/browser.args");
  ASSERT_NE(address.find("player=" + sent + "&"), std::string::npos) << address;
  const HttpAnswer recorded = HttpGet(server_->Port(), TargetOf(address));
  EXPECT_EQ(recorded.Status, 200) << recorded.Body;
  // One entry, stored at its full length: neither the game nor the server may cut the name.
  ASSERT_EQ(Players(server_->Port()).size(), 1u);
  EXPECT_EQ(Players(server_->Port())[0].size(), MaxPlayerLength);
}

TEST_F(ServerHttp, HandMadeAndDamagedAddressesAreRefusedAndStoreNothing) {
  const std::string good = Address("Jan Novak", 5000, "17");
  // The 7 is the length of "&check="; the check is the last parameter, so the rest of the text is
  // the check and nothing else.
  const std::string check = good.substr(good.find("&check=") + 7);
  // Rows with a bad name or e-mail are built with the real secret, so their 400 comes from the
  // field rules and not from a wrong check. A well-formed request whose check does not match gets
  // 403, and an unknown page 404.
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
    // The name with the escaped script element would show up here if an error page repeated it
    // unescaped.
    EXPECT_EQ(answer.Body.find("<script>"), std::string::npos) << row.what;
    // The right check for the 5000 entry must not appear in a refusal, not even where the request
    // itself carried it, as the changed-score row does.
    EXPECT_EQ(answer.Body.find(check), std::string::npos) << row.what;
    EXPECT_NE(answer.Body.find("High-score table"), std::string::npos)
        << row.what << ": a page with the way back";
  }
  // Looked at once after the loop: had any row been stored, whatever its status said, the table
  // would not be empty.
  EXPECT_TRUE(Players(server_->Port()).empty());
}

TEST_F(ServerHttp, NamesThatOnlyLookLikeSqlAreStoredAsTheyAre) {
  for (const std::string name : {"Robert-- DROP TABLE scores", "a.b@c_d -"}) {
    const HttpAnswer answer = HttpGet(server_->Port(), Address(name, 6000, "1"));
    EXPECT_EQ(answer.Status, 200) << name << ": " << answer.Body;
  }
  // Both entries have score 6000 and rand 1 and differ only in the name, so neither may pass for a
  // replay of the other. Equal scores are expected in the order they were sent.
  EXPECT_EQ(Players(server_->Port()), (std::vector<std::string>{"Robert-- DROP TABLE scores", "a.b@c_d -"}));
  // The game sends an empty nickname as it stands: its score is kept like any other.
  EXPECT_EQ(HttpGet(server_->Port(), Address("", 6000, "2")).Status, 200);
}

TEST_F(ServerHttp, AReplayedAddressIsStoredOnceAndAnswersTheSamePage) {
  const std::string target = Address("Jan Novak", 5000, "999999");
  HttpAnswer first = HttpGet(server_->Port(), target);
  ASSERT_EQ(first.Status, 200) << first.Body;
  EXPECT_EQ(first.Headers["cache-control"], "no-store");
  // The whole page is compared, so the replay must give the same rank and the same link to the
  // entry as the first answer did.
  EXPECT_EQ(HttpGet(server_->Port(), target).Body, first.Body);
  // Another e-mail address does not make it a new entry: the check does not cover it.
  EXPECT_EQ(HttpGet(server_->Port(), Replaced(target, "email=a@b.cz", "email=x@y.cz")).Body, first.Body);

  // Many tabs at once opening one new address.
  const std::string second = Address("Eva", 4000, "5");
  // Sized before the threads start: each thread writes its own element through a reference, which
  // a growing vector would leave dangling. The elements are read only after the joins.
  std::vector<HttpAnswer> answers(16);
  std::vector<std::thread> threads;
  for (auto& answer : answers) threads.emplace_back([&] { answer = HttpGet(server_->Port(), second); });
  for (auto& thread : threads) thread.join();
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, answers[0].Body);
  }
  // A lower score is a better time, so Eva's 4000 goes ahead of the 5000 stored before it.
  EXPECT_NE(answers[0].Body.find("rank 1"), std::string::npos);
  // Sixteen simultaneous requests for one new address must leave a single Eva; a server that
  // looked for the entry and then inserted it in two unguarded steps could store several.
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
             // No line is longer than 19 bytes, but together they make 11290: 10 of 17 bytes, 90
             // of 18 and 500 of 19. The refusal therefore has to come from the headers taken
             // together, not from one long line.
             for (int i = 0; i < 600; ++i) many += "X-" + std::to_string(i) + ": abcdefghij\r\n";
             return many;
           }() +
           "\r\n",
       431},
      {"huge address", "GET /index.php?" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 431},
      {"a body beyond the largest design",
       "POST /api/designs HTTP/1.1\r\nHost: x\r\nContent-Length: 300000\r\n\r\n" + std::string(300000, 'a'),
       413},
      {"POST", "POST /savescore.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405},
      {"DELETE", "DELETE /index.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
      {"garbage", "HELLO\r\n\r\n", 400},
  };
  // Each request has a connection of its own, so a refusal that closes the connection does not
  // disturb the next row.
  for (const auto& row : table)
    EXPECT_EQ(HttpRaw(server_->Port(), row.request).Status, row.status) << row.what;
}

TEST_F(ServerHttp, TheLogHasALinePerRequestWithoutSecretCheckOrAddress) {
  const std::string good = Address("Jan Novak", 5000, "17", "jan.secret@mail.cz");
  // The accepted address is there twice, so a replay must be logged like a first submission; the
  // others add a refused check, two reads and an unknown page.
  const std::vector<std::string> targets = {good,
                                            good,
                                            Address("Jan", 1, "1", "a@b.cz", "0000000000"),
                                            "/index.php?page=hiscore&gid=151",
                                            "/api/scores?gid=151",
                                            "/nothing"};
  for (const auto& target : targets) HttpGet(server_->Port(), target);
  const std::string log = server_->Log();
  EXPECT_EQ(Count(log, " GET /"), targets.size()) << log;
  // Six requests and two start lines make eight line ends. An extra line, such as one for an
  // error, fails the test as a missing one does.
  EXPECT_EQ(Count(log, "\n"), targets.size() + 2) << log;  // and the start lines (verifiers, listening)
  // The last entry is the check that the third target carried, worked out again from its parts, so
  // a refused check must stay out of the log just like an accepted one.
  for (const std::string& hidden :
       {TestSecret, good.substr(good.find("&check=") + 7), std::string("jan.secret"),
        Md5Hex("151Jan1" + std::string("0000000000") + "1")})
    EXPECT_EQ(log.find(hidden), std::string::npos) << hidden << " in " << log;
  // The path is followed directly by the status: the query, which holds the name, the e-mail and
  // the check, is not logged.
  EXPECT_NE(log.find("127.0.0.1 GET /savescore.php 200"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.1 GET /savescore.php 403"), std::string::npos) << log;
}

// The table a player expects: each player's best by default and every entry one link away, pages of 100,
// the time of day, validators a cache can ask with, HEAD, and the small files browsers and robots ask for.
TEST_F(ServerHttp, TheTableHasPagesKindsValidatorsAndTheSmallFiles) {
  // Ann has two entries so that the two kinds of table differ: by default her 900 and Bob's 2000
  // give two rows, with all=1 there are three.
  for (const auto& [player, score, rand] :
       {std::tuple{"Ann", 1000, "1"}, {"Ann", 900, "2"}, {"Bob", 2000, "3"}})
    ASSERT_EQ(HttpGet(server_->Port(), Address(player, score, rand)).Status, 200);
  const std::string tablePath = "/index.php?page=hiscore&gid=151";
  HttpAnswer best = HttpGet(server_->Port(), tablePath);
  EXPECT_EQ(Count(best.Body, "<td class=\"player\">"), 2u) << best.Body;
  EXPECT_NE(best.Body.find("<td class=\"player\">Ann</td><td class=\"time\">0:00:09.00</td>"),
            std::string::npos);
  EXPECT_NE(best.Body.find("(UTC)"), std::string::npos);
  EXPECT_EQ(Count(HttpGet(server_->Port(), tablePath + "&all=1").Body, "<td class=\"player\">"), 3u);
  const HttpAnswer json = HttpGet(server_->Port(), "/api/scores?gid=151&offset=1&limit=1&all=1");
  // The order is Ann 900, Ann 1000, Bob 2000, so offset 1 with limit 1 gives Ann's 1000 at rank 2.
  // The rank counts from the start of the table, not of the page, and total stays 3.
  EXPECT_EQ(
      json.Body.rfind(
          "{\"gid\":151,\"offset\":1,\"limit\":1,\"total\":3,\"all\":true,\"declared\":true,\"scores\":[{"
          "\"rank\":2,"
          "\"player\":\"Ann\",\"score\":1000,",
          0),
      0u)
      << json.Body;
  // Values out of range are refused rather than clamped: 100 is the largest limit used here with
  // success, and 101 is already an error.
  for (const std::string bad : {"offset=-1", "offset=x", "all=yes", "limit=101"})
    EXPECT_EQ(HttpGet(server_->Port(), "/api/scores?gid=151&" + bad).Status, 400) << bad;

  // Revalidation: the same table answers 304 without a body; a new entry changes it.
  const std::string tag = best.Headers["etag"];
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(best.Headers["cache-control"], "no-cache");
  // The tag goes back exactly as it came, since a validator is compared as an opaque text.
  const HttpAnswer same = HttpGet(server_->Port(), tablePath, "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(same.Status, 304);
  EXPECT_TRUE(same.Body.empty());
  // Cyril's is the fourth entry stored, so it has id 4 and its row the anchor e4, although its
  // score of 500 puts it first in the table.
  const HttpAnswer recorded = HttpGet(server_->Port(), Address("Cyril", 500, "4"));
  EXPECT_NE(recorded.Body.find("all=1#e4\""), std::string::npos) << "a link to the player's own row";
  // The old tag no longer fits, because the new entry changed the table: the full page has to come
  // again.
  EXPECT_EQ(HttpGet(server_->Port(), tablePath, "If-None-Match: " + tag + "\r\n").Status, 200);

  HttpAnswer head =
      HttpRaw(server_->Port(), "HEAD " + tablePath + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.Status, 200);
  EXPECT_TRUE(head.Body.empty());
  // HEAD must announce the length that GET would send. Nothing may be submitted between the two
  // requests, or the page could have another size.
  EXPECT_EQ(head.Headers["content-length"], std::to_string(HttpGet(server_->Port(), tablePath).Body.size()));

  HttpAnswer icon = HttpGet(server_->Port(), "/favicon.ico");
  EXPECT_EQ(icon.Status, 200);
  EXPECT_EQ(icon.Headers["content-type"], "image/x-icon");
  // The length 4 is given because the text starts with a zero byte; built from the literal alone,
  // the string would be empty.
  EXPECT_EQ(icon.Body.substr(0, 4), std::string("\0\0\1\0", 4));
  const HttpAnswer robots = HttpGet(server_->Port(), "/robots.txt");
  EXPECT_EQ(robots.Status, 200);
  EXPECT_NE(robots.Body.find("Disallow: /savescore.php"), std::string::npos);
}

// The host's command that removes an entry by its id (the JSON's "id").
TEST_F(ServerHttp, TheHostRemovesAnEntryById) {
  ASSERT_EQ(HttpGet(server_->Port(), Address("Cheater", 1, "1")).Status, 200);
  ASSERT_EQ(HttpGet(server_->Port(), Address("Honest", 5000, "2")).Status, 200);
  // The commands below open the same file as the running server, which is not stopped for them.
  const std::string database = "sqlite:" + (serverFolder_.Path() / "scores.db").string();
  // Ids count from 1 in the order of submission, so 1 is the Cheater entry. The exit code tells
  // the host the outcome: 0 for removed, 1 when there is no such entry.
  EXPECT_EQ(RunProgram({DT_SCORE_SERVER, "--db", database, "--remove", "1"}), 0);
  EXPECT_EQ(RunProgram({DT_SCORE_SERVER, "--db", database, "--remove", "1"}), 1) << "it is gone";
  // The running server's pages are made again within a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Players(server_->Port()), std::vector<std::string>{"Honest"});
}

class ServerHttpLimited : public ServedGame {
 protected:
  // Both values are low so that the tests stay short: the fourth submission within a minute is
  // already too many, and a silent client is dropped after one second.
  std::vector<std::string> ServerArgs() const override {
    return {"--submissions-per-minute", "3", "--timeout", "1"};
  }
};

TEST_F(ServerHttpLimited, SubmissionsPerAddressAreLimited) {
  // Guesses count too: that is what the limit is for.
  EXPECT_EQ(HttpGet(server_->Port(), Address("Guess", 1, "1", "a@b.cz", "0000000000")).Status, 403);
  // The second and third of the three allowed submissions, the refused guess being the first; that
  // leaves none for Petr.
  EXPECT_EQ(HttpGet(server_->Port(), Address("Jan", 1000, "1")).Status, 200);
  EXPECT_EQ(HttpGet(server_->Port(), Address("Eva", 2000, "2")).Status, 200);
  HttpAnswer refused = HttpGet(server_->Port(), Address("Petr", 3000, "3"));
  EXPECT_EQ(refused.Status, 429);
  EXPECT_EQ(refused.Headers["retry-after"], "60");
  EXPECT_EQ(HttpGet(server_->Port(), "/index.php?page=hiscore&gid=151").Status, 200)
      << "the table is not limited";
  // Petr's address was valid, so only the limit kept it out. Jan's 1000 stands before Eva's 2000.
  EXPECT_EQ(Players(server_->Port()), (std::vector<std::string>{"Jan", "Eva"}));
}

TEST_F(ServerHttpLimited, ASilentConnectionIsClosedAfterTheTimeout) {
  const auto start = std::chrono::steady_clock::now();
  // The blank line that ends the headers is missing, so the server goes on waiting for the rest of
  // the request.
  const HttpAnswer answer =
      HttpRaw(server_->Port(), "GET /index.php?page=hiscore&gid=151 HTTP/1.1\r\nHost: x\r\n",
              std::chrono::seconds(30));
  // Status 0 means that no answer was read: the connection is closed without one.
  EXPECT_EQ(answer.Status, 0);
  // The bound lies between the server's 1 second and the 30 seconds HttpRaw is given, so passing
  // it shows that the server ended the wait and not the client.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// Another process holding the SQLite file's write lock costs submissions their deadline (503, Retry-After,
// nothing stored), while the table and every other page still answer.
TEST(ServerSqlite, AWriteLockHeldElsewhereCostsOnlySubmissionsTheirDeadline) {
  ScratchFolder folder;
  // The 0 keeps the submission limit out of this test. The one-second database timeout is the
  // deadline that is measured below.
  ServerProcess server(folder.Path(), TestSecret, {"--submissions-per-minute", "0", "--db-timeout", "1"});
  ASSERT_EQ(HttpGet(server.Port(), Address("Early", 1000, "1")).Status, 200);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "scores.db").c_str(), &other), SQLITE_OK);
  // The server may hold the file's lock a moment after it answered (its WAL checkpoint): wait for it, as any
  // second process on the file would.
  sqlite3_busy_timeout(other, 10000);
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first
  // write, and the late submission would go through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  HttpAnswer refused = HttpGet(server.Port(), Address("Late", 2000, "2"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(refused.Status, 503) << refused.Body;
  EXPECT_FALSE(refused.Headers["retry-after"].empty());
  // Asked while the other connection still holds the lock. In WAL mode a writer does not block
  // readers, so the table can be read.
  EXPECT_EQ(HttpGet(server.Port(), "/index.php?page=hiscore&gid=151&all=1").Status, 200);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Players(server.Port()), std::vector<std::string>{"Early"});
  // The very address that got 503 is now accepted, so the failed try left nothing behind that
  // would stand in its way.
  EXPECT_EQ(HttpGet(server.Port(), Address("Late", 2000, "2")).Status, 200);
}

// Behind a balancer, two submissions a minute per client: counted by the address the balancer added.
class ServerHttpProxy : public ServedGame {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--submissions-per-minute", "2", "--behind-proxy"};
  }
  // n changes both score and rand, so each call is a new entry and not a replay. forwarded is
  // passed as raw header text: each line in it has to end with CR LF, and it may hold several.
  int Submit(int n, const std::string& forwarded) {
    return HttpGet(server_->Port(), Address("Player", 1000 + n, std::to_string(n)), forwarded).Status;
  }
};

TEST_F(ServerHttpProxy, TheLimitCountsTheBalancersEntryAndIPv6ByNetwork) {
  // A client that sends X-Forwarded-For lines of its own, ahead of the balancer's.
  int n = 0;
  // The client's own line differs each time while the balancer's stays the same. If the first line
  // were counted, each request would look like a new client and the third one below would not be
  // refused.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(
        Submit(++n, "X-Forwarded-For: 10.0.0." + std::to_string(i) + "\r\nX-Forwarded-For: 203.0.113.9\r\n"),
        200);
  EXPECT_EQ(Submit(++n, "X-Forwarded-For: 10.0.0.99\r\nX-Forwarded-For: 203.0.113.9\r\n"), 429);
  // One IPv6 subscriber has a whole /64.
  EXPECT_EQ(Submit(++n, "X-Forwarded-For: 2001:db8:7:7::1\r\n"), 200);
  EXPECT_EQ(Submit(++n, "X-Forwarded-For: 2001:db8:7:7::2\r\n"), 200);
  // This address has the same first four groups as the two before it, and these 64 bits are what
  // is counted, so it is the third from one network. The next one differs in the fourth group and
  // starts a count of its own.
  EXPECT_EQ(Submit(++n, "X-Forwarded-For: 2001:db8:7:7:ffff::3\r\n"), 429);
  EXPECT_EQ(Submit(++n, "X-Forwarded-For: 2001:db8:7:8::1\r\n"), 200);
  // What is not an address is never written to the log.
  HttpGet(server_->Port(), "/robots.txt", "X-Forwarded-For: 1.2.3.4 \"GET /forged 200\r\n");
  const std::string log = server_->Log();
  EXPECT_EQ(log.find("forged"), std::string::npos) << log;
  // With no usable forwarded address, the log falls back to the address of the connection itself.
  EXPECT_NE(log.find("127.0.0.1 GET /robots.txt 200"), std::string::npos) << log;
  EXPECT_NE(log.find("203.0.113.9 GET /savescore.php 429"), std::string::npos) << log;
  // The limit goes by network, but the log keeps the client's full address.
  EXPECT_NE(log.find("2001:db8:7:7::2 GET /savescore.php 200"), std::string::npos) << log;
}

// At the open-file limit the server neither spins nor goes silent: connections beyond what the limit allows
// are told to come back (once in the log), and served again once others close.
TEST(ServerFiles, AtTheFileLimitNewClientsAreToldToComeBack) {
  ScratchFolder folder;
  // The timeout of 60 seconds outlasts the test, so the idle connections stay open until the test
  // closes them. The last argument, 64, is the open-file limit, which the 80 connections below
  // exceed.
  ServerProcess server(folder.Path(), TestSecret, {"--timeout", "60"}, "", 64);
  std::vector<int> idle;
  for (int i = 0; i < 80; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This succeeds even for clients the server has not accepted, because the kernel completes the
    // handshake for connections waiting in the listen queue.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Taken once the server has had time to deal with the flood, so that work is not counted against
  // it below.
  const double before = CpuSeconds(server.Pid());
  const auto start = std::chrono::steady_clock::now();
  HttpAnswer busy = HttpGet(server.Port(), "/index.php?page=hiscore&gid=151");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(busy.Status, 503);
  EXPECT_FALSE(busy.Headers["retry-after"].empty());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // A server that kept retrying an accept that fails for want of a descriptor would use about two
  // seconds of processor time during this wait; an idle one stays far below half a second.
  EXPECT_LT(CpuSeconds(server.Pid()) - before, 0.5) << "the server spins";
  for (const int fd : idle) close(fd);
  HttpAnswer served;
  // The server needs a moment to notice the closed connections, so it is asked up to 50 times, 100
  // ms apart: about five seconds at most if it answers promptly.
  for (int i = 0; i < 50 && served.Status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    served = HttpGet(server.Port(), "/index.php?page=hiscore&gid=151");
  }
  EXPECT_EQ(served.Status, 200);
  // More than a dozen clients went beyond the limit, yet the message may stand in the log once,
  // not once per client.
  EXPECT_EQ(Count(server.Log(), "connections are taken"), 1u) << server.Log();
}

TEST(ServerStart, ABadSecretFileOrDatabaseStopsTheServerWithAClearMessage) {
  ScratchFolder folder;
  // Each row has one thing wrong: the two database rows use the good secret, so the message must
  // be about the database.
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
      // The constructor throws when the server does not come up, and the exception carries the
      // message to look at. If it does come up, the failure is recorded and the loop goes on to
      // the next row.
      ServerProcess server(folder.Path(), row.secret, {}, row.database);
      ADD_FAILURE() << row.what << ": the server started";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(row.message), std::string::npos) << row.what << ": " << message;
      // The message may name the secret file but must not quote the secret in it; the upper-case
      // row is the one that could show this.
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
  // DROP TABLE IF EXISTS raises a notice for each table that is not there, which libpq would print
  // to stderr; the empty processor drops it.
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  // Done before the servers start, so they begin without the tables of an earlier run.
  PQclear(PQexec(connection, "DROP TABLE IF EXISTS scores, schema_version, designs, players"));
  PQfinish(connection);
  ScratchFolder folder;
  // Two instances on one database, as behind a load balancer.
  ServerProcess one(folder.Path(), TestSecret, {"--submissions-per-minute", "0"}, url);
  ScratchFolder other;
  ServerProcess two(other.Path(), TestSecret, {"--submissions-per-minute", "0"}, url);
  const std::string target = Address("Jan Novak", 5000, "17");
  HttpAnswer first = HttpGet(one.Port(), target);
  EXPECT_EQ(first.Status, 200) << first.Body;
  // The replay goes to the other instance, which has never seen this address: the entry has to be
  // recognised in the shared database, not in one process's memory.
  EXPECT_EQ(HttpGet(two.Port(), target).Body, first.Body);
  EXPECT_EQ(HttpGet(two.Port(), Address("Eva", 4000, "1")).Status, 200);
  // This entry is already stored, but a wrong check must still get 403 and not the replay page.
  EXPECT_EQ(HttpGet(one.Port(), Address("Eva", 4000, "1", "a@b.cz", "0000000000")).Status, 403);
  EXPECT_EQ(Players(one.Port()), (std::vector<std::string>{"Eva", "Jan Novak"}));
  EXPECT_NE(
      HttpGet(two.Port(), "/index.php?page=hiscore&gid=151").Body.find("<td class=\"player\">Jan Novak</td>"),
      std::string::npos);
}

// The cluster's processes (the postmaster and its children), for pausing it.
std::vector<pid_t> ClusterProcesses() {
  std::vector<pid_t> pids;
  const char* data = std::getenv("DT_TEST_PGDATA");
  if (!data) return pids;
  // The first line of postmaster.pid is the process id of the postmaster.
  std::ifstream pidFile(std::string(data) + "/postmaster.pid");
  pid_t postmaster = 0;
  if (!(pidFile >> postmaster)) return pids;
  pids.push_back(postmaster);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only the directories in /proc named by digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // A stat line reads like "812 (postgres) S 640 ...". The name in brackets may itself hold
    // spaces and brackets, so the last bracket marks its end; two characters further on come the
    // state S and the parent 640. A process that ended meanwhile gives an empty text and is passed
    // over.
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == postmaster) pids.push_back(std::stoi(name));
  }
  return pids;
}

void Signal(const std::vector<pid_t>& pids, int signal) {
  // A process that has ended since the list was made just makes its kill fail; the others still
  // get the signal.
  for (const pid_t pid : pids) kill(pid, signal);
}

class ServerHttpPostgreSQLFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* url = std::getenv("DT_TEST_POSTGRES");
    // A skip in SetUp also keeps the test body from running, so the tests may rely on url_ and on
    // the cluster being there.
    if (!url || !std::getenv("DT_TEST_PGCTL")) GTEST_SKIP() << "run through tests/server/with_postgres.sh";
    url_ = url;
    PGconn* connection = PQconnectdb(url);
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK);
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(connection, "DROP TABLE IF EXISTS scores, schema_version, designs, players"));
    PQfinish(connection);
  }
  std::string url_;
  ScratchFolder folder_;
};

// A paused database costs the requests that need it their deadline: they are answered 503 with Retry-After
// in time, pages that need no database answer at once, and a submission that failed stays unrecorded when
// the database wakes up (its client was told it failed).
TEST_F(ServerHttpPostgreSQLFaults, AStalledDatabaseCostsOnlyItsRequestsTheirDeadline) {
  ServerProcess server(folder_.Path(), TestSecret,
                       {"--submissions-per-minute", "0", "--db-timeout", "2", "--db-workers", "2"}, url_);
  ASSERT_EQ(HttpGet(server.Port(), Address("Early", 1000, "1")).Status, 200);
  // Listed after a first submission, so that the backend serving the server's open connection is
  // among the processes to be stopped.
  const auto cluster = ClusterProcesses();
  ASSERT_GE(cluster.size(), 2u);
  // Stopped processes keep their sockets open: the server sees neither an error nor an end, just
  // silence. From here to SIGCONT the checks are EXPECT and not ASSERT, because an early return
  // would leave the cluster stopped.
  Signal(cluster, SIGSTOP);
  // One submission and ten table pages for two database workers. If each request got its two
  // seconds only once a worker was free, the last would wait six rounds, or 12 seconds; the bound
  // of 8 seconds below therefore demands that waiting in the queue counts too.
  std::vector<HttpAnswer> answers(11);
  std::vector<std::chrono::steady_clock::duration> took(answers.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] {
      const auto start = std::chrono::steady_clock::now();
      // Each table page its own, so none is served from memory.
      answers[i] =
          HttpGet(server.Port(), i == 0 ? Address("Late", 2000, "2")
                                        : "/index.php?page=hiscore&gid=151&offset=" + std::to_string(i));
      took[i] = std::chrono::steady_clock::now() - start;
    });
  // Gives the eleven requests time to take up both workers before the pages that need no database
  // are asked for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const std::string& target : {std::string("/robots.txt"), std::string("/favicon.ico"),
                                    Address("Forged", 1, "1", "a@b.cz", "0000000000")}) {
    const auto start = std::chrono::steady_clock::now();
    const int status = HttpGet(server.Port(), target).Status;
    // 200 is for the two small files, 403 for the forged submission, which has to be refused
    // without asking the database.
    EXPECT_TRUE(status == 200 || status == 403) << target << ": " << status;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << target;
  }
  // Joined before the cluster goes on, so that the answers are really those given while it was
  // stopped.
  for (auto& thread : threads) thread.join();
  Signal(cluster, SIGCONT);
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].Status, 503) << i << ": " << answers[i].Body;
    EXPECT_FALSE(answers[i].Headers["retry-after"].empty()) << i;
    EXPECT_LT(took[i], std::chrono::seconds(8)) << i;
  }
  // The database catches up with what it was sent; "Late" must not be part of it.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(Players(server.Port()), std::vector<std::string>{"Early"});
  EXPECT_EQ(HttpGet(server.Port(), Address("Late", 2000, "2")).Status, 200) << "opened again, it is recorded";
  EXPECT_EQ(Players(server.Port()), (std::vector<std::string>{"Early", "Late"}));
}

// After a restart of the database the pooled connections are dead: they are replaced, and the next
// submissions are recorded at once.
TEST_F(ServerHttpPostgreSQLFaults, ARestartedDatabaseIsUsedAgainAtOnce) {
  ServerProcess server(folder_.Path(), TestSecret, {"--submissions-per-minute", "0"}, url_);
  // Several connections in the pool.
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // i is captured by value because the loop changes it while the threads run; it makes score
      // and rand different, so these are eight separate entries.
      EXPECT_EQ(HttpGet(server.Port(), Address("Before", 1000 + i, std::to_string(i))).Status, 200);
    });
  for (auto& thread : threads) thread.join();
  // A fast shutdown disconnects the clients instead of waiting for them, which leaves the server's
  // pool with broken connections.
  ASSERT_EQ(RunProgram({"/bin/sh", "-c", "\"$DT_TEST_PGCTL\" restart -m fast >/dev/null"}), 0);
  for (int i = 0; i < 6; ++i) {
    const HttpAnswer answer = HttpGet(server.Port(), Address("After", 2000 + i, std::to_string(i)));
    // Nothing is tried twice here: even the first submission after the restart has to succeed, so
    // the server itself must replace a dead connection and not pass the error on.
    EXPECT_EQ(answer.Status, 200) << i << ": " << server.Log();
  }
}

}  // namespace
