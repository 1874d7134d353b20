#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace velmora::app {

// The application's registry of values keyed by type: at most one value of
// each type, each kept until the registry (the application) goes away.
class SharedState {
 public:
  // Takes `value` unless a value of its type is already registered; in that
  // case the registered one stays, `value` is destroyed, and false returns.
  template <class T>
  bool manage(std::unique_ptr<T> value) {
    std::unique_lock lock(mutex_);
    auto [it, added] = values_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!added) {
      lock.unlock();  // destroy the newcomer outside the lock
      return false;
    }
    it->second = std::shared_ptr<void>(std::move(value));
    return true;
  }

  // The registered value of type T, or nullptr.
  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace velmora::app
