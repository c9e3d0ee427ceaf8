/*
 * Turns the decoded values of a score address into a ScoreEntry, or into a refusal with a status
 * and a reason in two languages. CheckSubmission runs its tests in order and returns at the first
 * that fails, so the check value is computed only over values already known to be present and in
 * range. Nothing is stored here and no state is kept between calls.
 */
#include "submission.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/os/digest.h"
#include "score_check/score_check.h"

namespace {

// Empty text passes, so an empty player or e-mail is not refused for its characters. The cast
// keeps bytes above 127 from turning negative where char is signed.
bool AllAdmitted(const std::string& text) {
  for (const char c : text)
    if (!IsAdmittedChar(static_cast<unsigned char>(c))) return false;
  return true;
}

bool SameInConstantTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differences are gathered over the whole length instead of stopping at the first, so the time
  // taken does not tell how many leading characters matched.
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

SubmissionCheck Refuse(int status, std::string cs, std::string en) {
  SubmissionCheck check;
  check.Status = status;
  check.ReasonCs = std::move(cs);
  check.ReasonEn = std::move(en);
  return check;
}

}  // namespace

// Each number has just one accepted spelling: "0" passes, "07" does not. The limit is tested after
// every digit; with a max of 2147483647, "2147483648" stands at 214748364 after nine digits and is
// refused at the tenth.
std::optional<int64_t> CanonicalDecimal(const std::string& text, int64_t max) {
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

SubmissionCheck CheckSubmission(const std::map<std::string, std::string>& values, const std::string& secret) {
  // The at() calls below rely on this loop, as they throw on a missing key.
  for (const char* key : {"gid", "player", "score", "email", "rand", "check"})
    if (!values.count(key))
      return Refuse(400, std::string("v adrese chybí hodnota \"") + key + "\"",
                    std::string("the value \"") + key + "\" is missing");
  const std::string& player = values.at("player");
  const std::string& email = values.at("email");
  if (values.at("gid") != GameId)
    return Refuse(400, "tento server vede tabulku jen pro hru 151",
                  "this server keeps the table of game 151 only");
  if (player.size() > MaxPlayerLength)
    return Refuse(400, "jméno je delší než " + std::to_string(MaxPlayerLength) + " znaků",
                  "the name is longer than " + std::to_string(MaxPlayerLength) + " characters");
  if (email.size() > MaxEmailLength)
    return Refuse(400, "e-mailová adresa je delší než " + std::to_string(MaxEmailLength) + " znaků",
                  "the e-mail address is longer than " + std::to_string(MaxEmailLength) + " characters");
  if (!AllAdmitted(player) || !AllAdmitted(email))
    return Refuse(400, "jméno a e-mail smí obsahovat jen písmena A-Z a a-z, mezery a znaky - . @ _",
                  "names and e-mail addresses hold only the letters A-Z and a-z, blanks and - . @ _");
  const auto score = CanonicalDecimal(values.at("score"), std::numeric_limits<int32_t>::max());
  if (!score)
    return Refuse(400, "skóre není celé číslo setin od 0 do 2147483647",
                  "the score is not a whole number of hundredths from 0 to 2147483647");
  const auto rand = CanonicalDecimal(values.at("rand"), 999999);
  if (!rand)
    return Refuse(400, "náhodné číslo není celé číslo od 0 do 999999",
                  "the random number is not a whole number from 0 to 999999");
  // The rand goes in as text, the score as a number already bounded to fit int32_t.
  if (!SameInConstantTime(values.at("check"),
                          ScoreCheck(player, static_cast<int32_t>(*score), secret, values.at("rand"))))
    return Refuse(403, "kontrolní hodnota nesouhlasí: tuto adresu nevytvořila hra",
                  "the check value does not match: this address was not made by the game");
  SubmissionCheck check;
  check.Entry.Gid = std::atoi(GameId);
  check.Entry.Player = player;
  check.Entry.Score = static_cast<int32_t>(*score);
  check.Entry.Email = email;
  check.Entry.Rand = static_cast<int32_t>(*rand);
  return check;
}

// Hashes the key's bytes exactly as given, so keys differing in case or blanks give different
// hashes.
std::string PlayerKeyHash(const std::string& key) {
  return os::Sha256Hex(key.data(), key.size());
}
