// mutex_init_stand_in: a pthread_mutex_init that fails on purpose. Preloaded
// after no_pi_preload, it becomes the interposer's next definition, notes
// what it was handed and answers kStandInError, an error number the C
// library's initialiser never gives.
#pragma once

#include <cerrno>

// What the stand-in saw on its latest call.
struct TStandInCall {
  int Calls;          // calls so far
  const void* Mutex;  // mutex pointer handed on
  const void* Attr;   // attribute pointer handed on: null, or the interposer's copy
  int Protocol;       // protocol read from that attribute object, -1 when null
  int Type;           // mutex type read from it, -1 when null
};

constexpr int kStandInError = EXDEV;

// Exported by the stand-in; the probe finds it with dlsym so that it does not
// have to link the stand-in.
extern "C" const TStandInCall* MutexInitStandInLastCall() noexcept;
constexpr const char* kStandInLastCallName = "MutexInitStandInLastCall";
