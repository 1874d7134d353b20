/*
 * Connects a GLib signal handler and holds its instance through a heap GWeakRef. disconnect, run
 * by the destructor and by move assignment, removes the handler only while the instance is still
 * alive.
 */
#include "gtk/signal_connection.hpp"

#include <utility>

namespace velmora::gtk {

void SignalConnection::WeakRefClear::operator()(GWeakRef* ref) const {
  g_weak_ref_clear(ref);
  delete ref;
}

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback callback,
                                   gpointer data)
    : instance_(new GWeakRef), handler_(g_signal_connect(instance, signal, callback, data)) {
  g_weak_ref_init(instance_.get(), instance);
}

SignalConnection& SignalConnection::operator=(SignalConnection&& other) noexcept {
  if (this != &other) {
    disconnect();
    instance_ = std::move(other.instance_);
    handler_ = std::exchange(other.handler_, 0);
  }
  return *this;
}

void SignalConnection::disconnect() {
  if (!instance_) return;
  // g_weak_ref_get yields a new strong reference, or NULL once the object is finalized; the unref
  // below balances it.
  if (gpointer instance = g_weak_ref_get(instance_.get())) {
    if (handler_ != 0) g_signal_handler_disconnect(instance, handler_);
    g_object_unref(instance);
  }
  instance_.reset();
  handler_ = 0;
}

}  // namespace velmora::gtk
