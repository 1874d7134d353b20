#include "gtk/shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "gtk/automation.hpp"
#include "gtk/handover_server.hpp"
#include "gtk/web_context.hpp"
#include "os/child_processes.hpp"
#include "os/quit_signals.hpp"

namespace velmora::gtk {
namespace {

// WebKit's network process writes the page's local storage only every half
// second, but writes the rest as its session ends and then exits, within a
// few tens of milliseconds. The limit only keeps a helper that never ends
// from holding the exit; it is well beyond the write interval, so a helper
// that cannot be watched (the wait then runs to the limit) has still written.
constexpr gint64 helper_exit_limit_us = 2'000'000;
constexpr gulong helper_poll_interval_us = 5'000;

// Reads the quit signals, which are this platform's quit messages, from the
// event loop for as long as this lives.
class QuitSignalWatch final : public app::Watch {
 public:
  QuitSignalWatch(os::UniqueFd descriptor, std::function<void()> on_quit)
      : descriptor_(std::move(descriptor)), on_quit_(std::move(on_quit)) {
    source_ = g_unix_fd_add(descriptor_.get(), G_IO_IN, on_readable, this);
  }
  ~QuitSignalWatch() override { g_source_remove(source_); }
  QuitSignalWatch(const QuitSignalWatch&) = delete;
  QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;

 private:
  static gboolean on_readable(gint, GIOCondition, gpointer self) {
    auto* watch = static_cast<QuitSignalWatch*>(self);
    if (os::take_quit_signals(watch->descriptor_)) watch->on_quit_();
    return G_SOURCE_CONTINUE;
  }

  os::UniqueFd descriptor_;
  std::function<void()> on_quit_;
  guint source_ = 0;
};

}  // namespace

Result<std::unique_ptr<app::Watch>> Shell::watch_quit_signals(std::function<void()> on_quit) {
  auto descriptor = os::open_quit_signal_descriptor();
  if (!descriptor) return Error{"cannot watch the quit signals: " + descriptor.error()};
  return std::unique_ptr<app::Watch>(
      std::make_unique<QuitSignalWatch>(std::move(*descriptor), std::move(on_quit)));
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
  context_ = std::move(*context);
  return {};
}

void Shell::release_web_environment() {
  // Every child of this process is one of WebKit's helpers. They are watched
  // before the context goes, whose data manager ends the network session.
  helpers_ = os::ChildProcesses::running_now();
  context_.reset();
}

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
  return std::make_unique<HandoverServer>(listener, std::move(take));
}

void Shell::run_loop() { gtk_main(); }

void Shell::quit_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

void Shell::wait_for_storage() {
  const gint64 until = g_get_monotonic_time() + helper_exit_limit_us;
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!helpers_ || helpers_->all_ended()) return;
    if (g_get_monotonic_time() >= until) return;
    g_usleep(helper_poll_interval_us);
  }
}

}  // namespace velmora::gtk
