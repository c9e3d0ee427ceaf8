#pragma once
// The readable text form of a level record, in which levels are designed and level files are inspected.
//
// One statement per line, a keyword and its values separated by spaces (an "=" after the keyword is allowed);
// "#" starts a comment outside quotes; numbers are decimal or hexadecimal floating point ("inf" and "nan"
// too):
//
//   size 16 12                      Width Height
//   wall 0.4                        WallThickness
//   budget 500
//   gravity -9.81                   GravityY
//   aim 6 -4.4                      AimX AimY
//   stock 30 30 30                  wood iron steel
//   background "data\back01.bmp"    BackgroundPicture (quoted; backslashes are plain characters)
//   walls "data\wall01.bmp"         WallPicture
//   barrel -6 1.2 40 0              X Y PushX PushY, once per barrel (at most 20)
//   anchor -3.2 0                   X Y, once per anchor (at most 50)
//   board 0 -2 3 90                 X Y Length Angle, once per board (at most 100)
//   locked                          Locked (absent: unlocked)
//   done                            Done (absent: not done)
//   time 0                          Time, seconds
//   raw 6386 0a0b                   bytes at a record offset, hex; applied last, in order
//
// Fields not given are zero; the counts are the numbers of barrel, anchor and board lines. Printing writes
// the fields, then raw lines for every byte the fields cannot express (reserved bytes, string bytes past the
// length, entries past the counts, damaged counts, unusual number encodings), so text -> record -> text ->
// record is byte-identical.
#include <string>

#include "level/level_record.h"

namespace level {

// Raises EConvertError "<sourceName>:<line>: <what is wrong>".
LevelRecord ParseLevelText(const std::string& text, const std::string& sourceName);
std::string PrintLevelText(const LevelRecord& record);

// The shortest decimal (plain where it reads well, else with an exponent) that reads back to the same number.
std::string ExtendedText(const Extended& value);

}  // namespace level
