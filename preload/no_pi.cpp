// no_pi: preloaded into a dynamically linked program, this library takes the
// place of the C library's pthread_mutex_init. Every mutex initialised with
// an attribute object is created with the protocol PTHREAD_PRIO_NONE (no
// priority inheritance, no priority ceiling); type, process-shared setting,
// robustness and every other attribute travel unchanged in a local copy of
// the caller's attribute object, which is only read. The result of the next
// definition (normally the C library's) is returned unchanged.
//
// When the dynamic linker finds no next definition, the call returns ENOSYS
// and calls nothing.
//
// Built with the C library only: no C++ runtime, no exceptions, no function
// statics, and pthread_mutex_init as the one exported, unversioned symbol.

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

namespace {

using TMutexInit = int (*)(pthread_mutex_t*, const pthread_mutexattr_t*);

// The next pthread_mutex_init in the search order: looked up on the first
// call, then kept. Threads racing through their first call may each look it
// up; they all store the same value, so atomic access is all that is needed.
TMutexInit gNextMutexInit = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_mutex_init(pthread_mutex_t* mutex,
                                                                         const pthread_mutexattr_t* attr) noexcept {
  TMutexInit next = __atomic_load_n(&gNextMutexInit, __ATOMIC_ACQUIRE);
  if (next == nullptr) {
    next = reinterpret_cast<TMutexInit>(dlsym(RTLD_NEXT, "pthread_mutex_init"));
    if (next == nullptr) return ENOSYS;
    __atomic_store_n(&gNextMutexInit, next, __ATOMIC_RELEASE);
  }
  if (attr == nullptr) return next(mutex, nullptr);

  pthread_mutexattr_t withoutPriority = *attr;
  // A failure leaves the copy's protocol as it was; the next definition then
  // decides, which is all the caller could have had without this library.
  (void)pthread_mutexattr_setprotocol(&withoutPriority, PTHREAD_PRIO_NONE);
  return next(mutex, &withoutPriority);
}
