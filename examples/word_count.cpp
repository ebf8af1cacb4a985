// word_count FILE: counts the words of a UTF-8 text file and prints the ten
// most frequent ones (case-insensitive; words are cut at white space and
// punctuation).
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_map>
#include <utility>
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

  // Texts are values: they own their code points, so they can be counted as
  // map keys, and memory stays flat however long the file is.
  std::unordered_map<u4::TU4Text, long> counts;
  long total = 0;
  std::string line;
  while (std::getline(in, line)) {
    for (const u4::TU4Text& word : u4::TU4Text::FromUTF8(line).SplitWords()) {
      ++counts[word.ToLower()];
      ++total;
    }
  }

  // Most frequent first; words of the same count in code-point order.
  std::vector<std::pair<u4::TU4Text, long>> byCount(counts.begin(), counts.end());
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::cout << "words: " << total << "\n"
            << "distinct: " << counts.size() << "\n";
  for (std::size_t i = 0; i < byCount.size() && i < 10; ++i) {
    std::cout << byCount[i].second << " " << byCount[i].first << "\n";
  }
  return std::cout ? 0 : 1;
}
