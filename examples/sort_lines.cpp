// sort_lines FILE: prints the lines of a UTF-8 text file, trimmed, in natural
// order ("file2" before "file10"). Blank lines are dropped.
#include <fstream>
#include <iostream>
#include <string>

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

  u4::TU4StringPool lines;  // owns the lines that are kept until the end
  u4::TU4StringArray kept;
  std::string line;
  bool more = true;
  while (more) {
    // The decoded lines of a batch are temporaries; only the trimmed ones are
    // handed on to the outer pool.
    u4::TU4StringPool batch;
    for (int i = 0; i < 1000 && (more = static_cast<bool>(std::getline(in, line))); ++i) {
      if (u4::IU4String* trimmed = u4::U4FromUTF8(line)->Trim()) kept.push_back(batch.Keep(trimmed));
    }
  }

  u4::U4SortNatural(kept);
  for (const u4::IU4String* s : kept) std::cout << u4::U4ToUTF8(s).Bytes() << "\n";
  return std::cout ? 0 : 1;
}
