#include "system/temp_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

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

}  // namespace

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
