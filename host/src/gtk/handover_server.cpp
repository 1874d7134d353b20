#include "gtk/handover_server.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/handover/handover_message.hpp"

namespace velmora::gtk {
namespace {

// A later start waits about as long for its answer.
constexpr guint connection_time_limit_ms = 5000;
constexpr std::size_t connection_limit = 8;
// A listener whose accept() fails (out of descriptors, say) stays readable;
// resting it keeps the loop from spinning.
constexpr guint accept_failure_rest_ms = 1000;
constexpr std::size_t read_chunk = 64 * 1024;

}  // namespace

struct HandoverServer::Connection {
  HandoverServer* server;
  os::LocalConnection socket;
  app::HandoverDecoder decoder;
  guint watch = 0;
  guint timer = 0;
};

HandoverServer::HandoverServer(os::LocalListener& listener,
                               std::function<bool(const std::string&)> take)
    : listener_(listener), take_(std::move(take)), buffer_(read_chunk) {
  watch_listener();
}

HandoverServer::~HandoverServer() {
  if (listener_watch_ != 0) g_source_remove(listener_watch_);
  if (resume_timer_ != 0) g_source_remove(resume_timer_);
  for (const auto& connection : connections_) {
    if (connection->watch != 0) g_source_remove(connection->watch);
    if (connection->timer != 0) g_source_remove(connection->timer);
  }
}

void HandoverServer::watch_listener() {
  listener_watch_ = g_unix_fd_add(listener_.fd(), G_IO_IN, on_listener_ready, this);
}

gboolean HandoverServer::on_listener_ready(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<HandoverServer*>(data);
  if (self->accept_waiting()) return G_SOURCE_CONTINUE;
  self->listener_watch_ = 0;
  self->resume_timer_ = g_timeout_add(accept_failure_rest_ms, on_resume_listening, self);
  return G_SOURCE_REMOVE;
}

gboolean HandoverServer::on_resume_listening(gpointer data) {
  auto* self = static_cast<HandoverServer*>(data);
  self->resume_timer_ = 0;
  self->watch_listener();
  return G_SOURCE_REMOVE;
}

bool HandoverServer::accept_waiting() {
  for (;;) {
    auto accepted = listener_.accept_connection();
    if (!accepted) return false;
    if (!*accepted) return true;
    // Beyond the limit a connection is closed unanswered; its start tries
    // again or gives up at its own deadline.
    if (connections_.size() >= connection_limit) continue;
    auto connection = std::make_unique<Connection>(Connection{this, std::move(**accepted), {}});
    Connection* raw = connection.get();
    raw->watch =
        g_unix_fd_add(raw->socket.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      on_connection_ready, raw);
    raw->timer = g_timeout_add(connection_time_limit_ms, on_connection_expired, raw);
    connections_.push_back(std::move(connection));
  }
}

gboolean HandoverServer::on_connection_ready(gint, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  // serve() may drop the connection, which removes this very source.
  connection->server->serve(*connection);
  return G_SOURCE_CONTINUE;
}

gboolean HandoverServer::on_connection_expired(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->timer = 0;  // this source ends with the call
  connection->server->drop(*connection);
  return G_SOURCE_REMOVE;
}

void HandoverServer::serve(Connection& connection) {
  // One read per wake-up, so that a large message cannot hold the loop.
  auto read = connection.socket.read_some(buffer_);
  if (!read || (*read && **read == 0)) return drop(connection);
  if (!*read) return;
  const auto status = connection.decoder.feed(std::string_view(buffer_.data(), **read));
  if (status == app::HandoverDecoder::Status::need_more) return;
  if (status == app::HandoverDecoder::Status::complete && take_(connection.decoder.argument())) {
    // The socket's buffer is empty, so the one byte always fits.
    (void)connection.socket.write_some(std::string_view(&app::handover_acknowledgement, 1));
  }
  drop(connection);
}

void HandoverServer::drop(Connection& connection) {
  if (connection.watch != 0) g_source_remove(connection.watch);
  if (connection.timer != 0) g_source_remove(connection.timer);
  std::erase_if(connections_, [&](const auto& held) { return held.get() == &connection; });
}

}  // namespace velmora::gtk
