#pragma once
// The checks a score address must pass before anything is stored.
#include <map>
#include <optional>
#include <string>

#include "score_check/score_check.h"
#include "score_store.h"

struct SubmissionCheck {
  int Status = 200;  // 200, 400 (malformed or out of range) or 403 (check value does not match)
  // Why it was refused, in Czech and English, for the refusal page; never holds the check value or the
  // secret.
  std::string ReasonCs, ReasonEn;
  ScoreEntry Entry;  // valid when Status is 200 (Submitted is left for the caller)
};

// `values`: the decoded query of savescore.php. The check value must be exactly the one the game computes
// over the values as they arrived; it is compared in constant time.
SubmissionCheck CheckSubmission(const std::map<std::string, std::string>& values, const std::string& secret);

// A whole decimal number without sign or leading zeros, at most `max`; nothing otherwise.
std::optional<int64_t> CanonicalDecimal(const std::string& text, int64_t max);
