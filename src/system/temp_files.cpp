#include "system/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "system/file_descriptor.h"

namespace velmark {

namespace {

// Room for the writes of one run at a time; a write that finds no free slot (more
// than this many at once) goes unregistered.
constexpr std::size_t SLOTS = 256;
constexpr std::size_t NO_SLOT = SLOTS;
constexpr std::size_t MAX_PATH_BYTES = 4096 + 256;

// A slot's states. The signal handler only reads slots it has taken from Ready to
// Handled, so it never sees a path being written or reused.
enum SlotState : int { Free, Filling, Ready, Handled };

struct Slot {
  std::atomic<int> state{Free};
  char path[MAX_PATH_BYTES];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free atomics");

std::array<Slot, SLOTS> slots;
std::atomic<bool> ending{false};
// Writers between registering a path and creating its file. The handler waits for
// them, so that its sweep finds every file that exists: a writer either counts
// itself in before the handler looks (and is waited for) or sees `ending` and
// creates nothing.
std::atomic<int> creating{0};
constexpr int MAX_CREATION_WAITS = 1000;  // of 1 ms each

std::atomic<StopChildren> stop_children_on_ending{nullptr};
static_assert(std::atomic<StopChildren>::is_always_lock_free, "the signal handler needs lock-free atomics");

void remove_pending_and_die(int signal_number) {
  // `ending` first: a task whose width query is killed next must not report that.
  ending.store(true);
  if (const StopChildren stop_children = stop_children_on_ending.load()) stop_children();
  for (int waited = 0; creating.load() > 0 && waited < MAX_CREATION_WAITS; ++waited) {
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  for (Slot& slot : slots) {
    int expected = Ready;
    if (slot.state.compare_exchange_strong(expected, Handled)) ::unlink(slot.path);
  }
  // Die of the signal as if there had been no handler: the default action, raised
  // again, is delivered once this handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
}

std::size_t claim_slot(const std::string& path) {
  if (path.size() >= MAX_PATH_BYTES) return NO_SLOT;
  for (std::size_t i = 0; i < SLOTS; ++i) {
    int expected = Free;
    if (slots[i].state.compare_exchange_strong(expected, Filling)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].state.store(Ready);
      return i;
    }
  }
  return NO_SLOT;
}

constexpr std::string_view TEMP_MARK = ".tmp-";
constexpr std::string_view PROBE_PREFIX = ".velmark-probe-";

bool is_temp_suffix(std::string_view suffix) {
  return suffix.size() == TEMP_SUFFIX_LENGTH &&
         suffix.find_first_not_of(TEMP_NAME_ALPHABET) == std::string_view::npos;
}

bool is_probe_file_name(std::string_view name) {
  return name.starts_with(PROBE_PREFIX) && is_temp_suffix(name.substr(PROBE_PREFIX.size()));
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes the temporary file `name` in the directory open on `dir_fd` when no
// writer holds its lock.
void remove_if_abandoned(int dir_fd, const char* name) {
  // O_NONBLOCK: a FIFO of that name must not hold the sweep up.
  const FileDescriptor file(
      ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return;
  struct stat opened;
  struct stat named;
  if (::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
      ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
    ::unlinkat(dir_fd, name, 0);
  }
}

}  // namespace

std::string random_temp_suffix() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, TEMP_NAME_ALPHABET.size() - 1);
  std::string suffix(TEMP_SUFFIX_LENGTH, ' ');
  for (char& c : suffix) c = TEMP_NAME_ALPHABET[pick(generator)];
  return suffix;
}

std::string temp_file_name(std::string_view stem) {
  std::string name = ".";
  name += stem;
  name += TEMP_MARK;
  name += random_temp_suffix();
  return name;
}

bool is_temp_file_name(std::string_view name) {
  if (name.size() < 1 + 1 + TEMP_MARK.size() + TEMP_SUFFIX_LENGTH || name.front() != '.') return false;
  if (!is_temp_suffix(name.substr(name.size() - TEMP_SUFFIX_LENGTH))) return false;
  return name.substr(name.size() - TEMP_SUFFIX_LENGTH - TEMP_MARK.size(), TEMP_MARK.size()) == TEMP_MARK;
}

std::string probe_file_name() { return std::string(PROBE_PREFIX) + random_temp_suffix(); }

int lock_as_writer(int fd, const std::string& path) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  struct stat own;
  struct stat named;
  if (::fstat(fd, &own) != 0) return errno;
  if (::lstat(path.c_str(), &named) != 0 || !same_file(own, named)) return EEXIST;
  return 0;
}

void sweep_abandoned_temp_files(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const std::unique_ptr<DIR, DirCloser> listing(::fdopendir(fd));
  if (!listing) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (is_temp_file_name(name) || is_probe_file_name(name))
      remove_if_abandoned(::dirfd(listing.get()), entry->d_name);
  }
}

void install_cleanup_handlers(StopChildren stop_children) {
  stop_children_on_ending.store(stop_children);
  for (const int signal_number : CLEANUP_SIGNALS) {
    struct sigaction current {};
    // A signal the process was started with ignored (nohup, a shell's `trap '' …`) stays ignored.
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

bool process_ending() { return ending.load(); }

PendingTempFile::PendingTempFile(const std::string& path) : slot_(NO_SLOT), path_(path) {
  creating.fetch_add(1);
  creating_ = true;
  if (ending.load()) {
    end_creation();
    return;
  }
  slot_ = claim_slot(path_);
  may_create_ = true;
}

void PendingTempFile::end_creation() {
  if (!creating_) return;
  creating_ = false;
  creating.fetch_sub(1);
}

PendingTempFile::~PendingTempFile() {
  end_creation();
  if (slot_ == NO_SLOT) return;
  int expected = Ready;
  // A slot the handler has taken stays taken: the process is ending.
  slots[slot_].state.compare_exchange_strong(expected, Free);
}

bool PendingTempFile::created() {
  end_creation();
  // The handler removes registered paths after raising `ending`; a file created
  // after its sweep is removed here instead.
  if (!ending.load()) return true;
  ::unlink(path_.c_str());
  return false;
}

}  // namespace velmark
