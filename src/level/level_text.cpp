/*
 * Translates between a level record and its line-based text form. Each line is cut into tokens,
 * typed statements fill a record, and raw statements are collected as patches that are laid over
 * the encoded bytes before these are decoded again. A line number noted per byte lets a range
 * fault in the finished record point back to a statement. Printing feeds its own output through
 * the same parser and adds raw lines for the bytes that come out different, so the keywords, the
 * offsets and the printer have to change together.
 */
#include "level/level_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "level/level_check.h"
#include "platform/os/errors.h"
#include "text/key_value_lines.h"

namespace {

// The flag keeps a quoted "=" or "5" apart from the bare sign or number, and lets an empty quoted
// text stand as a token.
struct Token {
  std::string text;
  bool quoted = false;
};

// Built once per line, so the helpers can raise an error with its place without knowing the line.
// The call never returns, so code after it may rely on the tested condition.
class LineError {
 public:
  LineError(const std::string& source, int line) : prefix_(source + ":" + std::to_string(line) + ": ") {}
  [[noreturn]] void operator()(const std::string& what) const { throw EConvertError(prefix_ + what); }

 private:
  std::string prefix_;
};

// A # starts a comment only outside quotes. There is no escape: a quoted text ends at the next
// quote character.
std::vector<Token> Tokenize(const std::string& line, const LineError& fail) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) fail("missing closing quote");
      tokens.push_back({line.substr(i + 1, close - i - 1), true});
      i = close + 1;
    } else {
      // A bare word also ends at a # or a quote, so walls"x" gives two tokens. The character at i
      // is none of the stops, so the word is never empty and the loop moves on.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '#' &&
             line[end] != '"')
        ++end;
      tokens.push_back({line.substr(i, end - i), false});
      i = end;
    }
  }
  return tokens;
}

// Only the form is tested here: strtold also takes nan, inf and hexadecimal floats, which
// ExtendedText may print. The range is left to CompileLevelText.
long double Number(const Token& token, const LineError& fail) {
  if (token.quoted || token.text.empty()) fail("\"" + token.text + "\" is not a number");
  char* end = nullptr;
  const long double value = std::strtold(token.text.c_str(), &end);
  // The whole token must be used up; "12x" stops at the x and is refused.
  if (end != token.text.c_str() + token.text.size()) fail("\"" + token.text + "\" is not a number");
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Patches are applied in the order of their lines, so where two overlap the later one stands.
struct RawPatch {
  size_t offset;
  std::vector<uint8_t> bytes;
};

// The record as the typed statements describe it, plus the raw patches still to be laid over its bytes.
struct ParsedLevel {
  LevelRecord record;
  std::vector<RawPatch> patches;
  // For every byte of the record, the line whose statement last set it (0: none did).
  std::vector<int> lineOfByte = std::vector<int>(LevelRecordSize, 0);
};

ParsedLevel ParseStatements(const std::string& text, const std::string& sourceName) {
  ParsedLevel parsed;
  LevelRecord& r = parsed.record;
  // Each counter is both the next free slot of its array and, after the last line, the count
  // written to the record.
  int barrels = 0, anchors = 0, boards = 0;
  std::map<std::string, int> seenOnLine;  // statements that may appear once

  const auto lines = text::SplitLines(text);
  for (size_t index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    const LineError fail(sourceName, lineNumber);
    auto tokens = Tokenize(lines[index], fail);
    if (tokens.empty()) continue;
    const Token keywordToken = tokens.front();
    tokens.erase(tokens.begin());
    // One bare equals sign right after the keyword is dropped, so "budget = 300" reads like
    // "budget 300".
    if (!tokens.empty() && !tokens.front().quoted && tokens.front().text == "=") tokens.erase(tokens.begin());
    if (keywordToken.quoted) fail("a line must start with a keyword, not with a quoted text");
    const std::string& keyword = keywordToken.text;

    // Must run before a statement touches its tokens, since number() indexes them without a test
    // of its own.
    auto expect = [&](size_t count, const char* form) {
      if (tokens.size() != count) fail("\"" + keyword + "\" takes " + form);
    };
    auto number = [&](size_t i) { return Number(tokens[i], fail); };
    auto text = [&](ShortString& field) {
      expect(1, "one quoted text");
      if (!tokens[0].quoted) fail("the text of \"" + keyword + "\" must be in double quotes");
      if (tokens[0].text.size() > field.Chars.size())
        fail("the text of \"" + keyword + "\" is longer than 128 characters");
      field.Assign(tokens[0].text);
    };

    // Offsets and sizes are those of the encoded record. Line numbers start at 1, which leaves 0
    // free to mean that no statement set the byte.
    auto sets = [&](size_t offset, size_t size) {
      std::fill_n(parsed.lineOfByte.begin() + static_cast<std::ptrdiff_t>(offset), size, lineNumber);
    };

    const bool repeatable =
        keyword == "barrel" || keyword == "anchor" || keyword == "board" || keyword == "raw";
    if (!repeatable) {
      // emplace leaves an existing entry alone, so on a repeat seen still holds the first line.
      const auto [seen, first] = seenOnLine.emplace(keyword, lineNumber);
      if (!first)
        fail("\"" + keyword + "\" is given twice (first on line " + std::to_string(seen->second) + ")");
    }

    if (keyword == "size") {
      expect(2, "two numbers: width height");
      r.Width = number(0);
      r.Height = number(1);
      // Width and Height lie side by side at 0 and 10, so one range covers both.
      sets(0, 20);
    } else if (keyword == "wall") {
      expect(1, "one number: the wall thickness");
      r.WallThickness = number(0);
      sets(40, 10);
    } else if (keyword == "budget") {
      expect(1, "one number");
      r.Budget = number(0);
      sets(20, 10);
    } else if (keyword == "gravity") {
      expect(1, "one number: the y component of gravity");
      r.GravityY = number(0);
      sets(30, 10);
    } else if (keyword == "aim") {
      expect(2, "two numbers: x y");
      r.AimX = number(0);
      r.AimY = number(1);
      sets(50, 20);
    } else if (keyword == "stock") {
      expect(3, "three numbers: wood iron steel");
      for (size_t i = 0; i < 3; ++i) r.Stock[i] = number(i);
      sets(6344, 30);
    } else if (keyword == "background") {
      text(r.BackgroundPicture);
      sets(84, 129);
    } else if (keyword == "walls") {
      text(r.WallPicture);
      sets(213, 129);
    } else if (keyword == "barrel") {
      expect(4, "four numbers: x y pushx pushy");
      if (barrels == MaxBarrels) fail("more than 20 barrels");
      // Uses the slot number before it is advanced below: the second barrel marks 40 bytes from
      // 384.
      sets(344 + 40 * static_cast<size_t>(barrels), 40);
      BarrelSpec& b = r.Barrels[barrels++];
      b.X = number(0), b.Y = number(1), b.PushX = number(2), b.PushY = number(3);
    } else if (keyword == "anchor") {
      expect(2, "two numbers: x y");
      if (anchors == MaxAnchors) fail("more than 50 anchors");
      // The 24 bytes include the anchor's four reserved ones, which only a raw line can fill.
      sets(1144 + 24 * static_cast<size_t>(anchors), 24);
      AnchorSpec& a = r.Anchors[anchors++];
      a.X = number(0), a.Y = number(1);
    } else if (keyword == "board") {
      expect(4, "four numbers: x y length angle");
      if (boards == MaxBoards) fail("more than 100 boards");
      sets(2344 + 40 * static_cast<size_t>(boards), 40);
      BoardSpec& b = r.Boards[boards++];
      b.X = number(0), b.Y = number(1), b.Length = number(2), b.Angle = number(3);
    } else if (keyword == "locked") {
      expect(0, "no values");
      // No line is noted for this byte, because FindLevelFault does not judge the flags.
      r.SetLocked(true);
    } else if (keyword == "done") {
      expect(0, "no values");
      r.SetDone(true);
    } else if (keyword == "time") {
      expect(1, "one number: seconds");
      r.Time = number(0);
      sets(6376, 10);
    } else if (keyword == "raw") {
      expect(2, "an offset and hex bytes");
      const std::string& offsetText = tokens[0].text;
      const std::string& hex = tokens[1].text;
      char* end = nullptr;
      const unsigned long offset = std::strtoul(offsetText.c_str(), &end, 10);
      // strtoul itself would accept a sign or leading blanks, so the first character has to be a
      // digit. A number too large for it comes back as the maximum and fails the range test.
      if (offsetText.empty() || offsetText[0] < '0' || offsetText[0] > '9' || *end != '\0' ||
          offset >= LevelRecordSize)
        fail("\"" + offsetText + "\" is not an offset inside the record (0.." +
             std::to_string(LevelRecordSize - 1) + ")");
      if (hex.empty() || hex.size() % 2 != 0) fail("the bytes of \"raw\" need two hex digits each");
      RawPatch patch{offset, {}};
      for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) fail("\"" + hex + "\" is not hex bytes");
        // The high digit comes first, as Hex writes it: "a7" is 10 * 16 + 7 = 167.
        patch.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      // An offset inside the record is not enough: three bytes at 6390 would end at 6393, one past
      // the 6392 there are.
      if (offset + patch.bytes.size() > LevelRecordSize)
        fail("the bytes of \"raw\" run past the end of the record");
      sets(offset, patch.bytes.size());
      parsed.patches.push_back(std::move(patch));
    } else {
      fail("unknown keyword \"" + keyword + "\"");
    }
  }
  // The counts follow from the number of lines, but a raw statement over bytes 72 to 83 still
  // replaces them, as patches go on afterwards.
  r.BarrelCount = barrels;
  r.AnchorCount = anchors;
  r.BoardCount = boards;
  return parsed;
}

// Patches go over the typed fields wherever their lines stood in the text.
std::array<uint8_t, LevelRecordSize> Bytes(const ParsedLevel& parsed) {
  auto bytes = level::EncodeLevelRecord(parsed.record);
  for (const RawPatch& patch : parsed.patches)
    std::copy(patch.bytes.begin(), patch.bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
  return bytes;
}

std::string Quoted(const ShortString& s) {
  // Quotes cannot stand inside the quotes, and control bytes would make the text unreadable; the raw lines
  // restore them.
  std::string text = s.Str();
  // One character replaces one, so the length holds: a"b is printed as a_b and differs from the
  // record in a single byte.
  for (char& c : text)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return "\"" + text + "\"";
}

// Names the field at a record offset, for the comments beside raw lines.
std::string FieldAt(size_t offset) {
  static const char* const kScalars[] = {"Width",         "Height", "Budget", "GravityY",
                                         "WallThickness", "AimX",   "AimY"};
  static const char* const kSpec[] = {"X", "Y", "PushX", "PushY"};
  static const char* const kBoard[] = {"X", "Y", "Length", "Angle"};
  // The divisions follow the record's layout: offset 47 gives 47 / 10 = 4, WallThickness.
  if (offset < 70) return kScalars[offset / 10];
  if (offset < 72) return "reserved";
  static const char* const kCounts[] = {"BarrelCount", "AnchorCount", "BoardCount"};
  if (offset < 84) return kCounts[(offset - 72) / 4];
  if (offset < 213) return "BackgroundPicture";
  if (offset < 342) return "WallPicture";
  if (offset < 344) return "reserved";
  if (offset < 1144) {
    const size_t at = offset - 344;
    // Offset 395 is 51 bytes into the barrels: 51 / 40 = 1 and 51 % 40 / 10 = 1, so Barrels[1].Y.
    return "Barrels[" + std::to_string(at / 40) + "]." + kSpec[at % 40 / 10];
  }
  if (offset < 2344) {
    const size_t at = offset - 1144;
    // Tested first, because 20 / 10 would otherwise pick the third name of kSpec, which an anchor
    // does not have.
    if (at % 24 >= 20) return "Anchors[" + std::to_string(at / 24) + "].reserved";
    return "Anchors[" + std::to_string(at / 24) + "]." + kSpec[at % 24 / 10];
  }
  if (offset < 6344) {
    const size_t at = offset - 2344;
    return "Boards[" + std::to_string(at / 40) + "]." + kBoard[at % 40 / 10];
  }
  if (offset < 6374) return "Stock[" + std::to_string((offset - 6344) / 10) + "]";
  if (offset == 6374) return "Locked";
  if (offset == 6375) return "Done";
  if (offset < 6386) return "Time";
  return "reserved";
}

std::string Hex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < count; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

// spec must take an int precision and a long double. The longest plain decimal asked for, a sign,
// 18 digits, a point and 40 places, fits the buffer with room to spare.
std::string Printed(const char* spec, int digits, long double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, spec, digits, value);
  return buffer;
}

// Compares encodings rather than values, so a text that lost the sign of a negative zero does not
// pass.
bool ReadsBackAs(const std::string& text, long double value) {
  return Extended(std::strtold(text.c_str(), nullptr)).SameBytes(Extended(value));
}

}  // namespace

namespace level {

std::string ExtendedText(const Extended& extended) {
  const long double value = extended;
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const long double magnitude = std::fabs(value);
  // Plain decimals for the sizes a level uses; 40 places cover 21 significant digits from 1e-5 on.
  if (magnitude == 0 || (magnitude >= 1e-5L && magnitude < 1e18L)) {
    // Tries the fewest places first and stops at the first text that reads back: for 0.25, zero
    // and one place fail and "0.25" is returned.
    for (int places = 0; places <= 40; ++places) {
      const std::string text = Printed("%.*Lf", places, value);
      if (ReadsBackAs(text, value)) return text;
    }
  }
  // 21 significant digits always identify a 64-bit significand.
  for (int digits = 1; digits <= 21; ++digits) {
    const std::string text = Printed("%.*Lg", digits, value);
    if (ReadsBackAs(text, value)) return text;
  }
  // If no decimal reads back, a hexadecimal float is given, which strtold can read too.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", value);
  return buffer;
}

// Makes no range check, so a record outside LevelLimits is returned as it is. Decoding the patched
// bytes is what brings the raw statements into the record.
LevelRecord ParseLevelText(const std::string& text, const std::string& sourceName) {
  const auto bytes = Bytes(ParseStatements(text, sourceName));
  return DecodeLevelRecord(bytes.data());
}

LevelRecord CompileLevelText(const std::string& text, const std::string& sourceName) {
  const ParsedLevel parsed = ParseStatements(text, sourceName);
  const auto bytes = Bytes(parsed);
  LevelRecord record = DecodeLevelRecord(bytes.data());
  if (const auto fault = FindLevelFault(record)) {
    // The line that set the field last; the counts come from the number of lines unless a raw line set them.
    int line = 0;
    for (size_t i = fault->Offset; i < fault->Offset + fault->Size && i < LevelRecordSize; ++i)
      line = std::max(line, parsed.lineOfByte[i]);
    const std::string where = line > 0 ? sourceName + ":" + std::to_string(line) : sourceName;
    throw EConvertError(where + ": " + fault->What);
  }
  return record;
}

std::string PrintLevelText(const LevelRecord& r) {
  auto x = [](const Extended& e) { return ExtendedText(e); };
  std::string out = "# Drumtopple level\n";
  out += "size " + x(r.Width) + " " + x(r.Height) + "\n";
  out += "wall " + x(r.WallThickness) + "\n";
  out += "budget " + x(r.Budget) + "\n";
  out += "gravity " + x(r.GravityY) + "\n";
  out += "aim " + x(r.AimX) + " " + x(r.AimY) + "\n";
  out += "stock " + x(r.Stock[0]) + " " + x(r.Stock[1]) + " " + x(r.Stock[2]) + "\n";
  out += "background " + Quoted(r.BackgroundPicture) + "\n";
  out += "walls " + Quoted(r.WallPicture) + "\n";
  // A damaged count is clamped here; the comparison below then finds the count bytes different and
  // prints them raw, as it does for filled slots past the count.
  for (int i = 0; i < r.BarrelsUsed(); ++i) {
    const BarrelSpec& b = r.Barrels[i];
    out += "barrel " + x(b.X) + " " + x(b.Y) + " " + x(b.PushX) + " " + x(b.PushY) + "\n";
  }
  for (int i = 0; i < r.AnchorsUsed(); ++i)
    out += "anchor " + x(r.Anchors[i].X) + " " + x(r.Anchors[i].Y) + "\n";
  for (int i = 0; i < r.BoardsUsed(); ++i) {
    const BoardSpec& b = r.Boards[i];
    out += "board " + x(b.X) + " " + x(b.Y) + " " + x(b.Length) + " " + x(b.Angle) + "\n";
  }
  // A flag byte of 2 also prints as "locked", which parses to 1, so a raw line has to follow for
  // it.
  if (r.IsLocked()) out += "locked\n";
  if (r.IsDone()) out += "done\n";
  out += "time " + x(r.Time) + "\n";

  // Whatever the statements above do not reproduce goes out byte for byte.
  const auto wanted = EncodeLevelRecord(r);
  // Parsed before any raw line is added, so the difference shows exactly what the typed statements
  // lose, such as reserved bytes or a NaN's payload.
  const auto typed = Bytes(ParseStatements(out, "printed level"));
  constexpr size_t kMaxRun = 32;
  bool headed = false;
  size_t i = 0;
  while (i < LevelRecordSize) {
    if (wanted[i] == typed[i]) {
      ++i;
      continue;
    }
    // One run of differing bytes within one field, bridging gaps of up to 2 equal bytes, kMaxRun at most.
    const std::string field = FieldAt(i);
    size_t end = i + 1;  // one past the last differing byte
    // With bytes 100 and 103 different, end is 101 and 103 - 101 = 2 still joins them; a
    // difference at 104 would start a new run. Bridged bytes are written with the value they
    // already have.
    for (size_t probe = i + 1;
         probe < LevelRecordSize && probe - i < kMaxRun && probe - end < 3 && FieldAt(probe) == field;
         ++probe)
      if (wanted[probe] != typed[probe]) end = probe + 1;
    if (!headed) {
      out += "# bytes the statements above do not express\n";
      headed = true;
    }
    // The field name stands behind a #, so the parser skips it when the text is read again.
    out += "raw " + std::to_string(i) + " " + Hex(wanted.data() + i, end - i) + "  # " + field + "\n";
    // end is at least i + 1, so the scan always advances, and the next run starts at or after this
    // one's end.
    i = end;
  }
  return out;
}

}  // namespace level
