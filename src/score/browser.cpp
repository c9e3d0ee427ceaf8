/*
 * Works out which program should open a web address and starts it. $BROWSER is read afresh on each
 * call, with xdg-open as the fallback. FindBrowser reduces the setting to one program, while
 * OpenInBrowser walks the full argument lists from BrowserCommands until one starts.
 */
#include "score/browser.h"

#include <cstdlib>

#include "platform/os/process.h"

namespace score {

std::string CleanRegisteredCommand(const std::string& command) {
  std::string value = command;
  if (const auto percent = value.find('%'); percent != std::string::npos) value.erase(percent);
  // The leading quote has to go before the next search, which would otherwise find it at position
  // 0 and erase everything. For "/opt/b" -x "%1" the steps leave /opt/b.
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (const auto quote = value.find('"'); quote != std::string::npos) value.erase(quote);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

std::string FindBrowser(
    const std::string& /*extension: web pages are opened by address, whatever the type*/) {
  if (const char* browser = std::getenv("BROWSER"); browser && *browser) {
    // $BROWSER may list several programs separated by colons; the first one is the user's choice.
    std::string first = browser;
    if (const auto colon = first.find(':'); colon != std::string::npos) first.erase(colon);
    return CleanRegisteredCommand(first);
  }
  return "xdg-open";
}

}  // namespace score

namespace {

std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, so no separate step is needed after the loop; runs of
  // blanks yield no empty words.
  for (const char c : command + ' ') {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// "%s" becomes the address and "%%" a percent sign; any other percent sign stays as it is.
std::string Expanded(const std::string& word, const std::string& address, bool& used) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    // A percent sign at the very end has no partner and is copied as it is. Both characters of a
    // pair are consumed at once, so "%%s" yields a literal "%s" and not the address.
    if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == 's') {
      out += address;
      used = true;
      ++i;
    } else if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += word[i];
    }
  }
  return out;
}

}  // namespace

namespace score {

std::vector<std::vector<std::string>> BrowserCommands(const std::string& address) {
  std::vector<std::vector<std::string>> commands;
  if (const char* browser = std::getenv("BROWSER")) {
    std::string entry;
    // The added colon closes the last entry. With "a -n:b %s" the lists are a, -n, address; then
    // b, address; then the fallback.
    for (const char c : std::string(browser) + ':') {
      if (c != ':') {
        entry += c;
        continue;
      }
      std::vector<std::string> words = Words(entry);
      entry.clear();
      // Empty entries, as from a doubled colon, would leave no program to start.
      if (words.empty()) continue;
      bool used = false;
      // Splitting comes before expansion, so blanks in the address cannot break it into several
      // arguments; one flag serves all words of the entry.
      for (std::string& word : words) word = Expanded(word, address, used);
      if (!used) words.push_back(address);
      commands.push_back(std::move(words));
    }
  }
  commands.push_back({"xdg-open", address});
  return commands;
}

void OpenInBrowser(const std::string& address) {
  for (const auto& command : BrowserCommands(address))
    if (os::StartProgram(command)) return;
}

}  // namespace score
