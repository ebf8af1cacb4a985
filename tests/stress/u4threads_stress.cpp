// u4threads_stress: many threads making, publishing and reading strings at
// once, for ThreadSanitizer (and AddressSanitizer) to watch:
// - pooled workers make strings inside a pool of their own, read them and
//   end the pool, round after round;
// - pool-less workers make strings with no pool current, publish them and
//   exit at once, so that their strings outlive the threads that made them;
// - readers take the published strings and read them while publishers come
//   and go.
// The one optional argument is the number of rounds (default 40). Exit
// status 0 when every string read back holds what its maker put there; each
// wrong one is a line on stderr.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "u4.h"

namespace {

std::atomic<int> gFailures{0};

void Fail(const char* what, const std::string& detail) {
  gFailures.fetch_add(1);
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
}

// The text a maker of `id` puts in its strings: easy to check from outside.
std::string TextOf(int id) { return "w" + std::to_string(id) + "-\xC3\xA9t\xC3\xA9-" + std::to_string(id * 7); }

// Strings published by pool-less threads; a slot is written once.
class TBoard {
 public:
  explicit TBoard(std::size_t size) : FSlots(size) {}
  void Publish(std::size_t slot, const u4::IU4String* s) { FSlots[slot].store(s, std::memory_order_release); }
  const u4::IU4String* Read(std::size_t slot) const { return FSlots[slot].load(std::memory_order_acquire); }
  std::size_t Size() const { return FSlots.size(); }

 private:
  std::vector<std::atomic<const u4::IU4String*>> FSlots;
};

// Makes, reads and drops strings inside a pool of its own.
void PooledWorker(int id, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    u4::TU4StringPool pool;
    const std::string text = TextOf(id + round);
    u4::IU4String* s = u4::U4FromUTF8(text);
    u4::IU4String* twice = s->Concat(s);
    u4::IU4String* upper = u4::U4UpperCase(twice);
    if (u4::U4ToUTF8(s).Bytes() != text || twice->IndexOf(s, 1) != s->Length() || upper->Length() != twice->Length()) {
      Fail("pooled", text);
    }
  }
}

// Makes a string with no pool current, publishes it and exits.
void Publisher(TBoard& board, std::size_t slot, int id) {
  u4::IU4String* s = u4::U4FromUTF8(TextOf(id));
  board.Publish(slot, s->Concat(u4::U4FromUTF8("!")));
}

// Reads every published string until all are read twice.
void Reader(const TBoard& board, int firstId) {
  std::vector<int> seen(board.Size(), 0);
  for (std::size_t done = 0; done < board.Size();) {
    done = 0;
    for (std::size_t slot = 0; slot < board.Size(); ++slot) {
      const u4::IU4String* s = board.Read(slot);
      if (s == nullptr) continue;
      if (seen[slot] < 2) {
        u4::TU4StringPool pool;  // what reading makes ends here
        const std::string want = TextOf(firstId + static_cast<int>(slot)) + "!";
        if (u4::U4ToUTF8(s).Bytes() != want || u4::U4Pos(u4::U4FromUTF8("!"), s) != s->Length())
          Fail("published", want);
        ++seen[slot];
      }
      if (seen[slot] == 2) ++done;
    }
    std::this_thread::yield();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
  constexpr int kPooled = 3;
  constexpr int kReaders = 2;
  constexpr std::size_t kPublishersPerRound = 4;
  for (int round = 0; round < rounds; ++round) {
    TBoard board(kPublishersPerRound);
    const int firstId = round * 100;
    std::vector<std::thread> threads;
    for (int i = 0; i < kPooled; ++i) threads.emplace_back(PooledWorker, firstId + i, 5);
    for (int i = 0; i < kReaders; ++i) threads.emplace_back(Reader, std::cref(board), firstId);
    // A publisher's exit (its thread's clean-up) runs while readers read
    // what it made; the joins only keep the process end out of the race.
    for (std::size_t slot = 0; slot < kPublishersPerRound; ++slot) {
      threads.emplace_back(Publisher, std::ref(board), slot, firstId + static_cast<int>(slot));
    }
    for (std::thread& t : threads) t.join();
  }
  const int failures = gFailures.load();
  if (failures != 0) std::fprintf(stderr, "%d wrong strings\n", failures);
  return failures == 0 ? 0 : 1;
}
