#pragma once

// A signal handler that is disconnected when its owner goes. The instance is
// held weakly: a connection never keeps its object alive, and disconnecting
// after the object has been finalized does nothing.

#include <glib-object.h>

#include <memory>

namespace velmora::gtk {

class SignalConnection {
 public:
  SignalConnection() = default;
  // Connects `callback` to `signal` of `instance`, called with `data`.
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data);

  SignalConnection(SignalConnection&&) noexcept = default;
  SignalConnection& operator=(SignalConnection&& other) noexcept;
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect();

 private:
  struct WeakRefClear {
    void operator()(GWeakRef* ref) const;
  };

  // On the heap, since a GWeakRef must not move once it is initialised.
  std::unique_ptr<GWeakRef, WeakRefClear> instance_;
  gulong handler_ = 0;
};

}  // namespace velmora::gtk
