#pragma once

// Takes the arguments that later starts hand over through the listening
// socket. The main loop never waits on a socket: every read and write is
// non-blocking, a connection carries at most one message and lives at most a
// few seconds, and only a few connections are served at once.

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/composition/shell.hpp"
#include "os/local_socket.hpp"

namespace velmora::gtk {

// The shell's watch of later starts: it takes their arguments until it is
// destroyed.
class HandoverServer final : public app::Watch {
 public:
  // `take` gets each complete argument and says whether it took it; only
  // then does the later start get its acknowledgement. `listener` must
  // outlive the server.
  HandoverServer(os::LocalListener& listener, std::function<bool(const std::string&)> take);
  // Stops watching and closes every open connection unanswered.
  ~HandoverServer() override;

  HandoverServer(const HandoverServer&) = delete;
  HandoverServer& operator=(const HandoverServer&) = delete;

 private:
  struct Connection;

  static gboolean on_listener_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_resume_listening(gpointer self);
  static gboolean on_connection_ready(gint fd, GIOCondition condition, gpointer connection);
  static gboolean on_connection_expired(gpointer connection);

  void watch_listener();
  // False when accepting failed and the listener rests for a while.
  bool accept_waiting();
  void serve(Connection& connection);
  void drop(Connection& connection);

  os::LocalListener& listener_;
  std::function<bool(const std::string&)> take_;
  guint listener_watch_ = 0;
  guint resume_timer_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<char> buffer_;
};

}  // namespace velmora::gtk
