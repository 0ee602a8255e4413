#include "main/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "cli/args.h"
#include "main/descriptor_budget.h"
#include "main/output_name.h"
#include "main/pipeline.h"
#include "main/thread_pool.h"
#include "main/walk.h"
#include "system/cpu_count.h"
#include "system/fatal.h"
#include "system/file_system.h"
#include "system/output_file.h"
#include "system/temp_files.h"
#include "system/whole_write.h"
#include "text/case_fold.h"
#include "text/printable.h"

namespace velmark {

namespace {

// One conversion task; every report it writes names its README. An exception that
// is not a reported failure (memory running out, say) is reported here, while the
// README is still known.
void convert(const WalkEntry& entry, const std::filesystem::path& output_dir,
             const std::optional<std::string>& output_name, RunFiles& run_files) {
  const ReportsAboutReadme about(entry.path.native());
  try {
    process_file(entry, output_dir, output_name, &run_files);
  } catch (const FatalFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    report_out_of_memory(SourceLocation::current());
    throw FatalFailure();
  } catch (const std::exception& error) {
    fail("task ended by an exception", error.what(), SourceLocation::current());
  }
}

void report_about(const WalkEntry& entry, std::string_view message, const SourceLocation& where) {
  report_fatal(message, where, ReportSubject{README_LABEL, entry.path.native()});
}

// The conversions of one run, started as the walk finds their READMEs. Output names
// are settled here, on the main thread, before a task starts: the first README in
// walk order to come to a name claims it, so no two tasks ever write one path and
// which README a name holds does not depend on timing. In an output directory
// that folds case, names are claimed by their simple case folding, as the
// directory compares them («Chess» and «chess» are one name there, and
// «readme.md» is README.md).
class Conversions {
 public:
  Conversions(ThreadPool& pool, const std::filesystem::path& output_dir, bool output_dir_folds_case)
      : pool_(pool), output_dir_(output_dir), folds_case_(output_dir_folds_case) {
    // A README.md already in the output directory may be an input found later in
    // the walk than an output that would reach it through a folding.
    note_selected(output_dir_ / std::string(FORBIDDEN_OUTPUT_NAME));
  }

  void start(WalkEntry entry) {
    note_selected(entry.path);
    std::optional<std::string> name = readme_output_name(entry.path.native());
    if (name) {
      const std::string key = claim_key(*name);
      if (key == claim_key(FORBIDDEN_OUTPUT_NAME)) {
        mark_incomplete();
        report_about(entry, output_name_not_allowed(), SourceLocation::current());
        return;
      }
      const auto [claim, claimed] = claimants_.try_emplace(key, entry.path.native());
      if (!claimed) {
        mark_incomplete();
        report_about(entry, output_name_taken_by(claim->second), SourceLocation::current());
        return;
      }
    }
    // Without a name the task fails at its write, with the missing-value report.
    tasks_.push_back(
        pool_.submit([entry = std::move(entry), output_dir = output_dir_, name = std::move(name),
                      &run_files = run_files_] { convert(entry, output_dir, name, run_files); }));
  }

  // A README was held back, or a directory could not be listed.
  void mark_incomplete() { all_converted_ = false; }

  // Waits for every task, so one failing conversion never costs the others their
  // output; each failure was reported by its task. True when nothing was held back
  // and every task succeeded.
  bool wait() {
    for (auto& task : tasks_) {
      if (task.get() != TaskOutcome::Succeeded) all_converted_ = false;
    }
    return all_converted_;
  }

 private:
  std::string claim_key(std::string_view name) const {
    return folds_case_ ? simple_case_fold(name) : std::string(name);
  }

  // No commit of this run replaces a README it selected, whatever name leads to it.
  void note_selected(const std::filesystem::path& readme) {
    struct stat status;
    if (::lstat(readme.c_str(), &status) == 0)
      run_files_.add_selected_input(FileId::of(status), readme.native());
  }

  ThreadPool& pool_;
  const std::filesystem::path& output_dir_;
  const bool folds_case_;
  RunFiles run_files_;
  std::unordered_map<std::string, std::string> claimants_;  // claim key → README path
  std::vector<std::future<TaskOutcome>> tasks_;
  bool all_converted_ = true;
};

// Prints the help, the version or a usage error, and gives the status to end with.
// Help or a version that did not reach standard output (a full disk, a closed pipe)
// fails the run, so that a script never takes silence for the text it asked for; a
// usage error that cannot be shown keeps its own status.
int print_early_exit(const EarlyExit& early) {
  if (early.stream == OutputStream::Stderr) {
    static_cast<void>(write_whole(STDERR_FILENO, early.text));
    return early.status;
  }
  if (const int error = write_whole(STDOUT_FILENO, early.text); error != 0) {
    report_fatal("Could not write to standard output", os_error(error).debug, SourceLocation::current());
    return EXIT_MESSAGE_NOT_WRITTEN;
  }
  return early.status;
}

}  // namespace

int run_batch(int argc, char** argv) {
  std::unique_ptr<ThreadPool> pool;
  try {
    // The command line first, before any thread exists: help, version and usage
    // errors need none, and so work under a limit that leaves no room for workers.
    std::variant<Args, EarlyExit> parsed = Args::parse(argc, argv);
    if (const EarlyExit* early = std::get_if<EarlyExit>(&parsed)) return print_early_exit(*early);
    const Args args = std::get<Args>(std::move(parsed));

    // No more conversions at once than the descriptor limit leaves room for.
    std::size_t workers = available_cpus();
    if (const auto fitting = conversions_the_descriptors_allow(); fitting && *fitting < workers)
      workers = *fitting;
    pool = ThreadPool::start(workers);
    // Before the output directory exists, so that a mistyped input creates nothing.
    if (const Status readable = check_walk_root(args.input_dir); !readable.ok()) {
      fail("Could not read input directory: " + readable.error().debug, SourceLocation::current(),
           ReportSubject{PATH_LABEL, args.input_dir.native()});
    }
    must(create_dir_all(args.output_dir.native()), "Could not create directory");
    // Before any conversion: what a killed run left, and how the directory compares names.
    sweep_abandoned_temp_files(args.output_dir.native());
    const bool folds = folds_case(args.output_dir.native());

    Conversions conversions(*pool, args.output_dir, folds);
    walk(
        args.input_dir,
        [&](WalkEntry entry) {
          if (is_readme(entry)) conversions.start(std::move(entry));
        },
        [&](const std::filesystem::path& dir, const Error& error) {
          conversions.mark_incomplete();
          report_fatal("Could not list directory: " + error.debug, SourceLocation::current(),
                       ReportSubject{PATH_LABEL, dir.native()});
        });
    const bool all_converted = conversions.wait();
    pool->shut_down();
    return all_converted ? EXIT_ALL_CONVERTED : EXIT_SOME_NOT_CONVERTED;
  } catch (const FatalFailure&) {
    if (pool) pool->shut_down();
    return EXIT_FATAL;
  } catch (const std::bad_alloc&) {
    // Memory ran out on the main thread: the run cannot go on.
    report_out_of_memory(SourceLocation::current());
    if (pool) pool->shut_down();
    return EXIT_FATAL;
  }
}

}  // namespace velmark
