// The third system-specific file of mksfx: threads are Win32's on Windows, where the cross
// compiler's C++ library has none, and the standard library's elsewhere.
#include "tools/mksfx/compress/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace mksfx {
namespace {

// Both RunThreads versions sleep this long between calls to whileWaiting, which gives the "about
// every 100 ms" of RunJobs.
const unsigned kTickMs = 100;

// Hands out job numbers in order until they run out or one fails.
class JobQueue {
 public:
  // job_ keeps only a reference, so `job` must outlive the queue; RunJobs holds it for the whole
  // run. failures_ starts with one empty slot per job.
  JobQueue(size_t count, const std::function<void(size_t)>& job)
      : count_(count), job_(job), failures_(count) {}

  void Work() {
    while (!failed_) {
      // fetch_add gives each index to exactly one thread, and every thread returns once indexes
      // pass count_. failed_ is checked only before taking the next index, so jobs already running
      // still finish.
      const size_t i = next_.fetch_add(1);
      if (i >= count_) return;
      try {
        job_(i);
      } catch (...) {
        // Each slot belongs to one job, so no lock is needed; several jobs may fail before the
        // other threads see failed_.
        failures_[i] = std::current_exception();
        failed_ = true;
      }
    }
  }

  // The slots are scanned in index order, so the lowest failing index wins whichever thread failed
  // first: with jobs 3 and 1 failing, job 1's exception is thrown.
  void RethrowFirstFailure() const {
    for (const std::exception_ptr& failure : failures_)
      if (failure) std::rethrow_exception(failure);
  }

 private:
  const size_t count_;
  const std::function<void(size_t)>& job_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::vector<std::exception_ptr> failures_;  // each slot written by the thread that ran its job
};

#ifdef _WIN32

unsigned ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return unsigned(info.dwNumberOfProcessors);
}

DWORD WINAPI WorkerMain(LPVOID queue) {
  static_cast<JobQueue*>(queue)->Work();
  return 0;
}

void RunThreads(JobQueue& queue, unsigned threads, const std::function<void()>& whileWaiting) {
  std::vector<HANDLE> workers;
  for (unsigned i = 0; i < threads; ++i) {
    const HANDLE worker = CreateThread(nullptr, 0, WorkerMain, &queue, 0, nullptr);
    // When CreateThread fails, no more workers are added; those already made share the queue.
    if (worker == nullptr) break;
    workers.push_back(worker);
  }
  // With no worker thread at all, the calling thread runs every job itself and whileWaiting is not
  // called.
  if (workers.empty()) return queue.Work();
  // Waiting for all handles, with a timeout of kTickMs, loops until every worker has ended.
  while (WaitForMultipleObjects(DWORD(workers.size()), workers.data(), TRUE, kTickMs) ==
         WAIT_TIMEOUT)
    whileWaiting();
  for (HANDLE worker : workers) CloseHandle(worker);
}

#else

unsigned ProcessorCount() { return std::thread::hardware_concurrency(); }

void RunThreads(JobQueue& queue, unsigned threads, const std::function<void()>& whileWaiting) {
  std::mutex mutex;
  std::condition_variable ended;
  // Counts the workers still to report their end; each one decrements it under the mutex.
  unsigned running = threads;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) {
    try {
      workers.emplace_back([&] {
        queue.Work();
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        ended.notify_one();
      });
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(mutex);
      // Threads that never started, this one included, will never decrement. For example, threads
      // 4 with a failure at i 2 leaves running at 2, matching the two started workers.
      running -= threads - i;
      break;
    }
  }
  if (workers.empty()) return queue.Work();
  std::unique_lock<std::mutex> lock(mutex);
  // The predicate form returns false only on a timeout with workers still running. The lock is
  // released around whileWaiting so that workers can finish and decrement.
  while (!ended.wait_for(lock, std::chrono::milliseconds(kTickMs), [&] { return running == 0; })) {
    lock.unlock();
    whileWaiting();
    lock.lock();
  }
  lock.unlock();
  for (std::thread& worker : workers) worker.join();
}

#endif

}  // namespace

unsigned ThreadCount(unsigned requested) {
  // ProcessorCount can give 0 when hardware_concurrency cannot tell, and the clamp raises that to
  // 1.
  const unsigned count = requested != 0 ? requested : ProcessorCount();
  return std::clamp(count, 1u, kMaxThreads);
}

void RunJobs(size_t count, unsigned threads, const std::function<void(size_t)>& job,
             const std::function<void()>& whileWaiting) {
  if (count == 0) return;
  JobQueue queue(count, job);
  // No more threads than jobs: count 3 with 8 threads gives 3.
  RunThreads(queue, unsigned(std::min<size_t>(ThreadCount(threads), count)), whileWaiting);
  queue.RethrowFirstFailure();
}

}  // namespace mksfx
