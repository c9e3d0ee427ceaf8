#pragma once
// The request target split into its path and its query values, percent-decoded.
#include <map>
#include <optional>
#include <string>

struct RequestTarget {
  std::string Path;
  // Each key once; the value is decoded ("%20" and "+" are blanks).
  std::map<std::string, std::string> Values;
};

// Nothing when the target is not an absolute path, holds a broken percent escape, or names a key twice
// (two values for one key would leave it open which one the check covered).
std::optional<RequestTarget> ParseTarget(const std::string& target);

// The path alone: what the request log shows, so the query's check value never lands in a log.
std::string PathOf(const std::string& target);
