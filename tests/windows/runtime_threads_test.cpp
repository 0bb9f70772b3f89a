// The thread calls that the zip's static library gives the C++ runtime in
// place of winpthreads (packaging/windows/runtime-threads.c), on the objects
// as the runtime makes them: each initial value winpthreads gives them, from
// many threads at once.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

extern "C" {
int quorvaline_threads_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes);
int quorvaline_threads_mutex_destroy(pthread_mutex_t* mutex);
int quorvaline_threads_mutex_lock(pthread_mutex_t* mutex);
int quorvaline_threads_mutex_unlock(pthread_mutex_t* mutex);
int quorvaline_threads_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex);
int quorvaline_threads_cond_broadcast(pthread_cond_t* condition);
int quorvaline_threads_once(pthread_once_t* once, void (*function)());
}

namespace {

constexpr int kThreads = 8;

// Runs `body` on kThreads threads let go at once.
template <typename Body>
void onThreads(Body body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&go, &body, i] {
      while (!go.load()) std::this_thread::yield();
      body(i);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
}

TEST(RuntimeThreads, MutexesOfEveryInitialValueExcludeEachOther) {
  struct Case {
    const char* name;
    bool initialisedByCall;
    pthread_mutex_t value;
  };
  const Case cases[] = {
      {"PTHREAD_MUTEX_INITIALIZER", false, PTHREAD_MUTEX_INITIALIZER},
      {"PTHREAD_ERRORCHECK_MUTEX_INITIALIZER", false, PTHREAD_ERRORCHECK_MUTEX_INITIALIZER},
      {"PTHREAD_RECURSIVE_MUTEX_INITIALIZER", false, PTHREAD_RECURSIVE_MUTEX_INITIALIZER},
      {"pthread_mutex_init", true, 0}};
  for (const Case& c : cases) {
    pthread_mutex_t mutex = c.value;
    if (c.initialisedByCall) {
      ASSERT_EQ(quorvaline_threads_mutex_init(&mutex, nullptr), 0);
    }
    long counter = 0;  // not atomic: only the mutex keeps the counts
    onThreads([&](int) {
      for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(quorvaline_threads_mutex_lock(&mutex), 0);
        const long seen = counter;
        if (i % 1000 == 0) std::this_thread::yield();  // let another try meanwhile
        counter = seen + 1;
        EXPECT_EQ(quorvaline_threads_mutex_unlock(&mutex), 0);
      }
    });
    EXPECT_EQ(counter, 20000L * kThreads) << c.name;
    EXPECT_EQ(quorvaline_threads_mutex_destroy(&mutex), 0) << c.name;
  }
}

// As the runtime's guard of static locals waits: a recursive mutex and a
// condition variable with their initial values, waiters woken by one
// broadcast.
TEST(RuntimeThreads, ABroadcastWakesEveryWaiter) {
  pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER;
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
  bool done = false;
  std::atomic<int> waiting{0}, woken{0};
  std::thread waker([&] {
    while (waiting.load() < kThreads) std::this_thread::yield();
    quorvaline_threads_mutex_lock(&mutex);
    done = true;
    quorvaline_threads_cond_broadcast(&condition);
    quorvaline_threads_mutex_unlock(&mutex);
  });
  onThreads([&](int) {
    quorvaline_threads_mutex_lock(&mutex);
    ++waiting;
    while (!done) EXPECT_EQ(quorvaline_threads_cond_wait(&condition, &mutex), 0);
    quorvaline_threads_mutex_unlock(&mutex);
    ++woken;
  });
  waker.join();
  EXPECT_EQ(woken.load(), kThreads);
}

std::atomic<int> onceRuns{0};
void runOnce() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ++onceRuns;
}

// The function runs once, and no thread goes on before it has ended.
TEST(RuntimeThreads, OnceRunsItsFunctionOnceAndTheOthersWaitForIt) {
  pthread_once_t once = PTHREAD_ONCE_INIT;
  std::atomic<int> sawItRun{0};
  onThreads([&](int) {
    EXPECT_EQ(quorvaline_threads_once(&once, runOnce), 0);
    if (onceRuns.load() == 1) ++sawItRun;
  });
  EXPECT_EQ(onceRuns.load(), 1);
  EXPECT_EQ(sawItRun.load(), kThreads);
  EXPECT_EQ(quorvaline_threads_once(&once, runOnce), 0);
  EXPECT_EQ(onceRuns.load(), 1);
}

}  // namespace
