// The server's pure rules: reading a request's address, checking a score address, the page texts, the
// submission rate and the command line.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "client_address.h"
#include "db_queue.h"
#include "pages.h"
#include "query.h"
#include "rate_limit.h"
#include "score_check/score_check.h"
#include "server_options.h"
#include "submission.h"
#include "support/scratch_folder.h"

namespace {

// The table rows below and the expected digests share this one value, so a row can only be refused
// for the part it changes.
const std::string Secret = "3f9a07c2d1";

// Builds a complete set of values whose check fits them: the MD5 of game id, player, score, secret
// and rand joined without separators. Since the check is made from the arguments, a row with a bad
// name or score still carries a matching check, and its 400 must come from the value itself. The
// e-mail is not part of the digest, so it can be changed without spoiling the check.
std::map<std::string, std::string> Submission(const std::string& player, const std::string& score,
                                              const std::string& rand = "4711") {
  return {{"gid", "151"},   {"player", player},
          {"score", score}, {"email", "jan@mail.cz"},
          {"rand", rand},   {"check", Md5Hex("151" + player + score + Secret + rand)}};
}

TEST(ServerRules, TargetsAreSplitAndDecoded) {
  // Both %20 and + must come out as a blank, and a key without an equals sign must give the same
  // empty value as a key with nothing after it.
  const auto parsed = ParseTarget("/savescore.php?gid=151&player=Jan%20Novak&email=a+b&flag&check=");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Path, "/savescore.php");
  EXPECT_EQ(parsed->Values,
            (std::map<std::string, std::string>{
                {"gid", "151"}, {"player", "Jan Novak"}, {"email", "a b"}, {"flag", ""}, {"check", ""}}));
  // An address without a query is valid and gives an empty map; it is not a parse failure.
  EXPECT_EQ(ParseTarget("/index.php")->Values.size(), 0u);
  // Broken escapes, two values for one key, no leading slash.
  for (const std::string bad : {"/x?a=%2", "/x?a=%zz", "/x?a=1&a=2", "x?a=1", "", "/x?%=1"})
    EXPECT_FALSE(ParseTarget(bad)) << bad;
  EXPECT_EQ(PathOf("/savescore.php?check=abc"), "/savescore.php");
}

// CheckSubmission answers 200 with the entry filled in, 403 when the check does not match, and 400
// when a value is missing or malformed. The table goes through the refusals one changed value at a
// time.
TEST(ServerRules, ScoreAddressesAreCheckedBeforeAnythingIsStored) {
  const auto good = CheckSubmission(Submission("Jan Novak", "372590"), Secret);
  ASSERT_EQ(good.Status, 200) << good.ReasonEn;
  EXPECT_EQ(good.Entry.Player, "Jan Novak");
  EXPECT_EQ(good.Entry.Score, 372590);
  EXPECT_EQ(good.Entry.Email, "jan@mail.cz");
  EXPECT_EQ(good.Entry.Rand, 4711);
  // The largest accepted values, each paired with a refused row in the table: 40 letters here and
  // 41 there, 2147483647 and 2147483648, rand 999999 and 1000000.
  EXPECT_EQ(CheckSubmission(Submission(std::string(40, 'a'), "1"), Secret).Status, 200);
  EXPECT_EQ(CheckSubmission(Submission("Max", "2147483647", "999999"), Secret).Status, 200);

  // Takes the map by value, so `valid` stays as it is for the next row. The check is not
  // recomputed: the "wrong game" row keeps the digest made for 151 and still expects 400, which
  // pins that the game id is judged before the check.
  auto with = [](std::map<std::string, std::string> values, const std::string& key,
                 const std::string& value) {
    values[key] = value;
    return values;
  };
  // Removing a key is a different case from emptying it: a missing check is a 400, an empty one a
  // 403.
  auto without = [](std::map<std::string, std::string> values, const std::string& key) {
    values.erase(key);
    return values;
  };
  const auto valid = Submission("Jan Novak", "5000");
  const struct {
    const char* what;
    std::map<std::string, std::string> values;
    int status;
  } table[] = {
      {"forged check", with(valid, "check", Md5Hex("151Jan Novak4999" + Secret + "4711")), 403},
      {"check of another secret", with(valid, "check", Md5Hex("151Jan Novak5000ffffffffff4711")), 403},
      {"upper-case check",
       with(valid, "check",
            [&] {
              // The same digest in capitals must be refused, so the comparison is exact about
              // case.
              std::string c = valid.at("check");
              for (char& ch : c) ch = static_cast<char>(std::toupper(ch));
              return c;
            }()),
       403},
      {"empty check", with(valid, "check", ""), 403},
      {"wrong game", with(valid, "gid", "152"), 400},
      {"missing check", without(valid, "check"), 400},
      {"missing email", without(valid, "email"), 400},
      {"digits in the name", Submission("Hrac7", "5000"), 400},
      {"quote in the name", Submission("x' OR '1'='1", "5000"), 400},
      {"markup in the name", Submission("<script>alert(1)</script>", "5000"), 400},
      {"UTF-8 in the name", Submission("Ji\xc5\x99\xc3\xad", "5000"), 400},
      {"NUL in the name", Submission(std::string("a\0b", 3), "5000"), 400},
      {"over-long name", Submission(std::string(41, 'a'), "5000"), 400},
      {"over-long e-mail", with(valid, "email", std::string(101, 'a')), 400},
      {"markup in the e-mail", with(valid, "email", "<b>@x.cz"), 400},
      {"negative score", Submission("Jan", "-5"), 400},
      {"score with a sign", Submission("Jan", "+5"), 400},
      {"score beyond 32 bits", Submission("Jan", "2147483648"), 400},
      {"score with leading zero", Submission("Jan", "05000"), 400},
      {"fractional score", Submission("Jan", "50.5"), 400},
      {"empty score", Submission("Jan", ""), 400},
      {"rand too large", Submission("Jan", "5000", "1000000"), 400},
      {"rand not a number", Submission("Jan", "5000", "a999999"), 400},
  };
  for (const auto& row : table) {
    const auto checked = CheckSubmission(row.values, Secret);
    EXPECT_EQ(checked.Status, row.status) << row.what;
    // Accepted or not, a row of this table must carry a reason, since the page shown to the player
    // needs a text.
    EXPECT_FALSE(checked.ReasonCs.empty()) << row.what;
    // For the rows with a changed check, this is the check that would have been accepted. A
    // refusal must not give it away, or the sender could copy it into the next try.
    EXPECT_EQ(checked.ReasonEn.find(valid.at("check")), std::string::npos) << row.what;
  }
}

TEST(ServerRules, PagesFormatTimesAndEscapeEveryValue) {
  const struct {
    // 64 bits wide, because the last row lies beyond the 32-bit range. For 372590 the steps are
    // 3725 whole seconds and 90 hundredths, then 1 h, 2 min and 5 s. Hours are neither padded nor
    // turned into days.
    int64_t hundredths;
    const char* text;
  } times[] = {{0, "0:00:00.00"},
               {12, "0:00:00.12"},
               {372590, "1:02:05.90"},
               {2147483647, "5965:13:56.47"},
               {3000000000, "8333:20:00.00"}};
  for (const auto& row : times) EXPECT_EQ(FormatScoreTime(row.hundredths), row.text);
  // This moment is exactly 20438 days of 86400 s after the epoch, so it is midnight UTC; a
  // formatter using a local zone west of UTC would give the day before.
  EXPECT_EQ(FormatDate(1765843200), "2025-12-16");
  // The ampersand has to be escaped once only: replacing it after the other characters would turn
  // &lt; into &amp;lt;.
  EXPECT_EQ(EscapeHtml("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");

  // A row is rank, player, hundredths, time of submission and id. The first name tries to bring in
  // markup, and the second row's time of 0 shows up as 1970-01-01 in the JSON below.
  const std::vector<TableRow> rows = {{1, "<img src=x onerror=alert(1)>", 12, 1765843200, 7},
                                      {2, "Jan Novak", 372590, 0, 3}};
  // Game id, offset, limit and whether every entry is wanted; false asks for each player's best.
  const TableQuery first{151, 0, 100, false};
  const std::string page = TablePage(first, TableSlice{rows, 2});
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // beginning of the page.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"player\">Jan Novak</td><td class=\"time\">1:02:05.90</td>"),
            std::string::npos);
  for (const char* text : {"Pořadí", "Rank", "Hráč", "Player", "Čas", "Time"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
  // An empty slice still gives a page, with a sentence in place of the rows.
  EXPECT_NE(TablePage(first, {}).find("No times yet"), std::string::npos);
  // The time of day, in UTC, and each row findable by its id.
  EXPECT_NE(page.find("<tr id=\"e7\"><td class=\"rank\">1</td>"), std::string::npos) << page;
  EXPECT_NE(page.find("<td class=\"date\">2025-12-16 00:00</td>"), std::string::npos) << page;
  EXPECT_NE(page.find("(UTC)"), std::string::npos);
  // 47045 s after midnight is 13:04:05; the seconds are cut off.
  EXPECT_EQ(FormatUtc(1765890245), "2025-12-16 13:04");

  // Pages link to their neighbours and to the other kind of table.
  const std::vector<TableRow> middle(100, TableRow{101, "Eva", 5, 0, 1});
  // Rows 101 to 200 of 250: the previous page has offset 0, which its link leaves out, the next
  // has offset 200, and the link to the other kind of table drops all=1 and the offset.
  const std::string paged = TablePage(TableQuery{151, 100, 100, true}, TableSlice{middle, 250});
  for (const char* link : {"href=\"index.php?page=hiscore&amp;gid=151&amp;all=1\">",
                           "href=\"index.php?page=hiscore&amp;gid=151&amp;offset=200&amp;all=1\">",
                           "href=\"index.php?page=hiscore&amp;gid=151\">", "101&ndash;200 / 250"})
    EXPECT_NE(paged.find(link), std::string::npos) << link;
  // The page starts at 200 and holds the 201st row, the last one, so there is nothing to link to.
  EXPECT_EQ(TablePage(TableQuery{151, 200, 100, true}, TableSlice{{middle[0]}, 201}).find("rel=\"next\""),
            std::string::npos)
      << "no page after the last";

  const std::string json = TableJson(first, TableSlice{rows, 2});
  EXPECT_NE(json.find("\"player\":\"\\u003cimg src=x onerror=alert(1)\\u003e\""), std::string::npos) << json;
  // Pins the head of the answer, including the order of its keys, from the first character on.
  EXPECT_EQ(json.rfind("{\"gid\":151,\"offset\":0,\"limit\":100,\"total\":2,\"all\":false,\"declared\":true,"
                       "\"scores\":[",
                       0),
            0u)
      << json;
  // The row was built without a verified flag, so it must be reported as false.
  EXPECT_NE(
      json.find("{\"rank\":2,\"player\":\"Jan Novak\",\"score\":372590,\"time\":\"1:02:05.90\",\"date\":"
                "\"1970-01-01\",\"utc\":\"1970-01-01T00:00Z\",\"id\":3,\"verified\":false}"),
      std::string::npos)
      << json;
  EXPECT_EQ(EscapeJson("a\"b\\c\n"), "a\\\"b\\\\c\\u000a");

  // Rank 7 lies on the first page, so the link has no offset. Its fragment e44 is the entry's id
  // in the form that TablePage gives its rows, which is what makes the browser jump to the new
  // entry.
  const std::string recorded = RecordedPage("Jan Novak", 372590, 7, 44);
  for (const char* text : {"Váš čas je zaznamenán: pořadí <strong id=\"rank\">7</strong>",
                           "Your time is recorded: rank 7", "href=\"index.php?page=hiscore&amp;gid=151\"",
                           "href=\"index.php?page=hiscore&amp;gid=151&amp;all=1#e44\""})
    EXPECT_NE(recorded.find(text), std::string::npos) << text;
  // Rank 117 is on the second page.
  EXPECT_NE(RecordedPage("Jan", 1, 117, 9).find("gid=151&amp;offset=100&amp;all=1#e9\""), std::string::npos);
  // The reasons are escaped by the page itself, so a caller passes plain text.
  EXPECT_NE(RefusalPage(403, "<cs>", "<en>").find("&lt;en&gt;"), std::string::npos);

  // The longest building time a level's design may declare (30 days) shows whole, not wrapped round.
  DesignRow slow;
  slow.Rank = 1;
  slow.Id = 5;
  slow.Player = "Slow";
  // In seconds, where scores are in hundredths: 2592000 s is 720 h.
  slow.BuildingTime = 30.0 * 24 * 3600;
  EXPECT_NE(LevelPage(LevelQuery{1, 0, 100, false}, LevelSlice{{slow}, 1}).find(">720:00:00.00<"),
            std::string::npos);

  // The cost table, escaped like the others, with its paging.
  const std::vector<CostRow> builders = {{1, "<b>Ann</b>", 1234.5, 55, 1765890245}, {2, "Bob", 1300, 40, 0}};
  // Offset 0 and limit 2 out of 3 players leave one more page, so the next link starts at 2.
  const std::string cost = CostPage(CostQuery{0, 2}, CostSlice{builders, 3});
  EXPECT_EQ(cost.find("<b>"), std::string::npos);
  for (const char* text :
       {"&lt;b&gt;Ann&lt;/b&gt;</td><td class=\"cost\">1234.50</td><td class=\"pieces\">55</td>",
        "2025-12-16 13:04", "href=\"/cost?offset=2\"", "1&ndash;2 / 3"})
    EXPECT_NE(cost.find(text), std::string::npos) << text;
  // Compared as a whole, so a change in key order, in the two decimals of a cost (1300 becomes
  // 1300.00) or in the closing newline fails here.
  EXPECT_EQ(
      CostJson(CostQuery{0, 2}, CostSlice{builders, 3}),
      "{\"offset\":0,\"limit\":2,\"total\":3,\"players\":[{\"rank\":1,\"player\":\"\\u003cb\\u003eAnn\\u003c/"
      "b\\u003e\",\"cost\":1234.50,\"pieces\":55,\"completed\":\"2025-12-16T13:04Z\"},{\"rank\":2,\"player\":"
      "\"Bob\",\"cost\":1300.00,\"pieces\":40,\"completed\":\"1970-01-01T00:00Z\"}]}\n");
}

TEST(ServerRules, SubmissionsPerAddressRefillOverAMinute) {
  // Three a minute is one token every 20 s, and an address not seen before starts with all three.
  SubmissionRateLimit limit(3);
  // The time is handed to Admit, so the test moves the clock by adding to this one reading and
  // never sleeps.
  const auto start = SubmissionRateLimit::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.Admit("10.0.0.1", start)) << i;
  EXPECT_FALSE(limit.Admit("10.0.0.1", start));
  EXPECT_TRUE(limit.Admit("10.0.0.2", start)) << "each address has its own allowance";
  // After 19 s only 0.95 of a token has grown back. The refusal must not throw that part away, or
  // the try at 21 s, with 1.05 tokens, would fail too.
  EXPECT_FALSE(limit.Admit("10.0.0.1", start + std::chrono::seconds(19)));
  EXPECT_TRUE(limit.Admit("10.0.0.1", start + std::chrono::seconds(21))) << "one token every 20 s";
  // An allowance of 0 means no limit. ASSERT stops at the first failure, where EXPECT could report
  // a thousand.
  SubmissionRateLimit none(0);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(none.Admit("10.0.0.1", start));
  // The designs' allowance: one player's eleven levels and one more in ten minutes, then one every 50 s.
  SubmissionRateLimit designs(12, std::chrono::minutes(10));
  // Twelve in 600 s is one every 50 s, which the tries at 49 s and 51 s bracket.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(designs.Admit("10.0.0.1", start)) << i;
  EXPECT_FALSE(designs.Admit("10.0.0.1", start + std::chrono::seconds(49)));
  EXPECT_TRUE(designs.Admit("10.0.0.1", start + std::chrono::seconds(51)));
}

// The database queue holds a bounded number of requests, and one whose deadline passed while it waited is
// answered without touching the database.
TEST(ServerRules, TheDatabaseQueueIsBoundedAndSkipsExpiredWork) {
  // Holds the single worker inside the first job until the test has filled the queue behind it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Atomic because the jobs run on the worker's thread, and declared outside the block so that
  // they outlive the queue whose jobs refer to them.
  std::atomic<int> ran{0}, expired{0};
  {
    // One worker and room for one waiting job. The counts are read after this block, so they rely
    // on the queue having finished both jobs when it is destroyed.
    DatabaseQueue queue(1, 1);
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // The flag tells a job whether its deadline had passed when the worker reached it; an expired
    // job is still called, so that its client gets an answer.
    ASSERT_TRUE(queue.Post(later, [&](bool late) {
      released.wait();
      (late ? expired : ran)++;
    }));
    // The worker may not have taken the first job yet: wait until the queue has room again.
    while (!queue.Post(soon, [&](bool late) { (late ? expired : ran)++; }))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker holds the first job and the second fills the only place. Had this third one been
    // taken after all, the 100 would show in the count below.
    EXPECT_FALSE(queue.Post(later, [&](bool) { ran += 100; })) << "full";
    // Longer than the second job's 50 ms, so it has expired before the first job is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
  }
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(expired, 1);
}

// Behind a balancer the client is the entry the balancer added, however many lines the client sent first;
// anything that is not an address is never taken (nor logged).
TEST(ServerRules, TheClientBehindABalancerIsTheEntryItAdded) {
  using Lines = std::vector<std::string>;
  const struct {
    Lines lines;
    // Counted from the end over all lines joined in order. With two entries in the first line, one
    // in the second and 2 hops, the client is the last entry of the first line.
    int hops;
    // Empty when there are fewer entries than hops or when the entry at that place is not a plain
    // address: a trailing comma leaves an empty last entry, and a zone suffix is refused. An
    // accepted address comes back trimmed and in lower case.
    std::optional<std::string> client;
  } table[] = {
      {{"203.0.113.9"}, 1, "203.0.113.9"},
      {{"1.2.3.4", "203.0.113.9"}, 1, "203.0.113.9"},  // a line of the client's own ahead
      {{"1.2.3.4, 5.6.7.8", "203.0.113.9"}, 2, "5.6.7.8"},
      {{" 2001:DB8::1 "}, 1, "2001:db8::1"},
      {{"1.2.3.4"}, 2, std::nullopt},
      {{"203.0.113.9 \"GET /forged 200"}, 1, std::nullopt},
      {{"1.2.3.4,"}, 1, std::nullopt},
      {{"fe80::1%eth0"}, 1, std::nullopt},
      {{}, 1, std::nullopt},
  };
  for (const auto& row : table)
    EXPECT_EQ(ForwardedClient(row.lines, row.hops), row.client)
        << (row.lines.empty() ? "" : row.lines.back());
  EXPECT_EQ(LimitKey("203.0.113.9"), "203.0.113.9");
  // An IPv6 address counts by its first 64 bits, four groups, since one host can pick freely among
  // the rest; otherwise each new address would bring a fresh allowance.
  EXPECT_EQ(LimitKey("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
  EXPECT_EQ(LimitKey("2001:db8:1:2:bbbb::7"), LimitKey("2001:db8:1:2:aaaa::1"));
  EXPECT_NE(LimitKey("2001:db8:1:3::1"), LimitKey("2001:db8:1:2::1"));
  // An IPv4 address in its IPv6-mapped form shares the allowance of the plain form.
  EXPECT_EQ(LimitKey("::ffff:10.1.2.3"), "10.1.2.3");
}

TEST(ServerRules, CommandLineAndSecretFile) {
  const ServerOptions defaults = ParseServerOptions({"--secret-file", "s"});
  EXPECT_EQ(defaults.Http.Host, "127.0.0.1");
  EXPECT_EQ(defaults.Http.Port, 8151);
  EXPECT_EQ(defaults.Database, "sqlite:scores.db");
  // The brackets keep the colons of an IPv6 host apart from the port and are dropped from Host.
  // Port 0 is valid and leaves the choice to the system.
  const ServerOptions given =
      ParseServerOptions({"--listen", "[::1]:0", "--db", "postgresql://h/db", "--secret-file", "s",
                          "--threads", "3", "--submissions-per-minute", "0", "--behind-proxy"});
  EXPECT_EQ(given.Http.Host, "::1");
  EXPECT_EQ(given.Http.Port, 0);
  EXPECT_EQ(given.Database, "postgresql://h/db");
  EXPECT_EQ(given.Http.Threads, 3);
  EXPECT_EQ(given.Service.SubmissionsPerMinute, 0);
  EXPECT_TRUE(given.Http.BehindProxy);
  const ServerOptions tuned = ParseServerOptions({"--secret-file", "s", "--db-timeout", "2", "--db-workers",
                                                  "3", "--db-queue", "10", "--proxy-hops", "2"});
  EXPECT_EQ(tuned.Service.DatabaseTimeout, std::chrono::seconds(2));
  EXPECT_EQ(tuned.Service.DatabaseWorkers, 3);
  EXPECT_EQ(tuned.Service.DatabaseQueue, 10u);
  // Giving a number of hops is enough to switch this on; --behind-proxy was not passed.
  EXPECT_TRUE(tuned.Http.BehindProxy);
  EXPECT_EQ(tuned.Http.ProxyHops, 2);
  EXPECT_EQ(ParseServerOptions({"--db", "sqlite:x.db", "--remove", "17"}).RemoveId, 17)
      << "removing an entry needs no secret";
  // In order: no secret file, an address without a host, a port above 65535, no threads, an option
  // without its value, and an unknown option.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{},
                                             {"--listen", "8151", "--secret-file", "s"},
                                             {"--listen", "h:99999", "--secret-file", "s"},
                                             {"--threads", "0", "--secret-file", "s"},
                                             {"--secret-file"},
                                             {"--port", "1", "--secret-file", "s"}})
    EXPECT_THROW(ParseServerOptions(bad), std::invalid_argument) << bad.size();

  ScratchFolder folder;
  folder.Write("bare", "3f9a07c2d1\n");
  // With Windows line ends, the carriage return must not become part of the secret.
  folder.Write("score.ini", "ScoreServer=http://127.0.0.1:8151/\r\nScoreSecret=3f9a07c2d1\r\n");
  EXPECT_EQ(ReadSecretFile((folder / "bare").string()), "3f9a07c2d1");
  EXPECT_EQ(ReadSecretFile((folder / "score.ini").string()), "3f9a07c2d1");
  // The key as the game reads it: whatever its case.
  folder.Write("lower.ini", "scoreserver=http://127.0.0.1:8151/\nscoresecret = 3f9a07c2d1\n");
  EXPECT_EQ(ReadSecretFile((folder / "lower.ini").string()), "3f9a07c2d1");
  // A host may choose a longer secret for a game built with it.
  const std::string longest(64, 'e');
  // 64 digits is the upper bound; the list below has 65 and, at the lower end, nine where ten are
  // accepted.
  folder.Write("long", "ScoreSecret=" + longest + "\n");
  EXPECT_EQ(ReadSecretFile((folder / "long").string()), longest);
  for (const std::string& content : std::vector<std::string>{
           "3F9A07C2D1", "3f9a07c2d", "ScoreSecret=xyzxyzxyzx", "", std::string(65, 'e')}) {
    folder.Write("bad", content);
    try {
      ReadSecretFile((folder / "bad").string());
      ADD_FAILURE() << content;
    } catch (const std::runtime_error& error) {
      // An empty string is found in any text, so the search below would fail for the empty file
      // whatever the message says.
      if (!content.empty()) {
        // The message must not quote the file, because a rejected line may be a real secret with a
        // typing error.
        EXPECT_EQ(std::string(error.what()).find(content), std::string::npos) << error.what();
      }
    }
  }
  EXPECT_THROW(ReadSecretFile((folder / "missing").string()), std::runtime_error);
}

}  // namespace
