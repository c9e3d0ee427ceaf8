/*
 * Checks the table that maps keys to the texts of one language. Text handed over directly or read
 * from a file is split into lines, and a lookup searches those lines for the part before the first
 * equals sign. The tests first pin the parsing rules on a small made-up text, then show that a
 * load replaces the whole content or, when it fails, changes nothing. The last one holds the
 * shipped Czech and English files to a fixed set of keys and to the placeholders their callers
 * fill in.
 */
#include "text/language_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/os/errors.h"
#include "support/scratch_folder.h"
#include "text/text_format.h"

namespace {

// Every one of these keys must have a text in both shipped files, and only LEVELDONE1 and GAMEDONE
// may contain a percent sign. A key added to the language files has to be added here or to one of
// the lists in the test below, or the comparison of key sets fails.
const char* const kKeys[] = {
    "KROLL",
    "SIMULATE",
    "RESET",
    "MENU",
    "MATERIAL",
    "WOOD",
    "IRON",
    "STEEL",
    "DECK",
    "GRID",
    "FINEDIVIDING",
    "STRESS",
    "DEFECTS",
    "CASH",
    "TIME",
    "PROGRESS",
    "CONFIRMATION",
    "YES",
    "NO",
    "MENUQUITWARNING1",
    "MENUQUITWARNING2",
    "LEVELDONE1",
    "LEVELDONE2",
    "NEXTLEVEL",
    "STARTGAME",
    "RESTARTGAME",
    "CREDITS",
    "HELP",
    "QUIT",
    "RESTARTWARNING",
    "CREATEDBY",
    "HISCORETABLE",
    "YOURNAME",
    "YOUREMAIL",
    "DEFAULTMAIL",
    "SUBMIT",
    "SUBMITLATER",
    "DONTSUBMIT",
    "GAMEDONE",
    "ILLEGALCHARS",
    "SUBMITLATERMSG",
    "SHORTCUTNAME",
};

}  // namespace

// Keys match without regard to case, but blanks count: "CASH " is not CASH. The text starts after
// the first equals sign and keeps its blanks and any further equals signs, and the first of two
// equal keys wins. An unknown key, or a line without an equals sign, gives an empty text and no
// error.
TEST(Language, LooksKeysUpLikeTheGameFiles) {
  LanguageTable table;
  // Windows-1250 bytes stay bytes ("D\xF8" is "Dř").
  table.SetText(
      "KROLL=Drumtopple\r\nwood=D\xF8"
      "evo\nCASH =Money\rTIME=Time=Zeit\r\nTIME=Second\r\n"
      "no equals sign\r\nMATERIAL= Material \r\n=no key\r\nEMPTY=\r\n");
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"KROLL", "Drumtopple"},
      {"kroll", "Drumtopple"},
      {"WOOD",
       "D\xF8"
       "evo"},
      {"CASH", ""},
      {"TIME", "Time=Zeit"},
      {"MATERIAL", " Material "},
      {"EMPTY", ""},
      {"MISSING", ""},
      {"no equals sign", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Text(c.key), c.text) << c.key;
  // CR LF and a lone CR each end one line, lines without a usable key are kept, and the final line
  // break adds no empty line.
  EXPECT_EQ(table.Lines().size(), 9u);
  EXPECT_EQ(table.Lines()[2], "CASH =Money");
  table.Clear();
  EXPECT_EQ(table.Text("KROLL"), "");
}

TEST(Language, LoadReplacesTheContentAndAFailedLoadKeepsIt) {
  ScratchFolder folder(ScratchFolder::Enter);
  folder.Write("lang/english.lng", "YES=Yes\r\nNO=No\r\n");
  LanguageTable table;
  table.SetText("YES=Ano\r\nMENU=Menu\r\n");
  table.LoadFromFile("lang\\english.lng");
  EXPECT_EQ(table.Text("YES"), "Yes");
  // MENU was only in the earlier text, so a load must not merge the two.
  EXPECT_EQ(table.Text("MENU"), "");

  try {
    table.LoadFromFile("lang\\czech.lng");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EInOutError& e) {
    // The path was given with a backslash; the message shows it with the slash actually used to
    // open the file.
    EXPECT_NE(std::string(e.what()).find("lang/czech.lng"), std::string::npos) << e.what();
  }
  EXPECT_EQ(table.Text("YES"), "Yes");
}

TEST(Language, ShippedFilesDefineEveryKeyOnce) {
  for (const char* file : {"czech.lng", "english.lng"}) {
    SCOPED_TRACE(file);
    LanguageTable table;
    table.LoadFromFile(std::string(DT_GAME_DIR) + "/lang/" + file);
    std::set<std::string> keys;
    // A line without an equals sign goes in whole, because find() returns npos, and then shows up
    // as an unexpected key.
    for (const std::string& line : table.Lines()) keys.insert(line.substr(0, line.find('=')));
    // The game's own keys beyond the original table: pause, slow motion, the failure notes and the mute note.
    const char* const ownKeys[] = {"PAUSED",         "SLOWMOTION",      "FIRSTBREAK", "PEAKLOAD",
                                   "KNOCKEDTOOHARD", "TOOFASTINTOGOAL", "SOUNDOFF",   "SOUNDON"};
    // Won designs kept, sent and watched: each with the number of values its text takes.
    const std::pair<const char*, int> designKeys[] = {
        {"DESIGNSENDING", 0},  {"DESIGNNONE", 0},    {"DESIGNNOSERVER", 0},  {"DESIGNVERIFIED", 2},
        {"DESIGNREFUSED", 1},  {"DESIGNDROPPED", 1}, {"DESIGNQUEUED", 0},    {"DESIGNLOOSE", 0},
        {"DESIGNNOTSAVED", 1}, {"NAMEPROMPT", 0},    {"WATCHING", 1},        {"WATCHWON", 0},
        {"WATCHNOSEND", 0},    {"WATCHNOTFIT", 1},   {"WATCHNOLEVEL", 1},    {"WATCHOTHERLEVEL", 1},
        {"WATCHQUIT1", 0},     {"WATCHQUIT2", 0},    {"DESIGNNAMETAKEN", 1}, {"NAMETAKEN", 0},
        {"COSTTABLE", 0}};
    std::set<std::string> expected(std::begin(kKeys), std::end(kKeys));
    expected.insert(std::begin(ownKeys), std::end(ownKeys));
    for (const auto& [key, values] : designKeys) {
      expected.insert(key);
      const std::string text = table.Text(key);
      EXPECT_FALSE(text.empty()) << key;
      int found = 0;
      // Continuing two characters on steps past the placeholder just counted.
      for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++found;
      EXPECT_EQ(found, values) << key;
      // With as many percent signs as "%s" found, no other format and no bare percent sign can be
      // hiding in the text.
      EXPECT_EQ(std::count(text.begin(), text.end(), '%'), values) << key;
    }
    EXPECT_EQ(keys, expected);
    // The set hides duplicates, so the line count has to match too: a key defined twice leaves the
    // set equal but makes the file one line longer.
    EXPECT_EQ(table.Lines().size(), std::size(kKeys) + std::size(ownKeys) + std::size(designKeys));
    for (const char* key : ownKeys) EXPECT_FALSE(table.Text(key).empty()) << key;
    EXPECT_NE(text::Format(table.Text("SLOWMOTION"), {std::string("1/2x")}).find("1/2x"), std::string::npos);
    EXPECT_NE(text::Format(table.Text("FIRSTBREAK"), {std::string("0.35")}).find("0.35 s"),
              std::string::npos);
    // The load is shown without decimals, 47.4 as 47, and the percent sign after it has to survive
    // the formatting.
    EXPECT_NE(text::Format(table.Text("PEAKLOAD"), {47.4L}).find("47 %"), std::string::npos);
    for (const char* key : kKeys) {
      const std::string text = table.Text(key);
      EXPECT_FALSE(text.empty()) << key;
      const bool pattern = std::string(key) == "LEVELDONE1" || std::string(key) == "GAMEDONE";
      const size_t percent = text.find('%');
      if (pattern) {
        EXPECT_EQ(text.substr(percent, 2), "%s") << key;
        // Exactly one placeholder: Format is given a single value, the time.
        EXPECT_EQ(text.find('%', percent + 1), std::string::npos) << key;
        EXPECT_NE(text::Format(text, {std::string("0:12:05")}).find("0:12:05"), std::string::npos) << key;
      } else {
        EXPECT_EQ(percent, std::string::npos) << key;
      }
    }
    EXPECT_EQ(table.Text("KROLL"), "Drumtopple");
    // These are the characters Windows does not allow in a file name.
    EXPECT_EQ(table.Text("SHORTCUTNAME").find_first_of("/\\:*?\"<>|"), std::string::npos);
  }
  // The Czech file reaches the game as Windows-1250.
  LanguageTable czech;
  czech.LoadFromFile(std::string(DT_GAME_DIR) + "/lang/czech.lng");
  // In UTF-8 the second letter would be the two bytes C5 99, so the single byte F8 shows that the
  // text was converted on loading.
  EXPECT_EQ(czech.Text("WOOD"),
            "D\xF8"
            "evo");
}
