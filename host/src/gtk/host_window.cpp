#include "gtk/host_window.hpp"

#include <string_view>
#include <utility>

#include "app/document_scripts.hpp"
#include "app/url_origin.hpp"

namespace velmora::gtk {
namespace {

// Texts that the transport script posts for resizing undecorated windows from
// their edges. This window has decorations, so they are consumed and dropped.
constexpr std::string_view left_mouse_down_text = "__WEBVIEW_LEFT_MOUSE_DOWN__";
constexpr std::string_view mouse_move_text = "__WEBVIEW_MOUSE_MOVE__";

struct PostedWork {
  std::shared_ptr<void> liveness;  // keeps the flag itself alive
  const std::atomic<bool>* alive;
  std::function<void()> work;
};

gboolean run_posted_work(gpointer data) {
  std::unique_ptr<PostedWork> posted(static_cast<PostedWork*>(data));
  if (posted->alive->load()) posted->work();
  return G_SOURCE_REMOVE;
}

void set_window_icon(GtkWindow* window, const app::WindowIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  // The pixels are compiled in and outlive the pixbuf, so nothing is copied.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

HostWindow::HostWindow(const app::WindowConfig& window_config, const app::Channel& channel,
                       std::function<void()> on_closed)
    : label_(window_config.label),
      channel_(channel),
      on_closed_(std::move(on_closed)),
      main_thread_(std::this_thread::get_id()) {}

Result<std::unique_ptr<HostWindow>> HostWindow::create(WebKitWebContext* context,
                                                       const app::Config& config,
                                                       const app::WindowConfig& window_config,
                                                       const app::Channel& channel, bool automation,
                                                       std::function<void()> on_closed) {
  std::unique_ptr<HostWindow> self(new HostWindow(window_config, channel, std::move(on_closed)));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const std::string& source : app::document_scripts(channel.invoke_key, self->label_)) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // Connected before the handler is registered, so no message is missed.
  const std::string signal = "script-message-received::" + std::string(app::message_handler_name);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), self.get());
  if (!webkit_user_content_manager_register_script_message_handler(
          content, std::string(app::message_handler_name).c_str())) {
    g_object_unref(content);
    return Error{"the webview's message handler could not be registered"};
  }

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW,                       //
                                            "web-context", context,                     //
                                            "user-content-manager", content,            //
                                            "is-controlled-by-automation", automation,  //
                                            nullptr));
  g_object_unref(content);
  if (view == nullptr) return Error{"the webview could not be created"};
  self->view_ = WEBKIT_WEB_VIEW(view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  self->window_ = window;
  GtkWindow* gtk_window = GTK_WINDOW(window);
  const app::WindowOptions& options = window_config.options;
  gtk_window_set_title(gtk_window, std::string(window_config.title).c_str());
  // GTK sizes are logical pixels; it applies the monitor's scale itself.
  gtk_window_set_default_size(gtk_window, static_cast<int>(window_config.width),
                              static_cast<int>(window_config.height));
  gtk_window_set_resizable(gtk_window, options.resizable);
  gtk_window_set_decorated(gtk_window, options.decorations);
  gtk_window_set_deletable(gtk_window, options.closable);
  gtk_window_set_position(gtk_window, options.centre ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_keep_above(gtk_window, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(gtk_window, options.skip_taskbar);
  gtk_window_set_accept_focus(gtk_window, options.focus);
  set_window_icon(gtk_window, config.window_icon);
  gtk_container_add(GTK_CONTAINER(window), view);

  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self.get());
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), self.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());
  if (automation) {
    // A WebDriver client closes its window through the view.
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), self.get());
  }

  // A file dropped on a WebKit view makes it navigate to that file. Without a
  // drop target anywhere in the window (the view and the top level, which
  // gains one as the view is shown), GTK hands the drop to nobody and the
  // page stays as it is.
  gtk_drag_dest_unset(view);
  gtk_drag_dest_unset(window);
  g_signal_connect(view, "realize", G_CALLBACK(gtk_drag_dest_unset), nullptr);
  g_signal_connect(window, "realize", G_CALLBACK(gtk_drag_dest_unset), nullptr);

  if (options.visible) {
    gtk_widget_show_all(window);
    if (options.focus) {
      gtk_window_present(gtk_window);
      gtk_widget_grab_focus(view);
    }
  }
  return self;
}

HostWindow::~HostWindow() {
  liveness_->alive.store(false);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
}

std::string HostWindow::label() const { return label_; }

std::string HostWindow::document_url() const {
  return view_ == nullptr ? std::string() : document_url_;
}

void HostWindow::execute_script(const std::string& script) {
  if (view_ == nullptr) return;
  // Neither the result nor a script error is read.
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void HostWindow::bring_to_front() {
  if (window_ != nullptr) gtk_window_present(GTK_WINDOW(window_));
}

bool HostWindow::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void HostWindow::post_to_main_thread(std::function<void()> work) {
  auto* posted = new PostedWork{liveness_, &liveness_->alive, std::move(work)};
  g_idle_add(run_posted_work, posted);
}

void HostWindow::load(const std::string& url) {
  if (view_ != nullptr) webkit_web_view_load_uri(view_, url.c_str());
}

void HostWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  if (self->view_ == nullptr) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;  // only texts are messages
  char* text = jsc_value_to_string(value);
  const std::string message = text == nullptr ? std::string() : std::string(text);
  g_free(text);
  if (message == left_mouse_down_text || message == mouse_move_text) return;
  app::handle_command_message(self->channel_, *self, message);
}

void HostWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // From its commit on, a load's address is the shown document's.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<HostWindow*>(data)->document_url_ = uri == nullptr ? std::string() : uri;
}

void HostWindow::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  // Between the commits, the view's address follows navigations within the
  // document (fragments, the history interface), but it also names the
  // target of a load as soon as that load is asked for. Only the former
  // keeps the origin, and only the origin matters for what the document may
  // do, so an address of another origin waits for its commit.
  const char* uri = webkit_web_view_get_uri(view);
  const std::string_view address = uri == nullptr ? std::string_view() : uri;
  if (app::url_origin(address) == app::url_origin(self->document_url_)) {
    self->document_url_ = address;
  }
}

void HostWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  self->liveness_->alive.store(false);
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (self->on_closed_) {
    auto on_closed = std::move(self->on_closed_);
    on_closed();
  }
}

void HostWindow::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
}

}  // namespace velmora::gtk
