/*
 * Keeps a language file as split lines and searches them on every Text call, so loading a new text
 * replaces the old one.
 */
#include "shell/language_table.h"

#include "platform/os/game_paths.h"
#include "shell/key_value_lines.h"

void LanguageTable::LoadFromFile(const std::string& path) {
  SetText(shell::ReadWholeFile(os::GamePath(path), "Language file"));
}

void LanguageTable::SetText(const std::string& wholeFileContent) {
  lines_ = shell::SplitLines(wholeFileContent);
}

std::string LanguageTable::Text(const std::string& key) const {
  return shell::ValueOfKey(lines_, key);
}
