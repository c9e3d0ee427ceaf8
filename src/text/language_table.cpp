/*
 * Keeps a language file as split lines and scans them for each lookup, so file order decides
 * between lines with the same key.
 */
#include "text/language_table.h"

#include "platform/os/game_paths.h"
#include "text/key_value_lines.h"

void LanguageTable::LoadFromFile(const std::string& path) {
  SetText(text::ReadWholeFile(os::GamePath(path), "Language file"));
}

void LanguageTable::SetText(const std::string& wholeFileContent) {
  lines_ = text::SplitLines(wholeFileContent);
}

std::string LanguageTable::Text(const std::string& key) const {
  return text::ValueOfKey(lines_, key);
}
