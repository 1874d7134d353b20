#pragma once

// An owning pointer to a GObject: it holds one reference and drops it when it
// goes, so that no code path unrefs by hand or forgets to.

#include <glib-object.h>

#include <utility>

namespace velmora::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;

  // Takes over the reference that a constructor or a "new" function gave
  // the caller. A floating reference (a widget's, say) is sunk into it.
  static GObjectPtr adopt(T* object) {
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    return GObjectPtr(object);
  }
  // Adds a reference of its own to an object that someone else owns.
  static GObjectPtr share(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectPtr(object);
  }

  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Drops the reference; the object lives on only if others hold it.
  void reset() {
    if (auto* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}

  T* object_ = nullptr;
};

}  // namespace velmora::gtk
