#pragma once
// The player key: a random name the game makes for its player at the first start and keeps in the player's
// folder (player.key, readable by its owner only). It goes with every design and total, so that the score
// server can give a name to the player who used it first. Moving to another computer: copy the file along.
#include <string>

namespace score {

inline constexpr const char* PlayerKeyFile = "player.key";

// Makes the key when there is none. A damaged file is kept beside it as player.key.damaged and a new key
// made; the returned text then tells the player so (empty when all is well). EInOutError when no key can be
// written.
std::string EnsurePlayerKey(const std::string& file);
// The kept key; empty when there is none or it cannot be read (designs and totals then go without one).
std::string ReadPlayerKey(const std::string& file);

}  // namespace score
