#pragma once
// KEY=value text files as the settings and language files use them: a list of lines, looked up by key.
#include <string>
#include <vector>

namespace text {

// Splits text into lines; CR LF, a lone LF and a lone CR each end a line. Text after the last line end is a
// last line; a line end at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// The value of the first line that contains "=" and whose part before the first "=" equals key, ignoring
// letter case. Nothing is trimmed ("KEY =x" does not define KEY). No such line gives "".
std::string ValueOfKey(const std::vector<std::string>& lines, const std::string& key);

// As ValueOfKey, but as the settings files are read: blanks (spaces, tabs) around the key and the value do
// not count ("VOLUME = 50" defines VOLUME as "50").
std::string SettingValue(const std::vector<std::string>& lines, const std::string& key);

// Reads a whole file as bytes; EInOutError naming the file when it cannot be opened or read. what names the
// kind of file in the message ("Settings file", "Language file").
std::string ReadWholeFile(const std::string& file, const std::string& what);

}  // namespace text
