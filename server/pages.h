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
std::string FormatScoreTime(int32_t hundredths);
// The day of a Unix time, UTC, as YYYY-MM-DD.
std::string FormatDate(int64_t unixSeconds);

// The answer to a recorded (or replayed) score address.
std::string RecordedPage(const std::string& player, int32_t score, int64_t rank);
// A refusal: the status line's meaning and why, in both languages.
std::string RefusalPage(int status, const std::string& reasonCs, const std::string& reasonEn);
// The table page: rank, player, time and date of the rows given, best first.
std::string TablePage(const std::vector<TableRow>& rows);
std::string TableJson(int32_t gid, const std::vector<TableRow>& rows);

// The table page's address relative to the server's root, for links.
inline constexpr const char* TablePath = "index.php?page=hiscore&gid=151";
