// A shared object with u4 in it (linked to libu4.so, or libu4.a copied in):
// its strings go to its own pool, on whichever thread calls it.
#include <cstdint>

#include "u4.h"

extern "C" std::int32_t plugin_word_count(const char* text) {
  u4::TU4StringPool pool;
  u4::TU4StringArray words = u4::U4SplitWords(u4::U4FromUTF8(text));
  // The decoded text and each word: all of them in this pool.
  if (pool.Size() != words.size() + 1) return -1;
  return static_cast<std::int32_t>(words.size());
}
