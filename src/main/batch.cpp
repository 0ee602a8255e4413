#include "main/batch.h"

#include <future>
#include <memory>
#include <vector>

#include "main/args.h"
#include "main/cpu_count.h"
#include "main/fatal.h"
#include "main/file_system.h"
#include "main/pipeline.h"
#include "main/thread_pool.h"
#include "main/walk.h"

namespace velmark {

namespace {

constexpr int FATAL_EXIT_STATUS = 101;

}  // namespace

int run_batch(int argc, char** argv) {
  std::unique_ptr<ThreadPool> pool;
  try {
    pool = must(ThreadPool::create(available_cpus()), "Failed building the Runtime");
    const Args args = Args::parse(argc, argv);
    must(create_dir_all(args.output_dir.native()), "Could not create directory");

    std::vector<std::future<TaskOutcome>> tasks;
    walk(args.input_dir, [&](WalkEntry entry) {
      if (!is_readme(entry)) return;
      tasks.push_back(pool->submit(
          [entry = std::move(entry), output_dir = args.output_dir] { process_file(entry, output_dir); }));
    });
    // Every task is waited for, so one failing conversion never costs the others
    // their output. Failures were reported by the tasks and leave the status at 0.
    for (auto& task : tasks) task.wait();
    pool->shut_down();
    return 0;
  } catch (const FatalFailure&) {
    if (pool) pool->shut_down();
    return FATAL_EXIT_STATUS;
  }
}

}  // namespace velmark
