/*
 * Exercises the pool from submission to shutdown, with lambdas as tasks and a future per task that
 * yields its outcome. Tasks report back through locals captured by reference, so a test waits on
 * the futures before it reads those locals or lets them go. Pools of one worker are used where the
 * order of tasks has to be certain.
 */
#include "main/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "system/fatal.h"

namespace velmark {
namespace {

std::unique_ptr<ThreadPool> make_pool(std::size_t workers) { return ThreadPool::start(workers); }

TEST(ThreadPool, RunsEveryTaskOnANamedWorker) {
  auto pool = make_pool(3);
  EXPECT_EQ(pool->worker_count(), 3u);
  std::atomic<int> ran{0};
  std::atomic<int> misnamed{0};
  std::vector<std::future<TaskOutcome>> outcomes;
  for (int i = 0; i < 50; ++i) {
    outcomes.push_back(pool->submit([&] {
      // Linux limits a thread name to 16 bytes with its terminating null, so this buffer holds any
      // name.
      char name[16] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof(name));
      if (std::string(name) != WORKER_THREAD_NAME || thread_report_name() != WORKER_THREAD_NAME) ++misnamed;
      ++ran;
    }));
  }
  for (auto& outcome : outcomes) EXPECT_EQ(outcome.get(), TaskOutcome::Succeeded);
  EXPECT_EQ(ran.load(), 50);
  EXPECT_EQ(misnamed.load(), 0);
  // Report names belong to threads: naming the workers must leave the submitting thread's name
  // alone.
  EXPECT_EQ(thread_report_name(), "main");
}

TEST(ThreadPool, FailuresAreOutcomesAndTheWorkersGoOn) {
  // With a single worker, the last task can succeed only if the pool still runs tasks after both
  // failures.
  auto pool = make_pool(1);
  auto failed = pool->submit([] { throw FatalFailure(); });
  auto thrown = pool->submit([] { throw std::runtime_error("boom"); });  // reported on stderr
  auto fine = pool->submit([] {});
  EXPECT_EQ(failed.get(), TaskOutcome::Failed);
  EXPECT_EQ(thrown.get(), TaskOutcome::Failed);
  EXPECT_EQ(fine.get(), TaskOutcome::Succeeded);
}

TEST(ThreadPool, ShutDownFinishesTheRunningTaskAndDropsQueuedOnes) {
  auto pool = make_pool(1);
  std::promise<void> started;
  std::promise<void> release;
  auto running = pool->submit([&] {
    started.set_value();
    release.get_future().wait();
  });
  auto queued = pool->submit([] { ADD_FAILURE() << "a dropped task ran"; });
  // Without this wait the shutdown could come before the first task has started, and drop it as
  // well.
  started.get_future().wait();
  // The running task is let go only once the shutdown has dropped the queued one.
  std::thread releaser([&] {
    queued.wait();
    release.set_value();
  });
  // The release comes from another thread because this call may block until the running task ends.
  // A shutdown that waited for the worker before dropping the queue would hang here.
  pool->shut_down();
  releaser.join();
  EXPECT_EQ(running.get(), TaskOutcome::Succeeded);
  EXPECT_EQ(queued.get(), TaskOutcome::Dropped);
  // A task submitted after shutdown must still get a settled future, or this get() would block
  // forever.
  EXPECT_EQ(pool->submit([] {}).get(), TaskOutcome::Dropped);
}

TEST(ThreadPool, ZeroWorkersMeansOne) { EXPECT_EQ(make_pool(0)->worker_count(), 1u); }

}  // namespace
}  // namespace velmark
