#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace velmora::profiles {

// The failure of every store operation that meets a poisoned lock.
inline constexpr std::string_view poisoned_lock_text = "poisoned lock: another task failed inside";

// A mutex together with the value that it guards and a poisoned mark. The mark
// is set when an exception leaves a hold, since the value may then be half
// changed, and it is never cleared: every later lock() fails instead of
// handing out that value.
template <class T>
class PoisonableLock {
 public:
  // Access to the value while the mutex is held; releasing it unlocks.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      // More exceptions in flight than when the hold began: one is leaving it.
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_.store(true);
      owner_->mutex_.unlock();
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableLock;
    explicit Guard(PoisonableLock* owner)
        : owner_(owner), exceptions_(std::uncaught_exceptions()) {}

    PoisonableLock* owner_;
    int exceptions_;
  };

  explicit PoisonableLock(T value = T()) : value_(std::move(value)) {}
  PoisonableLock(const PoisonableLock&) = delete;
  PoisonableLock& operator=(const PoisonableLock&) = delete;

  // Waits for the mutex. A poisoned lock is released at once, without its
  // value being touched, and the poisoned-lock text returned.
  Result<Guard> lock() {
    mutex_.lock();
    if (poisoned_.load()) {
      mutex_.unlock();
      return Error{std::string(poisoned_lock_text)};
    }
    return Guard(this);
  }

  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace velmora::profiles
