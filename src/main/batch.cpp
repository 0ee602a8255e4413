#include "main/batch.h"

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "main/cpu_count.h"
#include "main/fatal.h"
#include "main/file_system.h"
#include "main/pipeline.h"
#include "main/thread_pool.h"
#include "main/walk.h"

namespace velmark {

namespace {

// One conversion task; every report it writes names its README. An exception that
// is not a reported failure (memory running out, say) is reported here, while the
// README is still known.
void convert(const WalkEntry& entry, const std::filesystem::path& output_dir) {
  const ReportsAboutReadme about(entry.path.native());
  try {
    process_file(entry, output_dir);
  } catch (const FatalFailure&) {
    throw;
  } catch (const std::exception& error) {
    fail(std::string("task ended by an exception: ") + error.what(), SourceLocation::current());
  }
}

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
          [entry = std::move(entry), output_dir = args.output_dir] { convert(entry, output_dir); }));
    });
    // Every task is waited for, so one failing conversion never costs the others
    // their output; each failure was reported by its task.
    bool all_converted = true;
    for (auto& task : tasks) {
      if (task.get() != TaskOutcome::Succeeded) all_converted = false;
    }
    pool->shut_down();
    return all_converted ? EXIT_ALL_CONVERTED : EXIT_SOME_NOT_CONVERTED;
  } catch (const FatalFailure&) {
    if (pool) pool->shut_down();
    return EXIT_FATAL;
  }
}

}  // namespace velmark
