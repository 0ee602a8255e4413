#include "main/thread_pool.h"

#include <pthread.h>

#include <new>
#include <string>
#include <system_error>

#include "system/fatal.h"

namespace velmark {

namespace {

TaskOutcome run_task(const std::function<void()>& task) {
  try {
    task();
    return TaskOutcome::Succeeded;
  } catch (const FatalFailure&) {
    return TaskOutcome::Failed;  // already reported by the task
  } catch (const std::bad_alloc&) {
    report_out_of_memory(SourceLocation::current());
    return TaskOutcome::Failed;
  } catch (const std::exception& error) {
    report_fatal("task ended by an exception", error.what(), SourceLocation::current());
    return TaskOutcome::Failed;
  } catch (...) {
    report_fatal("task ended by an unknown exception", SourceLocation::current());
    return TaskOutcome::Failed;
  }
}

}  // namespace

std::unique_ptr<ThreadPool> ThreadPool::start(std::size_t workers) {
  std::unique_ptr<ThreadPool> pool(new ThreadPool());
  if (workers == 0) workers = 1;
  pool->workers_.reserve(workers);
  try {
    for (std::size_t i = 0; i < workers; ++i)
      pool->workers_.emplace_back([raw = pool.get()] { raw->work(); });
  } catch (const std::system_error&) {
    // EAGAIN under a limit on processes or threads: the run goes on with the workers
    // that did start, or on the submitting thread alone. The slower run is the
    // limit's doing and says nothing.
  }
  return pool;
}

ThreadPool::~ThreadPool() { shut_down(); }

std::future<TaskOutcome> ThreadPool::submit(std::function<void()> task) {
  Job job{std::move(task), {}};
  auto future = job.outcome.get_future();
  if (workers_.empty()) {
    job.outcome.set_value(stopping_ ? TaskOutcome::Dropped : run_task(job.task));
    return future;
  }
  {
    const std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      wake_.notify_one();
      return future;
    }
  }
  job.outcome.set_value(TaskOutcome::Dropped);
  return future;
}

void ThreadPool::shut_down() {
  std::deque<Job> dropped;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& job : dropped) job.outcome.set_value(TaskOutcome::Dropped);
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void ThreadPool::work() {
  const std::string name(WORKER_THREAD_NAME);
  // The name is cosmetic (it shows in ps and debuggers); failing to set it changes nothing.
  static_cast<void>(::pthread_setname_np(::pthread_self(), name.c_str()));
  set_thread_report_name(WORKER_THREAD_NAME);
  while (true) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    // Moved straight out of the queue: a default-made Job would allocate a promise's
    // state, and a worker's first allocation reserves its own malloc arena (64 MiB
    // of address space), which under an address-space limit can keep the later
    // workers from starting at all.
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job.outcome.set_value(run_task(job.task));
  }
}

}  // namespace velmark
