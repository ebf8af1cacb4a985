#include "mutex_init_stand_in.h"

#include <pthread.h>

namespace {
TStandInCall gLastCall = {0, nullptr, nullptr, -1, -1};
}  // namespace

extern "C" const TStandInCall* MutexInitStandInLastCall() noexcept { return &gLastCall; }

// Single-threaded use only: the probe calls it from its main thread.
extern "C" int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attr) noexcept {
  int protocol = -1;
  int type = -1;
  if (attr != nullptr) {
    pthread_mutexattr_getprotocol(attr, &protocol);
    pthread_mutexattr_gettype(attr, &type);
  }
  gLastCall = {gLastCall.Calls + 1, mutex, attr, protocol, type};
  return kStandInError;
}
