// mutex_probe: looks, from inside a dynamically linked program, at the
// mutexes pthread_mutex_init makes. The one argument says what to expect:
//   preloaded   no_pi_preload is in LD_PRELOAD: priority inheritance and
//               priority protection are dropped, everything else is kept
//   plain       no interposer: every mutex gets the protocol it asked for
//               (the baseline that shows the checks can fail)
//   race        no_pi_preload preloaded; fresh processes whose threads all
//               make the process's first call at the same moment
//   next-error  no_pi_preload, then mutex_init_stand_in in LD_PRELOAD: the
//               stand-in's error comes back unchanged, and it was handed a
//               copy of the attributes with the protocol set to none
// Exit status 0 when every check holds; each failed check is one line on
// stderr.
//
// The protocol a mutex was created with is read two ways that must agree:
// the kind bits the C library stores in the mutex at initialisation, and
// what the mutex does (see ProtocolOf).

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "mutex_init_stand_in.h"

namespace {

// The C library's mutex kind bits (its internal names in the comments).
constexpr int kKindTypeMask = 3;         // PTHREAD_MUTEX_KIND_MASK_NP
constexpr int kKindRobust = 16;          // PTHREAD_MUTEX_ROBUST_NORMAL_NP
constexpr int kKindPrioInherit = 32;     // PTHREAD_MUTEX_PRIO_INHERIT_NP
constexpr int kKindPrioProtect = 64;     // PTHREAD_MUTEX_PRIO_PROTECT_NP
constexpr int kKindProcessShared = 128;  // PTHREAD_MUTEX_PSHARED_BIT

const char* gMode = "mutex_probe";
int gChecks = 0;
int gFailures = 0;

__attribute__((format(printf, 2, 3))) void Check(bool ok, const char* format, ...) {
  ++gChecks;
  if (ok) return;
  ++gFailures;
  std::fprintf(stderr, "%s: FAILED: ", gMode);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

const char* ProtocolName(int protocol) {
  switch (protocol) {
    case PTHREAD_PRIO_NONE:
      return "none";
    case PTHREAD_PRIO_INHERIT:
      return "inherit";
    case PTHREAD_PRIO_PROTECT:
      return "protect";
    default:
      return "unclear";
  }
}

// The protocol an initialised, unlocked mutex was created with, or -1 when
// the two views disagree. Behaviour: only a priority-protection mutex has a
// ceiling to read back (the others answer EINVAL); a priority-inheritance
// mutex holds its owner's thread id in the lock word while locked (the kernel
// reads it to find whom to boost), a plain one holds 1. A robust mutex keeps
// the thread id too, so for it the kind bits alone decide between the two.
int ProtocolOf(pthread_mutex_t* mutex, const char* what) {
  const int kind = mutex->__data.__kind;
  const int byKind = (kind & kKindPrioProtect) != 0   ? PTHREAD_PRIO_PROTECT
                     : (kind & kKindPrioInherit) != 0 ? PTHREAD_PRIO_INHERIT
                                                      : PTHREAD_PRIO_NONE;
  int ceiling = 0;
  int byBehaviour = -1;
  int lockWord = 0;
  if (pthread_mutex_getprioceiling(mutex, &ceiling) == 0) {
    byBehaviour = PTHREAD_PRIO_PROTECT;
  } else if (pthread_mutex_lock(mutex) == 0) {
    lockWord = mutex->__data.__lock;
    pthread_mutex_unlock(mutex);
    if (lockWord == gettid())
      byBehaviour = (kind & kKindRobust) != 0 ? byKind : PTHREAD_PRIO_INHERIT;
    else if (lockWord == 1)
      byBehaviour = PTHREAD_PRIO_NONE;
  }
  if (byKind == byBehaviour) return byKind;
  Check(false, "%s: kind bits 0x%x say %s, behaviour says %s (locked word %d, thread %d)", what, kind,
        ProtocolName(byKind), ProtocolName(byBehaviour), lockWord, gettid());
  return -1;
}

// A deadline 200 ms from now, for locks that could otherwise wait forever.
timespec SoonAfterNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_nsec += 200'000'000;
  if (now.tv_nsec >= 1'000'000'000) {
    now.tv_nsec -= 1'000'000'000;
    ++now.tv_sec;
  }
  return now;
}

bool SameBytes(const pthread_mutexattr_t& a, const pthread_mutexattr_t& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The file that defines the pthread_mutex_init calls bind to.
const char* MutexInitProvider() {
  Dl_info info{};
  void* symbol = dlsym(RTLD_DEFAULT, "pthread_mutex_init");
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

void CheckProvider(const char* wanted) {
  const char* provider = MutexInitProvider();
  Check(std::strstr(provider, wanted) != nullptr, "pthread_mutex_init comes from '%s', want a file named like '%s'",
        provider, wanted);
}

// Each protocol asked for in an attribute object: the mutex gets none when
// `dropped`, else what was asked; the caller's object keeps every bit.
void CheckProtocols(bool dropped) {
  const int ceilingAsked = sched_get_priority_min(SCHED_FIFO) + 2;
  const int kAsked[] = {PTHREAD_PRIO_INHERIT, PTHREAD_PRIO_PROTECT, PTHREAD_PRIO_NONE};
  for (int asked : kAsked) {
    const char* name = ProtocolName(asked);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    Check(pthread_mutexattr_setprotocol(&attr, asked) == 0, "%s: setprotocol failed", name);
    if (asked == PTHREAD_PRIO_PROTECT)
      Check(pthread_mutexattr_setprioceiling(&attr, ceilingAsked) == 0, "%s: setprioceiling failed", name);
    const pthread_mutexattr_t before = attr;

    pthread_mutex_t mutex;
    const int result = pthread_mutex_init(&mutex, &attr);
    Check(result == 0, "%s: pthread_mutex_init gave %d, want 0", name, result);
    if (result == 0) {
      const int want = dropped ? PTHREAD_PRIO_NONE : asked;
      const int got = ProtocolOf(&mutex, name);
      Check(got == want, "attribute asking for %s: mutex has protocol %s, want %s", name, ProtocolName(got),
            ProtocolName(want));
      pthread_mutex_destroy(&mutex);
    }

    Check(SameBytes(attr, before), "%s: the caller's attribute object changed", name);
    int protocolAfter = -1;
    pthread_mutexattr_getprotocol(&attr, &protocolAfter);
    Check(protocolAfter == asked, "%s: the attribute object now reads protocol %s", name, ProtocolName(protocolAfter));
    if (asked == PTHREAD_PRIO_PROTECT) {
      int ceilingAfter = -1;
      pthread_mutexattr_getprioceiling(&attr, &ceilingAfter);
      Check(ceilingAfter == ceilingAsked, "%s: the attribute object now reads ceiling %d, want %d", name, ceilingAfter,
            ceilingAsked);
    }
    pthread_mutexattr_destroy(&attr);
  }
}

// The type travels in the copy: a recursive mutex can be locked again by its
// owner, an error-checking one reports EDEADLK; both refuse an unlock by a
// thread that does not hold them.
void CheckTypes(bool dropped) {
  const struct {
    const char* name;
    int type;
    int secondLock;
    int unlocks;
  } kCases[] = {
      {"recursive", PTHREAD_MUTEX_RECURSIVE, 0, 2},
      {"error-checking", PTHREAD_MUTEX_ERRORCHECK, EDEADLK, 1},
  };
  for (const auto& c : kCases) {
    const timespec deadline = SoonAfterNow();
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, c.type);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_t mutex;
    const int result = pthread_mutex_init(&mutex, &attr);
    Check(result == 0, "%s: pthread_mutex_init gave %d, want 0", c.name, result);
    if (result != 0) continue;

    Check((mutex.__data.__kind & kKindTypeMask) == c.type, "%s: kind bits 0x%x, want type %d", c.name,
          mutex.__data.__kind, c.type);
    const int want = dropped ? PTHREAD_PRIO_NONE : PTHREAD_PRIO_INHERIT;
    Check(ProtocolOf(&mutex, c.name) == want, "%s: protocol is not %s", c.name, ProtocolName(want));

    Check(pthread_mutex_lock(&mutex) == 0, "%s: first lock failed", c.name);
    // Timed, so that a mutex that lost its type fails the check, not the run.
    const int second = pthread_mutex_timedlock(&mutex, &deadline);
    Check(second == c.secondLock, "%s: second lock by the owner gave %d, want %d", c.name, second, c.secondLock);
    for (int i = 0; i < c.unlocks; ++i) Check(pthread_mutex_unlock(&mutex) == 0, "%s: unlock %d failed", c.name, i + 1);
    const int extra = pthread_mutex_unlock(&mutex);
    Check(extra == EPERM, "%s: unlocking a free mutex gave %d, want EPERM", c.name, extra);
    pthread_mutex_destroy(&mutex);
    pthread_mutexattr_destroy(&attr);
  }
}

void* LockAndLeave(void* mutex) {
  pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex));
  return nullptr;
}

// Robustness and the process-shared setting travel in the copy too: the
// owner's death is reported to the next locker, and the shared bit is set.
void CheckRobustAndShared(bool dropped) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
  pthread_mutex_t mutex;
  const int result = pthread_mutex_init(&mutex, &attr);
  Check(result == 0, "robust: pthread_mutex_init gave %d, want 0", result);
  if (result != 0) return;

  const int kind = mutex.__data.__kind;
  Check((kind & kKindRobust) != 0 && (kind & kKindProcessShared) != 0,
        "robust: kind bits 0x%x lack the robust or the shared bit", kind);
  const int want = dropped ? PTHREAD_PRIO_NONE : PTHREAD_PRIO_INHERIT;
  Check(ProtocolOf(&mutex, "robust") == want, "robust: protocol is not %s", ProtocolName(want));

  pthread_t owner;
  pthread_create(&owner, nullptr, LockAndLeave, &mutex);
  pthread_join(owner, nullptr);
  // trylock: a mutex that lost its robustness stays held by the dead thread.
  const int locked = pthread_mutex_trylock(&mutex);
  Check(locked == EOWNERDEAD, "robust: locking after the owner died gave %d, want EOWNERDEAD", locked);
  if (locked == EOWNERDEAD) pthread_mutex_consistent(&mutex);
  pthread_mutex_unlock(&mutex);
  pthread_mutex_destroy(&mutex);
  pthread_mutexattr_destroy(&attr);
}

// A null attribute pointer gives the default mutex, byte for byte the static
// initialiser, exactly as the C library alone makes it.
void CheckNullAttribute() {
  pthread_mutex_t mutex;
  std::memset(&mutex, 0xA5, sizeof mutex);
  const int result = pthread_mutex_init(&mutex, nullptr);
  Check(result == 0, "null attribute: pthread_mutex_init gave %d, want 0", result);
  const pthread_mutex_t initialiser = PTHREAD_MUTEX_INITIALIZER;
  Check(std::memcmp(&mutex, &initialiser, sizeof mutex) == 0,
        "null attribute: the mutex differs from PTHREAD_MUTEX_INITIALIZER");
  Check(pthread_mutex_trylock(&mutex) == 0, "null attribute: trylock of a free mutex failed");
  const int busy = pthread_mutex_trylock(&mutex);
  Check(busy == EBUSY, "null attribute: trylock of a held mutex gave %d, want EBUSY", busy);
  pthread_mutex_unlock(&mutex);
  pthread_mutex_destroy(&mutex);
}

void CheckNextError() {
  const auto lastCall = reinterpret_cast<const TStandInCall* (*)()>(dlsym(RTLD_DEFAULT, kStandInLastCallName));
  Check(lastCall != nullptr, "mutex_init_stand_in is not loaded (it must follow no_pi_preload in LD_PRELOAD)");
  if (lastCall == nullptr) return;

  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
  pthread_mutex_t mutex;
  int result = pthread_mutex_init(&mutex, &attr);
  Check(result == kStandInError, "with attributes: got %d, want the stand-in's %d", result, kStandInError);
  TStandInCall call = *lastCall();
  Check(call.Calls == 1, "with attributes: the stand-in was called %d times, want 1", call.Calls);
  Check(call.Mutex == &mutex, "with attributes: the stand-in got another mutex pointer");
  Check(call.Attr != nullptr && call.Attr != &attr, "with attributes: the stand-in got %s, want a copy",
        call.Attr == nullptr ? "null" : "the caller's object");
  Check(call.Protocol == PTHREAD_PRIO_NONE, "with attributes: the stand-in got protocol %s, want none",
        ProtocolName(call.Protocol));
  Check(call.Type == PTHREAD_MUTEX_RECURSIVE, "with attributes: the stand-in got type %d, want recursive", call.Type);
  int protocolAfter = -1;
  pthread_mutexattr_getprotocol(&attr, &protocolAfter);
  Check(protocolAfter == PTHREAD_PRIO_INHERIT, "the caller's attribute object now reads protocol %s",
        ProtocolName(protocolAfter));

  result = pthread_mutex_init(&mutex, nullptr);
  Check(result == kStandInError, "null attribute: got %d, want the stand-in's %d", result, kStandInError);
  call = *lastCall();
  Check(call.Calls == 2, "null attribute: the stand-in was called %d times in all, want 2", call.Calls);
  Check(call.Mutex == &mutex && call.Attr == nullptr,
        "null attribute: the stand-in did not get the caller's mutex and a null attribute pointer");
  pthread_mutexattr_destroy(&attr);
}

constexpr int kRaceThreads = 8;
constexpr int kRaceRounds = 25;

struct TRacer {
  pthread_barrier_t* start;
  pthread_mutexattr_t* attr;
  pthread_mutex_t mutex;
  int result;
};

void* InitAfterBarrier(void* arg) {
  auto* racer = static_cast<TRacer*>(arg);
  pthread_barrier_wait(racer->start);
  racer->result = pthread_mutex_init(&racer->mutex, racer->attr);
  return nullptr;
}

// One fresh process: nothing has called pthread_mutex_init yet, so the
// threads released together race through the lookup of the next definition.
int RaceOnce() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
  pthread_barrier_t start;
  pthread_barrier_init(&start, nullptr, kRaceThreads);
  TRacer racers[kRaceThreads];
  pthread_t threads[kRaceThreads];
  for (int i = 0; i < kRaceThreads; ++i) {
    racers[i] = TRacer{&start, &attr, {}, -1};
    pthread_create(&threads[i], nullptr, InitAfterBarrier, &racers[i]);
  }
  for (pthread_t thread : threads) pthread_join(thread, nullptr);
  for (int i = 0; i < kRaceThreads; ++i) {
    Check(racers[i].result == 0, "thread %d: pthread_mutex_init gave %d, want 0", i, racers[i].result);
    if (racers[i].result == 0)
      Check(ProtocolOf(&racers[i].mutex, "race") == PTHREAD_PRIO_NONE, "thread %d: the mutex kept priority inheritance",
            i);
  }
  return gFailures == 0 ? 0 : 1;
}

void CheckRace() {
  for (int round = 0; round < kRaceRounds; ++round) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) std::_Exit(RaceOnce());
    int status = 0;
    const bool passed =
        child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    Check(passed, "round %d of %d: a racing process failed", round + 1, kRaceRounds);
    if (!passed) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 2 ? argv[1] : "";
  gMode = mode;
  if (std::strcmp(mode, "preloaded") == 0 || std::strcmp(mode, "plain") == 0) {
    const bool dropped = std::strcmp(mode, "preloaded") == 0;
    CheckProvider(dropped ? "no_pi_preload" : "libc.so");
    CheckProtocols(dropped);
    CheckTypes(dropped);
    CheckRobustAndShared(dropped);
    CheckNullAttribute();
  } else if (std::strcmp(mode, "race") == 0) {
    CheckProvider("no_pi_preload");
    CheckRace();
  } else if (std::strcmp(mode, "next-error") == 0) {
    CheckProvider("no_pi_preload");
    CheckNextError();
  } else {
    std::fprintf(stderr, "usage: mutex_probe preloaded|plain|race|next-error\n");
    return 2;
  }
  if (gFailures != 0) {
    std::fprintf(stderr, "%s: %d of %d checks failed\n", mode, gFailures, gChecks);
    return 1;
  }
  std::printf("%s: all %d checks passed\n", mode, gChecks);
  return 0;
}
