#include "score/score_address.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/os/errors.h"
#include "score/player_key.h"
#include "score_check/score_check.h"
#include "support/scratch_folder.h"

namespace {

TEST(ScoreAddress, Md5MatchesTheRfc1321Vectors) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
}

// Expected digests computed independently (Python hashlib) over "151" + player + score + secret + rand.
TEST(ScoreAddress, CheckValueCoversGamePlayerScoreSecretAndRand) {
  EXPECT_EQ(ScoreCheck("Jiri", 12, "3f9a07c2d1", "4711"), "52d5b430bf43e105d2ec7bd16f9b00a2");
  EXPECT_EQ(ScoreCheck("", 0, "3f9a07c2d1", "0"), "e363846142b07e8024b8d90763fe9514");
  EXPECT_EQ(ScoreCheck("Karel Novak", 3800, "0123456789", "a999999"), "dc7079a60a682b3b0fda4be58d611e69");
}

TEST(ScoreAddress, AddressCarriesTheValuesInOrderUnencoded) {
  const std::string check = ScoreCheck("Karel Novak", 38, "3f9a07c2d1", "123");
  EXPECT_EQ(score::ScoreAddress("http://scores.example/", "Karel Novak", 38, "k.novak@mail.cz", "123", check),
            "http://scores.example/savescore.php?gid=151&player=Karel Novak&score=38&email=k.novak@mail.cz"
            "&rand=123&check=" +
                check);
  EXPECT_EQ(score::ScoreAddress("http://s/", "", 0, "", "0", "c"),
            "http://s/savescore.php?gid=151&player=&score=0&email=&rand=0&check=c");
  EXPECT_EQ(score::HighScoreTableAddress("http://s/"), "http://s/index.php?page=hiscore&gid=151");
  // The player key goes after the check value, outside it; anything that is not a key does not go at all.
  const std::string key(32, 'c');
  EXPECT_EQ(score::ScoreAddress("http://s/", "A", 1, "", "0", "c", key),
            "http://s/savescore.php?gid=151&player=A&score=1&email=&rand=0&check=c&key=" + key);
  EXPECT_EQ(score::ScoreAddress("http://s/", "A", 1, "", "0", "c", "\" & calc"),
            "http://s/savescore.php?gid=151&player=A&score=1&email=&rand=0&check=c");
  EXPECT_EQ(score::PlayersAddress("http://s/"), "http://s/api/players");
  EXPECT_EQ(score::CostTableAddress("http://s/"), "http://s/cost");
}

// The player key: made once, the owner's only, kept as it is; a damaged one is kept aside, never lost.
TEST(PlayerKey, MadeOnceKeptPrivateAndADamagedOneKeptAside) {
  ScratchFolder folder;
  const std::string file = (folder / "player.key").string();
  EXPECT_EQ(score::EnsurePlayerKey(file), "");
  const std::string key = score::ReadPlayerKey(file);
  EXPECT_TRUE(IsPlayerKey(key)) << key;
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(score::EnsurePlayerKey(file), "");
  EXPECT_EQ(score::ReadPlayerKey(file), key) << "kept, not made again";
  ScratchFolder other;
  score::EnsurePlayerKey((other / "player.key").string());
  EXPECT_NE(score::ReadPlayerKey((other / "player.key").string()), key) << "every game its own";

  folder.Write("player.key", "not a key at all\n");
  const std::string note = score::EnsurePlayerKey(file);
  EXPECT_NE(note.find("player.key.damaged"), std::string::npos) << note;
  EXPECT_EQ(folder.Read("player.key.damaged"), "not a key at all\n");
  EXPECT_TRUE(IsPlayerKey(score::ReadPlayerKey(file)));
  EXPECT_EQ(score::ReadPlayerKey((folder / "missing.key").string()), "");
}

TEST(ScoreAddress, ScoreIsHundredthsRoundedHalfToEven) {
  const struct {
    long double seconds;
    int32_t score;
  } table[] = {{0.125L, 12}, {0.375L, 38}, {0, 0}, {3725.9L, 372590}, {1.006L, 101}};
  for (const auto& row : table)
    EXPECT_EQ(score::ScoreFromTotalTime(row.seconds), row.score) << (double)row.seconds;
  // A damaged level file must not make the conversion undefined.
  EXPECT_EQ(score::ScoreFromTotalTime(std::numeric_limits<long double>::quiet_NaN()), 0);
  EXPECT_EQ(score::ScoreFromTotalTime(1e30L), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(score::ScoreFromTotalTime(-1e30L), std::numeric_limits<int32_t>::min());
}

TEST(ScoreAddress, RandIsADecimalNumberUpTo999999) {
  for (int i = 0; i < 50; ++i) {
    const std::string rand = score::RandomRand();
    ASSERT_FALSE(rand.empty());
    EXPECT_EQ(rand.find_first_not_of("0123456789"), std::string::npos) << rand;
    EXPECT_LE(std::stol(rand), 999999);
    EXPECT_TRUE(rand == "0" || rand[0] != '0') << rand;
  }
}

TEST(ScoreSettingsFile, ReadsServerAndSecret) {
  ScratchFolder folder(ScratchFolder::Enter);
  folder.Write("score.ini",
               "# score server\r\nScoreServer=http://scores.example/\r\nScoreSecret=3f9a07c2d1\r\n");
  const ScoreSettings settings = score::ReadScoreSettings("score.ini");
  EXPECT_EQ(settings.Server, "http://scores.example/");
  EXPECT_EQ(settings.Secret, "3f9a07c2d1");
}

TEST(ScoreSettingsFile, MissingFileOrKeyIsAnErrorThatNeverShowsTheSecret) {
  ScratchFolder folder(ScratchFolder::Enter);
  EXPECT_THROW(score::ReadScoreSettings("score.ini"), EInOutError);
  for (const std::string content : {"ScoreSecret=feedc0ffee\n", "ScoreServer=http://s/\nScoreSecret=\n",
                                    "ScoreServer=\nScoreSecret=feedc0ffee\n"}) {
    folder.Write("score.ini", content);
    try {
      score::ReadScoreSettings("score.ini");
      ADD_FAILURE() << content;
    } catch (const EInOutError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("score.ini"), std::string::npos) << message;
      EXPECT_EQ(message.find("feedc0ffee"), std::string::npos) << message;
    }
  }
}

// The one reading of score.ini the game and the score server share.
TEST(ScoreSettingsFile, KeysMatchWithoutRegardToCaseAndTheFirstLineCounts) {
  const struct {
    const char* text;
    const char* secret;
  } cases[] = {
      {"ScoreSecret=3f9a07c2d1\r\n", "3f9a07c2d1"},
      {"scoresecret=3f9a07c2d1", "3f9a07c2d1"},           // no line end, other case
      {"  SCORESECRET = 3f9a07c2d1 \t\n", "3f9a07c2d1"},  // blanks around key and value
      {"ScoreSecret=aa\rScoreSecret=bb\r", "aa"},         // CR alone ends a line; the first line counts
      {"ScoreSecretary=aa\nScoreSecret=bb\n", "bb"},      // a longer key is another key
      {"# ScoreSecret\n\nScoreServer=http://s/\n", ""},   // absent
  };
  for (const auto& c : cases) EXPECT_EQ(ScoreSettingValue(c.text, "ScoreSecret"), c.secret) << c.text;
}

}  // namespace
