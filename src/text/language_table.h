#pragma once
// The chosen language's KEY=Text lines. Texts are Windows-1250 bytes, kept as bytes; a key is looked up every
// time a text is set.
#include <string>
#include <vector>

class LanguageTable {
 public:
  // Replaces the content with the lines of the file (path written the game's way, see GamePath). A missing or
  // unreadable file raises EInOutError naming it and leaves the content as it was.
  void LoadFromFile(const std::string& path);
  void SetText(const std::string& wholeFileContent);
  const std::vector<std::string>& Lines() const { return lines_; }
  // The text after the first "=" of the first line whose key matches, ignoring case; "" when there is none.
  std::string Text(const std::string& key) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};
