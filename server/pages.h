#pragma once
// The pages the score server answers with, in Czech and English, and the table as JSON. Every value is
// escaped where it is written; e-mail addresses are never part of a page.
#include <cstdint>
#include <string>
#include <vector>

#include "score_store.h"

std::string EscapeHtml(const std::string& text);
std::string EscapeJson(const std::string& text);
// A score in hundredths of a second as h:mm:ss.cc (hours without a limit).
std::string FormatScoreTime(int64_t hundredths);
// The day of a Unix time, UTC, as YYYY-MM-DD.
std::string FormatDate(int64_t unixSeconds);
// The day and minute of a Unix time, UTC, as YYYY-MM-DD HH:MM.
std::string FormatUtc(int64_t unixSeconds);

// The answer to a recorded (or replayed) score address, with a link to the page of the table that holds the
// entry (`rank` among all entries).
std::string RecordedPage(const std::string& player, int32_t score, int64_t rank, int64_t id);
// A refusal: the status line's meaning and why, in both languages.
std::string RefusalPage(int status, const std::string& reasonCs, const std::string& reasonEn);
// A page of the table: rank, player, time and UTC date and time of the rows, best first, with links to the
// pages before and after and to the other kind of table (every entry, or each player's best).
std::string TablePage(const TableQuery& query, const TableSlice& slice);
// The same as JSON: gid, offset, limit, total, all and the rows.
std::string TableJson(const TableQuery& query, const TableSlice& slice);
// A level's table of verified designs (cheapest first), each row linking its design's text.
std::string LevelPage(const LevelQuery& query, const LevelSlice& slice);
// The same as JSON: level, offset, limit, total, all and the designs.
std::string LevelJson(const LevelQuery& query, const LevelSlice& slice);
// The cost table (the front page): players with a verified design of every level, cheapest first.
std::string CostPage(const CostQuery& query, const CostSlice& slice);
// The same as JSON: offset, limit, total and the players.
std::string CostJson(const CostQuery& query, const CostSlice& slice);
// The answer to a sent design: verified with its figures and rank, or refused with the reason.
std::string DesignAnswerJson(const DesignStatus& status);
std::string LevelPathAt(int32_t level, int64_t offset, bool allEntries);
// A 16 x 16 icon: a barrel.
const std::string& FaviconIco();

// The table page's address relative to the server's root, for links.
inline constexpr const char* TablePath = "index.php?page=hiscore&gid=151";
// A page of the table (offset 0 of each player's best is TablePath itself).
std::string TablePathAt(int64_t offset, bool allEntries);
