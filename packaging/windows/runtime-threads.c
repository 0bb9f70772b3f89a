/* The POSIX thread calls that the C++ runtime's objects in the zip's static
 * library make (static locals' guards, the emergency pool of exceptions),
 * on Windows's own locks. The zip's library carries these in place of
 * winpthreads, whose objects are built for one C runtime (its thread start
 * calls msvcrt's _setjmp, which UCRT does not have): these call KERNEL32
 * alone, so the library links with a MinGW-w64 of either C runtime. The
 * runtime's objects call them by these names of their own, so that a
 * program's own winpthreads never meets them.
 *
 * The objects keep winpthreads' layouts and initial values: a mutex and a
 * condition variable are one pointer-sized word, -1, -2 or -3 until first
 * used (no state of Windows's locks is such a value: it would be a pointer
 * into the kernel's half of the address space), and a once flag a long,
 * 0 until its function has run. No call here takes a mutex twice on one
 * thread, so Windows's slim locks, which are not recursive, serve the
 * runtime's recursive one too. */
#include <errno.h>
#include <pthread.h>
#include <windows.h>

/* A winpthreads initial value made the initial value of Windows's lock in
 * the same word, once, whichever thread comes first. */
static void* initialised(void* word) {
  void* volatile* slot = (void* volatile*)word;
  void* value = *slot;
  if ((intptr_t)value < 0 && (intptr_t)value >= -3) {
    InterlockedCompareExchangePointer(slot, NULL, value);
  }
  return word;
}

int quorvaline_threads_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
  (void)attributes;
  InitializeSRWLock((SRWLOCK*)mutex);
  return 0;
}

int quorvaline_threads_mutex_destroy(pthread_mutex_t* mutex) {
  (void)mutex;
  return 0;
}

int quorvaline_threads_mutex_lock(pthread_mutex_t* mutex) {
  AcquireSRWLockExclusive((SRWLOCK*)initialised(mutex));
  return 0;
}

int quorvaline_threads_mutex_unlock(pthread_mutex_t* mutex) {
  ReleaseSRWLockExclusive((SRWLOCK*)mutex);
  return 0;
}

int quorvaline_threads_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  return SleepConditionVariableSRW((CONDITION_VARIABLE*)initialised(condition), (SRWLOCK*)mutex,
                                   INFINITE, 0)
             ? 0
             : EINVAL;
}

int quorvaline_threads_cond_broadcast(pthread_cond_t* condition) {
  WakeAllConditionVariable((CONDITION_VARIABLE*)initialised(condition));
  return 0;
}

enum { kOnceNotRun = 0, kOnceRunning = 1, kOnceDone = 2 };

int quorvaline_threads_once(pthread_once_t* once, void (*function)(void)) {
  volatile LONG* state = (volatile LONG*)once;
  if (InterlockedCompareExchange(state, kOnceRunning, kOnceNotRun) == kOnceNotRun) {
    function();
    InterlockedExchange(state, kOnceDone);
    return 0;
  }
  while (InterlockedCompareExchange(state, kOnceDone, kOnceDone) != kOnceDone) SwitchToThread();
  return 0;
}
