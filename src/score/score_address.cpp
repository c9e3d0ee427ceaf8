/*
 * Reads the score server's settings, turns the total building time into a score and puts together
 * the addresses the game opens or posts to. PlayersAddress copes with any number of slashes at the
 * end of the server's address; the other address functions append to it directly and so need it to
 * end with one.
 */
#include "score/score_address.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "score_check/score_check.h"
#include "text/key_value_lines.h"

namespace {

std::string RequiredValue(const std::string& settings, const std::string& key, const std::string& file) {
  std::string value = ScoreSettingValue(settings, key);
  // ScoreSettingValue returns an empty string for a missing key as well as for an empty value, so
  // one test covers both.
  if (value.empty())
    throw EInOutError("Score settings \"" + file + "\": the key " + key + " is missing or empty");
  return value;
}

}  // namespace

namespace score {

ScoreSettings ReadScoreSettings(const std::string& path) {
  const std::string file = os::GamePath(path);
  const std::string settings = text::ReadWholeFile(file, "Score settings");
  return ScoreSettings{RequiredValue(settings, "ScoreServer", file),
                       RequiredValue(settings, "ScoreSecret", file)};
}

int32_t ScoreFromTotalTime(long double totalSeconds) {
  // For example, 123.456 seconds become 12345.6 and then 12346, while 0.125 seconds become 12.5
  // and then 12, the even neighbour.
  const float hundredths = static_cast<float>(totalSeconds * 100);
  // NaN compares false with everything, so it would pass both clamps below and reach the cast,
  // where the result is undefined.
  if (std::isnan(hundredths)) return 0;
  // The default rounding mode rounds halves to the even neighbour.
  const float rounded = std::nearbyint(hundredths);
  // As a float this constant is 2147483648, the first value too large for int32_t, hence >= and
  // not >.
  if (rounded >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (rounded <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

std::string RandomRand() {
  std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return std::to_string(std::uniform_int_distribution<int>(0, 999999)(generator));
}

std::string ScoreAddress(const std::string& server, const std::string& player, int32_t score,
                         const std::string& email, const std::string& rand, const std::string& check,
                         const std::string& playerKey) {
  std::string address = server + "savescore.php?gid=" + GameId + "&player=" + player +
                        "&score=" + std::to_string(score) + "&email=" + email + "&rand=" + rand +
                        "&check=" + check;
  // A text that is not a well-formed key is left out, and the address goes without one.
  if (IsPlayerKey(playerKey)) address += "&key=" + playerKey;
  return address;
}

std::string PlayersAddress(const std::string& server) {
  std::string base = server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/api/players";
}

std::string CostTableAddress(const std::string& server) {
  return server + "cost";
}

std::string HighScoreTableAddress(const std::string& server) {
  return server + "index.php?page=hiscore&gid=" + GameId;
}

}  // namespace score
