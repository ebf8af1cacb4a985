// sort_lines FILE: prints the lines of a UTF-8 text file, trimmed, in natural
// order ("file2" before "file10"). Blank lines are dropped.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "u4.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sort_lines FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "sort_lines: cannot open " << argv[1] << "\n";
    return 1;
  }

  std::vector<u4::TU4Text> lines;
  std::string line;
  while (std::getline(in, line)) {
    u4::TU4Text trimmed = u4::TU4Text::FromUTF8(line).Trim();
    if (!trimmed.IsEmpty()) lines.push_back(std::move(trimmed));
  }

  // The natural order comes from the handle layer; Handle() lends it a text.
  std::sort(lines.begin(), lines.end(), [](const u4::TU4Text& a, const u4::TU4Text& b) {
    return u4::U4CompareNatural(a.Handle(), b.Handle()) < 0;
  });
  for (const u4::TU4Text& s : lines) std::cout << s << "\n";
  return std::cout ? 0 : 1;
}
