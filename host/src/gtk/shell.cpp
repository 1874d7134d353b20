#include "gtk/shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "gtk/automation.hpp"
#include "gtk/handover_server.hpp"
#include "gtk/web_context.hpp"
#include "os/quit_signals.hpp"

namespace velmora::gtk {
namespace {

// Longer than the network process's local-storage commit interval (500 ms).
constexpr gint64 local_storage_commit_grace_us = 750'000;

// GLib's handlers of the quit signals, for as long as this lives: the quit
// signals are this platform's quit messages.
class QuitSignalWatch final : public app::Watch {
 public:
  explicit QuitSignalWatch(std::function<void()> on_quit) : on_quit_(std::move(on_quit)) {
    for (int signal_number : os::quit_signals()) {
      sources_.push_back(g_unix_signal_add(signal_number, on_quit_signal, this));
    }
  }
  ~QuitSignalWatch() override {
    for (guint source : sources_) g_source_remove(source);
  }
  QuitSignalWatch(const QuitSignalWatch&) = delete;
  QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;

 private:
  static gboolean on_quit_signal(gpointer self) {
    static_cast<QuitSignalWatch*>(self)->on_quit_();
    return G_SOURCE_CONTINUE;
  }

  std::function<void()> on_quit_;
  std::vector<guint> sources_;
};

class HandoverWatch final : public app::Watch {
 public:
  HandoverWatch(os::LocalListener& listener, std::function<bool(const std::string&)> take)
      : server_(listener, std::move(take)) {}

 private:
  HandoverServer server_;
};

}  // namespace

std::unique_ptr<app::Watch> Shell::watch_quit_signals(std::function<void()> on_quit) {
  return std::make_unique<QuitSignalWatch>(std::move(on_quit));
}

Result<void> Shell::open_display(const app::Identity& identity) {
  const std::string identifier(identity.identifier);
  const std::string product_name(identity.product_name);
  // The program name is the window class the desktop entry matches.
  g_set_prgname(identifier.c_str());
  g_set_application_name(product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"};
  }
  return {};
}

Result<void> Shell::make_web_environment(const app::Config& config, bool automation,
                                         std::ostream& diagnostics) {
  auto context = make_web_context(config, automation, diagnostics);
  if (!context) return Error{context.error()};
  context_.reset(*context);
  return {};
}

void Shell::release_web_environment() { context_.reset(); }

Result<std::unique_ptr<app::Window>> Shell::create_window(const app::Config& config,
                                                          const app::WindowConfig& window_config,
                                                          const app::Channel& channel,
                                                          bool automation,
                                                          std::function<void()> on_closed) {
  auto window = HostWindow::create(context_.get(), config, window_config, channel, automation,
                                   std::move(on_closed));
  if (!window) return Error{window.error()};
  window_ = window->get();
  return std::unique_ptr<app::Window>(std::move(*window));
}

void Shell::serve_automation(const app::Config& config, std::function<void()> on_session_closing) {
  serve_automation_sessions(context_.get(), config, *window_, std::move(on_session_closing));
}

std::unique_ptr<app::Watch> Shell::watch_handovers(os::LocalListener& listener,
                                                   std::function<bool(const std::string&)> take) {
  return std::make_unique<HandoverWatch>(listener, std::move(take));
}

void Shell::run_loop() { gtk_main(); }

void Shell::quit_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

void Shell::wait_for_storage() {
  // WebKit's helper processes die with this one, and the network process
  // commits the page's local storage only every half second.
  const gint64 until = g_get_monotonic_time() + local_storage_commit_grace_us;
  while (g_get_monotonic_time() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10'000);
  }
}

}  // namespace velmora::gtk
