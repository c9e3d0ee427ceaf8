#pragma once
// What the game and the score server must agree on byte for byte: the game's identifier, the characters a
// nickname or e-mail address may hold, and the check value that tells the server an address was made by the
// game. Linked by both, so the two can never drift apart.
#include <cstddef>
#include <cstdint>
#include <string>

// The game's identifier on the score server.
inline constexpr const char* GameId = "151";

// The longest nickname and e-mail address the table takes; the game's edits take no more.
inline constexpr size_t MaxPlayerLength = 40;
inline constexpr size_t MaxEmailLength = 100;

// True for the characters a nickname or e-mail address may hold as they are: blank, "-", ".", "@", "_" and
// the letters A-Z and a-z.
bool IsAdmittedChar(unsigned char c);

// A player key: the game's own random name for its player, 32 lower-case hexadecimal digits, made once and
// kept in the player's folder. It goes with every design and total; the score server keeps only its hash and
// gives a name to the first key that uses it.
inline constexpr size_t PlayerKeyLength = 32;
bool IsPlayerKey(const std::string& text);

// MD5 (RFC 1321) of the bytes, as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);

// MD5 of "151" + player + score + secret + rand. The e-mail address is not part of it.
std::string ScoreCheck(const std::string& player, int32_t score, const std::string& secret,
                       const std::string& rand);

// The value of `key` in the text of a score.ini: KEY=value lines ended by CR, LF or both. Keys match without
// regard to case and the first line with the key counts; blanks around the value are dropped. Empty when no
// line holds the key. The game (ScoreServer, ScoreSecret) and the score server (ScoreSecret) read it so.
std::string ScoreSettingValue(const std::string& fileText, const std::string& key);
