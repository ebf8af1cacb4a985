// Calls the plugin on two threads, each inside a pool of its own, and checks
// that each pool holds exactly the strings its own thread made (the plugin's
// nested pool takes its strings) and that the headers say which version they
// are. Prints the version.
#include <cstdint>
#include <cstdio>
#include <thread>

#include "u4.h"

extern "C" std::int32_t plugin_word_count(const char* text);

static bool Run() {
  u4::TU4StringPool pool;
  u4::IU4String* s = u4::U4FromUTF8("a pool per thread");
  if (pool.Size() != 1 || plugin_word_count("two words") != 2 || pool.Size() != 1) return false;
  return s->Length() == 17;
}

int main() {
  static_assert(U4_VERSION == U4_VERSION_MAJOR * 10000 + U4_VERSION_MINOR * 100 + U4_VERSION_PATCH);
  bool other = false;
  std::thread worker([&other] { other = Run(); });
  bool here = Run();
  worker.join();
  if (!here || !other) return 1;
  std::printf("%d.%d.%d\n", U4_VERSION_MAJOR, U4_VERSION_MINOR, U4_VERSION_PATCH);
  return 0;
}
