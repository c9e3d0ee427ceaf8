#include "pages.h"

#include <cstdio>
#include <ctime>

namespace {

// The pages hold no script; the policy header says so too, so even a value that slipped through escaping
// could not run.
const char* const Head = R"(<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

const char* const Style = R"(</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 44em; padding: 0 1em; color: #222; }
h1 { font-size: 1.5em; }
.en { color: #555; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.25em 0.6em; border-bottom: 1px solid #ccc; text-align: left; }
td.rank, td.time, th.rank, th.time { text-align: right; font-variant-numeric: tabular-nums; }
</style>
</head>
<body>
)";

const char* const Tail = "</body>\n</html>\n";

std::string Page(const std::string& title, const std::string& body) {
  return std::string(Head) + EscapeHtml(title) + Style + body + Tail;
}

std::string TableLink() {
  return std::string("<p><a href=\"") + EscapeHtml(TablePath) +
         "\">Tabulka nejlepších časů</a> / <a href=\"" + EscapeHtml(TablePath) +
         "\" lang=\"en\">High-score table</a></p>\n";
}

const char* StatusCs(int status) {
  switch (status) {
    case 400:
      return "Neplatná adresa";
    case 403:
      return "Výsledek nebyl přijat";
    case 404:
      return "Stránka neexistuje";
    case 405:
      return "Nepodporovaný požadavek";
    case 429:
      return "Příliš mnoho pokusů";
    default:
      return "Chyba serveru";
  }
}

const char* StatusEn(int status) {
  switch (status) {
    case 400:
      return "Invalid address";
    case 403:
      return "Score not accepted";
    case 404:
      return "No such page";
    case 405:
      return "Method not supported";
    case 429:
      return "Too many submissions";
    default:
      return "Server error";
  }
}

}  // namespace

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string EscapeJson(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      // Angle brackets escaped too, so the JSON can be embedded in a page as it is.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string FormatScoreTime(int32_t hundredths) {
  const int64_t total = hundredths < 0 ? 0 : hundredths;
  char text[40];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", static_cast<long long>(total / 360000),
                static_cast<long long>(total / 6000 % 60), static_cast<long long>(total / 100 % 60),
                static_cast<long long>(total % 100));
  return text;
}

std::string FormatDate(int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  if (!gmtime_r(&time, &parts)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

std::string RecordedPage(const std::string& player, int32_t score, int64_t rank) {
  const std::string time = FormatScoreTime(score), place = std::to_string(rank);
  std::string body = "<h1>Drumtopple</h1>\n";
  body += "<p id=\"recorded\">Váš čas je zaznamenán: pořadí <strong id=\"rank\">" + place + "</strong></p>\n";
  body += "<p class=\"en\" lang=\"en\">Your time is recorded: rank " + place + "</p>\n";
  body += "<p>" + EscapeHtml(player) + " &ndash; " + EscapeHtml(time) + "</p>\n";
  body += TableLink();
  return Page("Drumtopple: pořadí " + place + " / rank " + place, body);
}

std::string RefusalPage(int status, const std::string& reasonCs, const std::string& reasonEn) {
  std::string body = "<h1>" + EscapeHtml(StatusCs(status)) + " / <span lang=\"en\">" +
                     EscapeHtml(StatusEn(status)) + "</span></h1>\n";
  body += "<p id=\"reason\">" + EscapeHtml(reasonCs) + "</p>\n";
  body += "<p class=\"en\" lang=\"en\">" + EscapeHtml(reasonEn) + "</p>\n";
  body += TableLink();
  return Page(std::string("Drumtopple: ") + StatusEn(status), body);
}

std::string TablePage(const std::vector<TableRow>& rows) {
  std::string body =
      "<h1>Drumtopple: nejlepší časy / <span lang=\"en\">best times</span></h1>\n"
      "<p>Čas stavění všech jedenácti úrovní. <span class=\"en\" lang=\"en\">Building time over all eleven "
      "levels.</span></p>\n";
  if (rows.empty()) {
    body += "<p id=\"empty\">Zatím žádné výsledky. <span class=\"en\" lang=\"en\">No times yet.</span></p>\n";
    return Page("Drumtopple: nejlepší časy / best times", body);
  }
  body +=
      "<table id=\"scores\">\n<thead><tr><th class=\"rank\">Pořadí / Rank</th><th>Hráč / Player</th>"
      "<th class=\"time\">Čas / Time</th><th>Datum / Date</th></tr></thead>\n<tbody>\n";
  body.reserve(body.size() + rows.size() * 160);
  for (const TableRow& row : rows) {
    body += "<tr><td class=\"rank\">";
    body += std::to_string(row.Rank);
    body += "</td><td class=\"player\">";
    body += EscapeHtml(row.Player);
    body += "</td><td class=\"time\">";
    body += FormatScoreTime(row.Score);
    body += "</td><td class=\"date\">";
    body += FormatDate(row.Submitted);
    body += "</td></tr>\n";
  }
  body += "</tbody>\n</table>\n";
  return Page("Drumtopple: nejlepší časy / best times", body);
}

std::string TableJson(int32_t gid, const std::vector<TableRow>& rows) {
  std::string json = "{\"gid\":" + std::to_string(gid) + ",\"scores\":[";
  json.reserve(json.size() + rows.size() * 110);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TableRow& row = rows[i];
    if (i) json += ",";
    json += "{\"rank\":" + std::to_string(row.Rank) + ",\"player\":\"" + EscapeJson(row.Player) +
            "\",\"score\":" + std::to_string(row.Score) + ",\"time\":\"" + FormatScoreTime(row.Score) +
            "\",\"date\":\"" + FormatDate(row.Submitted) + "\"}";
  }
  json += "]}\n";
  return json;
}
