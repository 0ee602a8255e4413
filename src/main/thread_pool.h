// A set of worker threads running queued tasks, one task start to end per worker.
//
// Tasks report their own failures (see fatal.h); the pool turns the FatalFailure they
// throw into a Failed outcome, so a failing task never takes a worker or the process
// down. The queue is unbounded: the caller decides how many tasks it starts.
//
// The pool runs with the workers the system lets it start: under a process limit
// (`prlimit --nproc`) that may be fewer than asked for, or none, and with none every
// task runs on the thread that submits it.
//
// Thread safety: submit() and shut_down() are called from one owning thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace velmark {

// The one name every worker thread carries (at most 15 bytes, the kernel's limit).
inline constexpr std::string_view WORKER_THREAD_NAME = "velmark-worker";

enum class TaskOutcome {
  Succeeded,
  Failed,   // the task reported its failure
  Dropped,  // the pool shut down before the task began
};

class ThreadPool {
 public:
  // Starts `workers` threads (at least one), or as many of them as can be started
  // before the first that cannot; that may be none.
  static std::unique_ptr<ThreadPool> start(std::size_t workers);

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  // Queues `task`; the future becomes ready when it has run or was dropped. Without
  // workers the task runs here and now, and the future is ready on return.
  std::future<TaskOutcome> submit(std::function<void()> task);

  // Stops beginning tasks: running ones finish, queued ones are dropped. Returns
  // once every worker has ended. Calling it again does nothing.
  void shut_down();

  [[nodiscard]] std::size_t worker_count() const { return workers_.size(); }

 private:
  struct Job {
    std::function<void()> task;
    std::promise<TaskOutcome> outcome;
  };

  ThreadPool() = default;
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace velmark
