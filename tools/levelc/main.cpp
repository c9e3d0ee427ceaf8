// levelc: compiles level designs (text) into .lvl records and prints .lvl records back as text.
//   levelc compile in.txt out.lvl
//   levelc print in.lvl
//   levelc decompile in.lvl out.txt
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "level/level_check.h"
#include "level/level_record.h"
#include "level/level_text.h"
#include "platform/os/errors.h"
#include "text/key_value_lines.h"

namespace {

// The stream is tested only after close, because buffered text may not reach the disk before then.
// A failed open is caught by the same test, as the stream stays in its failed state.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw EInOutError("cannot write \"" + path + "\"");
}

int Usage() {
  std::cerr << "usage: levelc compile in.txt out.lvl\n"
               "       levelc print in.lvl\n"
               "       levelc decompile in.lvl out.txt\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "compile" && argc == 4) {
      // The text is read and compiled before WriteLevelFile is entered, so a source that throws
      // leaves the output file as it was.
      level::WriteLevelFile(argv[3],
                            level::CompileLevelText(text::ReadWholeFile(argv[2], "Level source"), argv[2]));
    } else if (command == "print" && argc == 3) {
      std::cout << level::PrintLevelText(level::ReadLevelFile(argv[2]));
    } else if (command == "decompile" && argc == 4) {
      WriteText(argv[3], level::PrintLevelText(level::ReadLevelFile(argv[2])));
    } else {
      // A known command with the wrong number of arguments lands here too and exits with 2, while
      // an exception exits with 1.
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "levelc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
