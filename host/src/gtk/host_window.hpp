#pragma once

// The one native window: a GTK top-level window holding a WebKit view, with
// the command channel's document scripts and message handler installed.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/channel/channel.hpp"
#include "app/composition/config.hpp"
#include "app/window/window.hpp"
#include "base/result.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/signal_connection.hpp"

namespace velmora::gtk {

class HostWindow final : public app::Window {
 public:
  // Creates the window and its view, shown and focused. `on_closed` runs once
  // when the native window has been destroyed. `channel` must outlive the
  // window.
  static Result<std::unique_ptr<HostWindow>> create(WebKitWebContext* context,
                                                    const app::Config& config,
                                                    const app::WindowConfig& window_config,
                                                    const app::Channel& channel, bool automation,
                                                    std::function<void()> on_closed);
  ~HostWindow() override;

  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  std::string label() const override;
  std::string document_url() const override;
  void execute_script(const std::string& script) override;
  void bring_to_front() override;
  bool on_main_thread() const override;
  void post_to_main_thread(std::function<void()> work) override;

  void load(const std::string& url) override;
  // Null once the native window is gone.
  WebKitWebView* web_view() const { return view_.get(); }
  GtkWindow* native_window() const { return window_ ? GTK_WINDOW(window_.get()) : nullptr; }
  // False from the moment the native window is gone or this object is
  // deleted; the flag itself lives as long as any holder of it.
  std::shared_ptr<const std::atomic<bool>> liveness() const {
    return {liveness_, &liveness_->alive};
  }

 private:
  // Shared with posted work, so that work queued for a window that has gone
  // away is dropped instead of touching freed memory.
  struct Liveness {
    std::atomic<bool> alive{true};
  };

  HostWindow(const app::WindowConfig& window_config, const app::Channel& channel,
             std::function<void()> on_closed);

  // The steps of create(), in order.
  Result<void> make_content_manager();
  bool make_view(WebKitWebContext* context, bool automation);
  void make_native_window(const app::WindowConfig& window_config, const app::WindowIcon& icon);
  void connect_signals(bool automation);
  void refuse_dropped_files();
  void show(const app::WindowOptions& options);
  // Disconnects every handler, then lets go of the widgets.
  void forget_widgets();

  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_uri_changed(WebKitWebView* view, GParamSpec* pspec, gpointer self);

  std::string label_;
  const app::Channel& channel_;
  std::function<void()> on_closed_;
  std::thread::id main_thread_;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
  // The handlers are declared last, so that they are disconnected before the
  // objects they are connected to are let go.
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<WebKitWebView> view_;
  std::vector<SignalConnection> connections_;
  // The address of the document that the view shows. The view's own "uri"
  // already names the target of a load that has not replaced the document
  // yet, while the old document can still post messages.
  std::string document_url_;
};

}  // namespace velmora::gtk
