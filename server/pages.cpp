/*
 * Turns the query and slice structures of the score store into finished HTML and JSON strings,
 * doing no database or network work of its own. An HTML builder collects its body piece by piece
 * and hands it to Page, which puts the shared head, style and tail around it; a JSON builder
 * appends the rows to one object. Rows are printed in the order they arrive, with the ranks they
 * carry, so sorting, filtering and cutting to a page must be done before. What is worked out here
 * is the shown range, the links to neighbouring pages and the formatting of times, dates and
 * costs. The path helpers build the addresses of the tables, and the icon is the one value kept
 * between calls.
 */
#include "pages.h"

#include <cmath>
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

// Opens by closing the title element that Head leaves open, so the title text has to stand exactly
// between the two.
const char* const Style = R"(</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 44em; padding: 0 1em; color: #222; }
h1 { font-size: 1.5em; }
.en { color: #555; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.25em 0.6em; border-bottom: 1px solid #ccc; text-align: left; }
td.rank, td.time, th.rank, th.time { text-align: right; font-variant-numeric: tabular-nums; }
tr:target { background: #ffe9a8; }
nav { margin: 0.8em 0; }
</style>
</head>
<body>
)";

const char* const Tail = "</body>\n</html>\n";

// The title is escaped here and the body is not. Callers pass a plain title, since one escaped
// beforehand would show its entities as text, and a body whose variable parts are already escaped.
std::string Page(const std::string& title, const std::string& body) {
  return std::string(Head) + EscapeHtml(title) + Style + body + Tail;
}

// Links to the per-level tables.
std::string LevelLinks() {
  std::string links = "<nav id=\"levels\">Úrovně / <span lang=\"en\">Levels</span>:";
  // The number of levels needed for a verified total doubles as the highest level number, so
  // levels are taken to run from 1 without gaps.
  for (int level = 1; level <= VerifiedLevelsNeeded; ++level)
    links += " <a href=\"/levels/" + std::to_string(level) + "\">" + std::to_string(level) + "</a>";
  return links + "</nav>\n";
}

// The address in TablePath joins its parameters with an ampersand, which has to become an entity
// inside an href attribute.
std::string TableLink() {
  return std::string(
             "<p><a href=\"/\">Tabulka nejlevnějších staveb</a> / <a href=\"/\" lang=\"en\">Cost "
             "table</a> &middot; <a href=\"") +
         EscapeHtml(TablePath) + "\">Tabulka nejlepších časů</a> / <a href=\"" + EscapeHtml(TablePath) +
         "\" lang=\"en\">High-score table</a></p>\n";
}

// Has to list the same codes as StatusEn, because RefusalPage prints the two side by side. A
// status without a case of its own, such as 500, falls to the general server error.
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
    case 409:
      return "Jméno patří jinému hráči";
    case 429:
      return "Příliš mnoho pokusů";
    case 503:
      return "Služba je dočasně nedostupná";
    default:
      return "Chyba serveru";
  }
}

// The English half of the pair. A code added here without its Czech twin would give a heading
// whose halves disagree.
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
    case 409:
      return "Name taken";
    case 429:
      return "Too many submissions";
    case 503:
      return "Service unavailable";
    default:
      return "Server error";
  }
}

}  // namespace

// Works in a single pass over the bytes, so the ampersand of an entity it has just written is not
// escaped again: a<b becomes a&lt;b. The five characters are ASCII, and the bytes of a multi-byte
// UTF-8 letter are 0x80 or higher, so Czech names pass through whole. Both kinds of quote are
// replaced, which lets the result stand in an attribute value as well as in text. Calling it twice
// on the same text would escape twice.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  // A lower bound that suffices when nothing needs escaping; the string grows by itself otherwise.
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

// Returns the inside of a JSON string; the caller writes the quotes around it. UTF-8 letters are
// copied unchanged.
std::string EscapeJson(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
    // control characters below, breaking the letter. The unsigned copy compares as 195.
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

// An hour is 360000 hundredths, a minute 6000 and a second 100; the remainders by 60 drop what the
// larger unit already shows. For 366105 the parts are 1, 61 % 60 = 1, 3661 % 60 = 1 and 5, which
// gives 1:01:01.05.
std::string FormatScoreTime(int64_t hundredths) {
  // A negative count is shown as zero, because division and remainder would keep the minus sign in
  // several of the parts.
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
  // The conversion fails when the year does not fit the field for it; the caller then gets an
  // empty string and the page an empty cell.
  if (!gmtime_r(&time, &parts)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// For a four-digit year the result is 16 characters long. TableJson and CostJson test for that
// length and cut the text by position, so a change of the format here must be carried over to
// them.
std::string FormatUtc(int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  if (!gmtime_r(&time, &parts)) return "";
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

// TablePath already holds a query string, so further parameters are joined with an ampersand:
// offset 100 with all entries adds &offset=100&all=1. Defaults are left out, which gives the first
// page one address. The result is a raw address and needs EscapeHtml before it goes into a page.
std::string TablePathAt(int64_t offset, bool allEntries) {
  std::string path = TablePath;
  if (offset > 0) path += "&offset=" + std::to_string(offset);
  if (allEntries) path += "&all=1";
  return path;
}

std::string RecordedPage(const std::string& player, int32_t score, int64_t rank, int64_t id) {
  // The score is a count of hundredths, the unit FormatScoreTime expects.
  const std::string time = FormatScoreTime(score), place = std::to_string(rank);
  std::string body = "<h1>Drumtopple</h1>\n";
  body += "<p id=\"recorded\">Váš čas je zaznamenán: pořadí <strong id=\"rank\">" + place + "</strong></p>\n";
  body += "<p class=\"en\" lang=\"en\">Your time is recorded: rank " + place + "</p>\n";
  body += "<p>" + EscapeHtml(player) + " &ndash; " + EscapeHtml(time) + "</p>\n";
  // Rounds the rank down to the start of its page, counting 100 rows to a page: ranks 1 to 100
  // give offset 0, rank 101 gives 100, and rank 250 gives 249 / 100 * 100 = 200. The rank is a
  // place among all entries, so the link has to ask for that listing and not for the best of each
  // player. The fragment matches the row id that TablePage writes, and the tr:target style then
  // highlights the row.
  const std::string row = TablePathAt((rank - 1) / 100 * 100, true) + "#e" + std::to_string(id);
  body += "<p><a id=\"yourrow\" href=\"" + EscapeHtml(row) +
          "\">Váš řádek v tabulce</a> / <span lang=\"en\">your row in the table</span></p>\n";
  body += TableLink();
  return Page("Drumtopple: pořadí " + place + " / rank " + place, body);
}

// Takes the reasons as plain text and escapes them itself, so a caller must not pass markup or
// text that is already escaped.
std::string RefusalPage(int status, const std::string& reasonCs, const std::string& reasonEn) {
  std::string body = "<h1>" + EscapeHtml(StatusCs(status)) + " / <span lang=\"en\">" +
                     EscapeHtml(StatusEn(status)) + "</span></h1>\n";
  body += "<p id=\"reason\">" + EscapeHtml(reasonCs) + "</p>\n";
  body += "<p class=\"en\" lang=\"en\">" + EscapeHtml(reasonEn) + "</p>\n";
  body += TableLink();
  return Page(std::string("Drumtopple: ") + StatusEn(status), body);
}

// Expects the rows with verified totals first, as the store's queries order them; the dividing
// line between the two groups depends on it. An empty slice ends the page early, before the table
// and the range are written.
std::string TablePage(const TableQuery& query, const TableSlice& slice) {
  const auto& rows = slice.Rows;
  std::string body =
      "<h1>Drumtopple: nejlepší časy / <span lang=\"en\">best times</span></h1>\n"
      "<p id=\"declared\">Čas stavění všech jedenácti úrovní, jak ho uvádí hra: server ho ověřit nemůže. "
      "Ověřený "
      "je součet hráče (podle jeho klíče), který má ověřené návrhy všech jedenácti úrovní a není kratší než "
      "jejich uvedené časy. <span class=\"en\" lang=\"en\">Building time over all eleven levels as declared "
      "by "
      "the game: the server cannot check it. A total is verified when its player (by their key) has verified "
      "designs of all eleven levels and the total is not below their declared times.</span> <a href=\"/\">"
      "Tabulka nejlevnějších staveb, kterou server spočítal sám</a> / <a href=\"/\" lang=\"en\">the cost "
      "table "
      "the server computes itself</a></p>\n";
  body += "<nav id=\"kind\">";
  // The listing being shown is bold text and the other one a link. The link starts at offset 0,
  // because a position in one listing says nothing about the other.
  body += query.AllEntries
              ? "<a href=\"" + EscapeHtml(TablePathAt(0, false)) +
                    "\">Nejlepší čas každého hráče / <span lang=\"en\">each player's best</span></a>"
              : std::string(
                    "<strong>Nejlepší čas každého hráče / <span lang=\"en\">each player's "
                    "best</span></strong>");
  body += " | ";
  body += query.AllEntries
              ? std::string("<strong>Všechny výsledky / <span lang=\"en\">all entries</span></strong>")
              : "<a href=\"" + EscapeHtml(TablePathAt(0, true)) +
                    "\">Všechny výsledky / <span lang=\"en\">all entries</span></a>";
  body += "</nav>\n";
  // No rows can mean two things: the table has no entries, or the offset lies past the last one.
  // The total tells them apart, and the second case offers a link back to the first page of the
  // same listing.
  if (rows.empty()) {
    body += slice.Total == 0 ? "<p id=\"empty\">Zatím žádné výsledky. <span class=\"en\" lang=\"en\">No "
                               "times yet.</span></p>\n"
                             : "<p id=\"empty\">Tady už žádné výsledky nejsou. <span class=\"en\" "
                               "lang=\"en\">No times on this "
                               "page.</span> <a href=\"" +
                                   EscapeHtml(TablePathAt(0, query.AllEntries)) + "\">1&ndash;</a></p>\n";
    // Leaving here keeps the range below from being worked out for no rows, where it would read 1
    // to 0 at offset 0.
    return Page("Drumtopple: nejlepší časy / best times", body);
  }
  body +=
      "<table id=\"scores\">\n<thead><tr><th class=\"rank\">Pořadí / Rank</th><th>Hráč / Player</th>"
      "<th class=\"time\">Čas / Time</th><th>Datum a čas (UTC) / Date and time (UTC)</th>"
      "<th class=\"verified\">Ověřeno / Verified</th></tr></thead>\n"
      "<tbody>\n";
  // About 220 bytes a row is an estimate that saves repeated growing; a longer row still fits, as
  // the string extends itself.
  body.reserve(body.size() + rows.size() * 220);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The dividing row belongs before the first unverified row of the page. With i at 0 the test
    // stops before it reads the row in front, so a page that starts among the unverified totals
    // gets the heading too.
    const TableRow& row = rows[i];
    // Verified totals come first; the others follow under a line of their own, never above one.
    if (!row.Verified && (i == 0 || rows[i - 1].Verified))
      body +=
          "<tr class=\"apart\"><th colspan=\"5\">Neověřené součty (hráč nemá ověřené návrhy všech "
          "jedenácti úrovní, nebo je součet kratší než jejich časy) / <span lang=\"en\">Unverified totals "
          "(the "
          "player has no verified design of every level, or the total is below their "
          "times)</span></th></tr>\n";
    // The letter e and the entry's id form the anchor that the link in RecordedPage points to; the
    // two have to change together.
    body += row.Verified ? "<tr class=\"verified\" id=\"e" : "<tr id=\"e";
    body += std::to_string(row.Id);
    body += "\"><td class=\"rank\">";
    body += std::to_string(row.Rank);
    body += "</td><td class=\"player\">";
    // The name is free text chosen by the player, unlike the numbers and formatted times around
    // it, so it is the cell that needs escaping.
    body += EscapeHtml(row.Player);
    body += "</td><td class=\"time\">";
    body += FormatScoreTime(row.Score);
    body += "</td><td class=\"date\">";
    body += FormatUtc(row.Submitted);
    body += row.Verified ? "</td><td class=\"verified\">&#10003;</td></tr>\n"
                         : "</td><td class=\"verified\"></td></tr>\n";
  }
  body += "</tbody>\n</table>\n";
  body += LevelLinks();
  // The offset counts from 0 and the shown places from 1: offset 100 with 100 rows reads 101 to
  // 200. The last place is at the same time the offset of the next page, and the link below uses
  // it so.
  const int64_t first = query.Offset + 1, last = query.Offset + static_cast<int64_t>(rows.size());
  body += "<nav id=\"pages\">";
  // A step back that would go below the start is cut to 0: offset 30 with a limit of 100 leads to
  // 0, not to -70.
  if (query.Offset > 0)
    body += "<a rel=\"prev\" href=\"" +
            EscapeHtml(
                TablePathAt(query.Offset > query.Limit ? query.Offset - query.Limit : 0, query.AllEntries)) +
            "\">&laquo; předchozí / <span lang=\"en\">previous</span></a> ";
  body += std::to_string(first) + "&ndash;" + std::to_string(last) + " / " + std::to_string(slice.Total);
  // A last place equal to the total means that this is the final page, so no link follows.
  if (last < slice.Total)
    body += " <a rel=\"next\" href=\"" + EscapeHtml(TablePathAt(last, query.AllEntries)) +
            "\">další / <span lang=\"en\">next</span> &raquo;</a>";
  body += "</nav>\n";
  return Page("Drumtopple: nejlepší časy / best times", body);
}

// Each time appears twice, as the raw count of hundredths for programs and as text for display.
// The constant declared flag says that the times are the game's own statement, as the HTML page
// explains in words.
std::string TableJson(const TableQuery& query, const TableSlice& slice) {
  std::string json = "{\"gid\":" + std::to_string(query.Gid) + ",\"offset\":" + std::to_string(query.Offset) +
                     ",\"limit\":" + std::to_string(query.Limit) +
                     ",\"total\":" + std::to_string(slice.Total) +
                     ",\"all\":" + (query.AllEntries ? "true" : "false") + ",\"declared\":true,\"scores\":[";
  json.reserve(json.size() + slice.Rows.size() * 140);
  for (size_t i = 0; i < slice.Rows.size(); ++i) {
    const TableRow& row = slice.Rows[i];
    // The comma goes before each row but the first, since JSON allows none after the last.
    if (i) json += ",";
    std::string utc = FormatUtc(row.Submitted);
    // Turns the 16 characters YYYY-MM-DD HH:MM into YYYY-MM-DDTHH:MMZ by dropping the space at
    // position 10. A text of another length, such as the empty one of a failed conversion, is left
    // as it is, and the cut at position 11 cannot run past its end.
    if (utc.size() == 16) utc = utc.substr(0, 10) + "T" + utc.substr(11) + "Z";
    json += "{\"rank\":" + std::to_string(row.Rank) + ",\"player\":\"" + EscapeJson(row.Player) +
            "\",\"score\":" + std::to_string(row.Score) + ",\"time\":\"" + FormatScoreTime(row.Score) +
            "\",\"date\":\"" + FormatDate(row.Submitted) + "\",\"utc\":\"" + utc +
            "\",\"id\":" + std::to_string(row.Id) + ",\"verified\":" + (row.Verified ? "true" : "false") +
            "}";
  }
  json += "]}\n";
  return json;
}

// Builds the bytes of the icon file on the first call and keeps them; C++ runs the initialisation
// of a local static once even when several threads arrive together. The reference stays valid
// until the program ends. The file is written in strict order: file header, image entry, picture
// header, pixels, mask.
const std::string& FaviconIco() {
  static const std::string icon = [] {
    constexpr int Size = 16;
    std::string out;
    // The format stores numbers with the low byte first, so 0x1234 goes out as 0x34, 0x12 whatever
    // the byte order of the machine.
    auto put16 = [&](int v) {
      out.push_back(static_cast<char>(v & 0xff));
      out.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    // Low half first, which together with put16 gives four bytes from lowest to highest.
    auto put32 = [&](int v) {
      put16(v & 0xffff);
      put16((v >> 16) & 0xffff);
    };
    // The pixels take 16 * 16 * 4 = 1024 bytes. The mask has one bit a pixel, and its rows of 2
    // bytes are padded to 4, so it takes 16 * 4 = 64. With the 40 bytes of the picture's header
    // the image comes to 1128.
    const int pixels = Size * Size * 4, mask = Size * 4, image = 40 + pixels + mask;
    put16(0), put16(1), put16(1);                                  // an icon file with one image
    out.push_back(Size), out.push_back(Size), put16(0);            // 16 x 16, no palette
    // The picture starts at byte 22, after the 6 bytes of the file header and the 16 of this
    // entry. A field added or dropped before it would make this position wrong.
    put16(1), put16(32), put32(image), put32(6 + 16);              // planes, bits, size, where
    put32(40), put32(Size), put32(Size * 2), put16(1), put16(32);  // the picture's header (twice high: mask)
    // The fields above fill 16 bytes of the header; six zeros of 4 bytes bring it to the 40 it
    // declares. Zero in the compression field means plain pixels.
    for (int i = 0; i < 6; ++i) put32(0);
    // The barrel is symmetric, with rows 1 to 14 and hoops at 4 and 11, so the upward order does
    // not show; an uneven drawing would have to allow for it.
    for (int y = 0; y < Size; ++y)  // bottom row first
      for (int x = 0; x < Size; ++x) {
        // A barrel: a brown body with two dark hoops, seen from the side.
        const bool inside =
            x >= 3 && x <= 12 && y >= 1 && y <= 14 && !((x == 3 || x == 12) && (y == 1 || y == 14));
        const bool hoop = y == 4 || y == 11;
        // The bytes of a pixel go out as blue, green, red and alpha, hence the order of these
        // values.
        const int blue = inside ? (hoop ? 0x20 : 0x2a) : 0, green = inside ? (hoop ? 0x30 : 0x5a) : 0,
                  red = inside ? (hoop ? 0x40 : 0x9c) : 0;
        out.push_back(static_cast<char>(blue)), out.push_back(static_cast<char>(green));
        // The alpha byte is full inside the barrel and zero around it, which makes the background
        // transparent.
        out.push_back(static_cast<char>(red)), out.push_back(static_cast<char>(inside ? 0xff : 0));
      }
    // A mask of zero bits hides nothing, so the alpha bytes above decide what is seen.
    out.append(mask, '\0');
    return out;
  }();
  return icon;
}

// Two decimals, so 12.5 reads 12.50. LevelPage uses it for the winning time as well, which is why
// no currency or unit is added here.
std::string FormatCost(double cost) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", cost);
  return text;
}

// The first parameter written takes the question mark and a later one the ampersand: level 3 at
// offset 100 with all designs gives /levels/3?offset=100&all=1, and at offset 0 just
// /levels/3?all=1. Like TablePathAt it returns a raw address that has to be escaped in HTML.
std::string LevelPathAt(int32_t level, int64_t offset, bool allEntries) {
  std::string path = "/levels/" + std::to_string(level);
  const char* join = "?";
  if (offset > 0) {
    path += std::string(join) + "offset=" + std::to_string(offset);
    join = "&";
  }
  if (allEntries) path += std::string(join) + "all=1";
  return path;
}

// Follows the pattern of TablePage for a single level, but has one group of rows and so no
// dividing line. The links to the levels and tables close the page with or without rows.
std::string LevelPage(const LevelQuery& query, const LevelSlice& slice) {
  const std::string level = std::to_string(query.Level);
  const std::string title = "Drumtopple: úroveň " + level + " / level " + level;
  std::string body =
      "<h1>Drumtopple: úroveň " + level + " / <span lang=\"en\">level " + level + "</span></h1>\n";
  body +=
      "<p>Návrhy, které server sám znovu spustil a které vyhrály: nejlevnější první, pak s nejméně díly, pak "
      "kdo byl první. <span class=\"en\" lang=\"en\">Designs the server ran again itself and that won: the "
      "cheapest first, then the fewest pieces, then who was first.</span></p>\n";
  body += "<nav id=\"kind\">";
  body += query.AllEntries
              ? "<a href=\"" + EscapeHtml(LevelPathAt(query.Level, 0, false)) +
                    "\">Nejlepší návrh každého hráče / <span lang=\"en\">each player's best</span></a>"
              : std::string(
                    "<strong>Nejlepší návrh každého hráče / <span lang=\"en\">each player's "
                    "best</span></strong>");
  body += " | ";
  body += query.AllEntries
              ? std::string("<strong>Všechny návrhy / <span lang=\"en\">all designs</span></strong>")
              : "<a href=\"" + EscapeHtml(LevelPathAt(query.Level, 0, true)) +
                    "\">Všechny návrhy / <span lang=\"en\">all designs</span></a>";
  body += "</nav>\n";
  if (slice.Rows.empty()) {
    body +=
        "<p id=\"empty\">Zatím žádné ověřené návrhy. <span class=\"en\" lang=\"en\">No verified designs "
        "yet.</span></p>\n";
  } else {
    body +=
        "<table id=\"designs\">\n<thead><tr><th class=\"rank\">Pořadí / Rank</th><th>Hráč / Player</th>"
        "<th class=\"cost\">Cena / Cost</th><th class=\"pieces\">Díly / Pieces</th>"
        "<th class=\"time\">Výhra za / Won in</th><th class=\"time\">Stavění / Building</th>"
        "<th>Den (UTC) / Day (UTC)</th><th>Návrh / Design</th></tr></thead>\n<tbody>\n";
    for (const DesignRow& row : slice.Rows) {
      const std::string id = std::to_string(row.Id);
      // BuildingTime is in seconds while FormatScoreTime takes hundredths. Rounding matters: 0.29
      // * 100 is slightly below 29 in floating point, and cutting it off would show 28. The id
      // serves both as the row's anchor and as the name of the file to download.
      body += "<tr id=\"d" + id + "\"><td class=\"rank\">" + std::to_string(row.Rank) +
              "</td><td class=\"player\">" + EscapeHtml(row.Player) + "</td><td class=\"cost\">" +
              FormatCost(row.Cost) + "</td><td class=\"pieces\">" + std::to_string(row.Pieces) +
              "</td><td class=\"time\">" + FormatCost(row.WinTime) + " s</td><td class=\"time\">" +
              FormatScoreTime(std::llround(row.BuildingTime * 100)) + "</td><td class=\"date\">" +
              FormatDate(row.Submitted) + "</td><td><a href=\"/designs/" + id + ".solution\" download>" + id +
              ".solution</a></td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
    const int64_t first = query.Offset + 1, last = query.Offset + static_cast<int64_t>(slice.Rows.size());
    body += "<nav id=\"pages\">";
    // The same arithmetic as in TablePage: back by one limit but not below 0, and forward from the
    // last place shown.
    if (query.Offset > 0)
      body += "<a rel=\"prev\" href=\"" +
              EscapeHtml(LevelPathAt(query.Level, query.Offset > query.Limit ? query.Offset - query.Limit : 0,
                                     query.AllEntries)) +
              "\">&laquo; předchozí / <span lang=\"en\">previous</span></a> ";
    body += std::to_string(first) + "&ndash;" + std::to_string(last) + " / " + std::to_string(slice.Total);
    if (last < slice.Total)
      body += " <a rel=\"next\" href=\"" + EscapeHtml(LevelPathAt(query.Level, last, query.AllEntries)) +
              "\">další / <span lang=\"en\">next</span> &raquo;</a>";
    body += "</nav>\n";
  }
  body += LevelLinks() + TableLink();
  return Page(title, body);
}

// Carries the figures of the HTML table as numbers, with the design's address in place of a link.
std::string LevelJson(const LevelQuery& query, const LevelSlice& slice) {
  std::string json =
      "{\"level\":" + std::to_string(query.Level) + ",\"offset\":" + std::to_string(query.Offset) +
      ",\"limit\":" + std::to_string(query.Limit) + ",\"total\":" + std::to_string(slice.Total) +
      ",\"all\":" + (query.AllEntries ? "true" : "false") + ",\"designs\":[";
  for (size_t i = 0; i < slice.Rows.size(); ++i) {
    const DesignRow& row = slice.Rows[i];
    if (i) json += ",";
    char numbers[160];
    // Fixed decimals keep the digits uniform: a winning time of 12.5 is written 12.500 here, one
    // digit finer than on the page, and a cost of 12.5 as 12.50.
    std::snprintf(numbers, sizeof numbers,
                  "\"cost\":%.2f,\"pieces\":%d,\"winTime\":%.3f,\"buildingTime\":%.2f", row.Cost, row.Pieces,
                  row.WinTime, row.BuildingTime);
    json += "{\"rank\":" + std::to_string(row.Rank) + ",\"id\":" + std::to_string(row.Id) + ",\"player\":\"" +
            EscapeJson(row.Player) + "\"," + numbers + ",\"date\":\"" + FormatDate(row.Submitted) +
            "\",\"design\":\"/designs/" + std::to_string(row.Id) + ".solution\"}";
  }
  return json + "]}\n";
}

// Decides by the verdict's flag alone and not by the state, so a design that has no verdict yet
// would also be answered as not verified. The rank is read in the verified branch, which matches
// the store: it ranks verified designs and leaves the others alone.
std::string DesignAnswerJson(const DesignStatus& status) {
  if (!status.Verdict.Verified)
    return "{\"verified\":false,\"id\":" + std::to_string(status.Id) +
           ",\"level\":" + std::to_string(status.Level) + ",\"reason\":\"" +
           EscapeJson(status.Verdict.Reason) + "\"}\n";
  char numbers[200];
  // The cast gives the format the exact type it names, as int64_t is plain long on some platforms.
  std::snprintf(numbers, sizeof numbers, "\"cost\":%.2f,\"pieces\":%d,\"winTime\":%.3f,\"rank\":%lld",
                status.Verdict.Cost, status.Verdict.Pieces, status.Verdict.WinTime,
                static_cast<long long>(status.Rank));
  return "{\"verified\":true,\"id\":" + std::to_string(status.Id) +
         ",\"level\":" + std::to_string(status.Level) + "," + numbers + ",\"fingerprint\":\"" +
         EscapeJson(status.Verdict.Fingerprint) + "\"}\n";
}

// The first page of the cost table is the front page itself, so offset 0 gives / and offset 100
// gives /cost?offset=100.
std::string CostPathAt(int64_t offset) {
  return offset > 0 ? "/cost?offset=" + std::to_string(offset) : "/";
}

// Rows stand for players and not for single designs, so there is one listing and no switch between
// kinds.
std::string CostPage(const CostQuery& query, const CostSlice& slice) {
  const std::string title = "Drumtopple: nejlevnější stavby / cheapest builders";
  std::string body =
      "<h1>Drumtopple: nejlevnější stavby / <span lang=\"en\">cheapest builders</span></h1>\n"
      "<p>Hráči s ověřeným návrhem každé z jedenácti úrovní: součet jejich nejlevnějších ověřených návrhů, "
      "pak "
      "počet dílů, pak kdo to dokázal dřív. Každý návrh server sám znovu spustil. <span class=\"en\" "
      "lang=\"en\">Players with a verified design of each of the eleven levels: the sum of their cheapest "
      "verified designs, then the pieces, then who got there first. The server ran every design again "
      "itself.</span></p>\n";
  if (slice.Rows.empty()) {
    // As in TablePage, the total separates a table nobody has entered yet from an offset past its
    // end.
    body += slice.Total == 0 ? "<p id=\"empty\">Zatím nikdo. <span class=\"en\" lang=\"en\">No one "
                               "yet.</span></p>\n"
                             : "<p id=\"empty\">Tady už nikdo není. <span class=\"en\" lang=\"en\">No one on "
                               "this page.</span> <a href=\"/\">1&ndash;</a></p>\n";
  } else {
    body +=
        "<table id=\"cost\">\n<thead><tr><th class=\"rank\">Pořadí / Rank</th><th>Hráč / Player</th>"
        "<th class=\"cost\">Cena / Cost</th><th class=\"pieces\">Díly / Pieces</th>"
        "<th>Hotovo (UTC) / Completed (UTC)</th></tr></thead>\n<tbody>\n";
    // In the store's query, Completed is the submission time of the first verified design on
    // whichever level the player got last, so a later and cheaper design lowers the cost without
    // moving this time.
    for (const CostRow& row : slice.Rows)
      body += "<tr><td class=\"rank\">" + std::to_string(row.Rank) + "</td><td class=\"player\">" +
              EscapeHtml(row.Player) + "</td><td class=\"cost\">" + FormatCost(row.Cost) +
              "</td><td class=\"pieces\">" + std::to_string(row.Pieces) + "</td><td class=\"date\">" +
              FormatUtc(row.Completed) + "</td></tr>\n";
    body += "</tbody>\n</table>\n";
    const int64_t first = query.Offset + 1, last = query.Offset + static_cast<int64_t>(slice.Rows.size());
    body += "<nav id=\"pages\">";
    if (query.Offset > 0)
      body += "<a rel=\"prev\" href=\"" +
              EscapeHtml(CostPathAt(query.Offset > query.Limit ? query.Offset - query.Limit : 0)) +
              "\">&laquo; předchozí / <span lang=\"en\">previous</span></a> ";
    body += std::to_string(first) + "&ndash;" + std::to_string(last) + " / " + std::to_string(slice.Total);
    if (last < slice.Total)
      body += " <a rel=\"next\" href=\"" + EscapeHtml(CostPathAt(last)) +
              "\">další / <span lang=\"en\">next</span> &raquo;</a>";
    body += "</nav>\n";
  }
  body += LevelLinks() + TableLink();
  return Page(title, body);
}

// Gives the cost as a number with two decimals and the completion time in the same form as the utc
// field of TableJson.
std::string CostJson(const CostQuery& query, const CostSlice& slice) {
  std::string json = "{\"offset\":" + std::to_string(query.Offset) +
                     ",\"limit\":" + std::to_string(query.Limit) +
                     ",\"total\":" + std::to_string(slice.Total) + ",\"players\":[";
  for (size_t i = 0; i < slice.Rows.size(); ++i) {
    const CostRow& row = slice.Rows[i];
    if (i) json += ",";
    std::string utc = FormatUtc(row.Completed);
    // The same rewriting as in TableJson, tied in the same way to the 16 characters of FormatUtc.
    if (utc.size() == 16) utc = utc.substr(0, 10) + "T" + utc.substr(11) + "Z";
    char cost[48];
    std::snprintf(cost, sizeof cost, "%.2f", row.Cost);
    json += "{\"rank\":" + std::to_string(row.Rank) + ",\"player\":\"" + EscapeJson(row.Player) +
            "\",\"cost\":" + cost + ",\"pieces\":" + std::to_string(row.Pieces) + ",\"completed\":\"" + utc +
            "\"}";
  }
  return json + "]}\n";
}
