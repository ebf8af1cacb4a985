// word_count FILE: counts the words of a UTF-8 text file and prints the ten
// most frequent ones (case-insensitive; words are cut at white space and
// punctuation).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "u4.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: word_count FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "word_count: cannot open " << argv[1] << "\n";
    return 1;
  }

  std::map<std::string, long> counts;
  long total = 0;
  std::string line;
  bool more = true;
  while (more) {
    // One pool per batch of lines: the strings made for a batch are freed
    // together when it is done, so memory stays flat on large files.
    u4::TU4StringPool pool;
    for (int i = 0; i < 1000 && (more = static_cast<bool>(std::getline(in, line))); ++i) {
      for (u4::IU4String* word : u4::U4SplitWords(u4::U4FromUTF8(line))) {
        ++counts[u4::U4ToUTF8(u4::U4LowerCase(word)).Bytes()];
        ++total;
      }
    }
  }

  std::vector<std::pair<std::string, long>> byCount(counts.begin(), counts.end());
  std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::cout << "words: " << total << "\n"
            << "distinct: " << counts.size() << "\n";
  for (std::size_t i = 0; i < byCount.size() && i < 10; ++i) {
    std::cout << byCount[i].second << " " << byCount[i].first << "\n";
  }
  return std::cout ? 0 : 1;
}
