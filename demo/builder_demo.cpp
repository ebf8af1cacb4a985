// builder_demo: shows the string builder at work on mixed text (ASCII,
// Cyrillic, numbers, line breaks), prints that text with the builder's count
// and capacity, then times 100000 text appends to the builder against 10000
// concatenations of a plain byte string.
//
// Takes no arguments and reads no input. Every write to standard output is
// checked; a failed write (or any other error) ends the program with a
// non-zero status, and "Done." is then never written.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "u4.h"

namespace {

u4::TU4StringBuilder* gBuilder = nullptr;
std::int32_t gCounter = 0;
double gStartTime = 0;  // days
double gElapsed = 0;    // milliseconds
std::string gText;

// Writes all of `bytes` to standard output; raises on any failure.
void Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      throw std::system_error(written < 0 ? errno : EIO, std::generic_category(),
                              "builder_demo: writing to standard output");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteLine(std::string_view text) {
  Write(text);
  Write("\n");
}

std::string Decimal(std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  return std::string(digits, result.ptr);
}

std::string Milliseconds(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f ms", value);
  return text;
}

// The wall clock as days (and the fraction of a day) since 1970-01-01 UTC,
// read to the millisecond.
double NowInDays() {
  using namespace std::chrono;
  const auto sinceEpoch = floor<milliseconds>(system_clock::now().time_since_epoch());
  return static_cast<double>(sinceEpoch.count()) / 86400000.0;
}

double ElapsedMilliseconds(double startDays) { return (NowInDays() - startDays) * 86400 * 1000; }

void FillAndTime() {
  u4::TU4StringBuilder& b = *gBuilder;
  b.Append("Hello, ");
  b.Append("мир!");
  b.AppendLine();
  b.Append("Numbers:");
  for (gCounter = 1; gCounter <= 5; ++gCounter) {
    b.Append(" ");
    b.AppendInt(gCounter);
  }
  b.AppendLine();
  b.AppendLine();
  for (gCounter = 1; gCounter <= 10; ++gCounter) {
    b.Append("[");
    b.AppendInt(gCounter);
    b.Append("] ");
    b.AppendLine("event line");
  }

  gText = b.ToUTF8().Bytes();
  WriteLine(gText);
  WriteLine("Count (chars): " + Decimal(b.Count()));
  WriteLine("Capacity:      " + Decimal(b.Capacity()));
  WriteLine("");

  b.Clear();
  gStartTime = NowInDays();
  for (gCounter = 1; gCounter <= 100000; ++gCounter) b.Append("x");
  gElapsed = ElapsedMilliseconds(gStartTime);
  WriteLine("Append 100000 chars: " + Milliseconds(gElapsed));
  WriteLine("Result length: " + Decimal(b.Count()));
  WriteLine("");

  gStartTime = NowInDays();
  gText = "";
  for (gCounter = 1; gCounter <= 10000; ++gCounter) gText = std::move(gText) + "x";
  gElapsed = ElapsedMilliseconds(gStartTime);
  WriteLine("String concat 10000 chars: " + Milliseconds(gElapsed));
  WriteLine("");
}

}  // namespace

// An error is meant to leave main uncaught: the runtime reports it and the
// exit status is non-zero.
int main() {  // NOLINT(bugprone-exception-escape)
  WriteLine("=== u4builder test ===");
  WriteLine("");
  gBuilder = new u4::TU4StringBuilder(64);
  // The builder goes on every way out; an error then leaves main uncaught.
  try {
    FillAndTime();
  } catch (...) {
    delete gBuilder;
    gBuilder = nullptr;
    throw;
  }
  delete gBuilder;
  gBuilder = nullptr;
  WriteLine("Done.");
  return 0;
}
