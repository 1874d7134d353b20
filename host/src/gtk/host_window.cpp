#include "gtk/host_window.hpp"

#include <string_view>
#include <utility>

#include "app/channel/document_scripts.hpp"
#include "app/channel/url_origin.hpp"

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
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

// A transparent window needs a visual with an alpha channel, must not paint
// its own background, and shows a view that paints none either. Without a
// compositing screen there is no such visual, and the window stays opaque.
void make_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (visual == nullptr) return;
  gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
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
  if (auto content = self->make_content_manager(); !content) return Error{content.error()};
  if (!self->make_view(context, automation)) {
    return Error{"the webview could not be created"};
  }
  self->make_native_window(window_config, config.window_icon);
  self->connect_signals(automation);
  self->refuse_dropped_files();
  self->show(window_config.options);
  return self;
}

// The channel's document scripts, and its message handler connected to this
// window.
Result<void> HostWindow::make_content_manager() {
  content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = content_.get();
  for (const std::string& source : app::document_scripts(channel_.invoke_key, label_)) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
  }
  // Connected before the handler is registered, so no message is missed.
  const std::string handler(app::message_handler_name);
  const std::string signal = "script-message-received::" + handler;
  connections_.emplace_back(content, signal.c_str(), G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler(content, handler.c_str())) {
    return Error{"the webview's message handler could not be registered"};
  }
  return {};
}

bool HostWindow::make_view(WebKitWebContext* context, bool automation) {
  view_ = GObjectPtr<WebKitWebView>::adopt(
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                       //
                                   "web-context", context,                     //
                                   "user-content-manager", content_.get(),     //
                                   "is-controlled-by-automation", automation,  //
                                   nullptr)));
  return static_cast<bool>(view_);
}

void HostWindow::make_native_window(const app::WindowConfig& window_config,
                                    const app::WindowIcon& icon) {
  // GTK keeps a top-level window alive until it is destroyed; this reference
  // keeps the pointer valid until the window is forgotten.
  window_ = GObjectPtr<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = GTK_WINDOW(window_.get());
  const app::WindowOptions& options = window_config.options;
  gtk_window_set_title(window, std::string(window_config.title).c_str());
  // GTK sizes are logical pixels; it applies the monitor's scale itself.
  gtk_window_set_default_size(window, static_cast<int>(window_config.width),
                              static_cast<int>(window_config.height));
  gtk_window_set_resizable(window, options.resizable);
  gtk_window_set_decorated(window, options.decorations);
  gtk_window_set_deletable(window, options.closable);
  gtk_window_set_position(window, options.centre ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_keep_above(window, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
  gtk_window_set_accept_focus(window, options.focus);
  // Both are requests to the window manager, kept until the window is shown.
  if (options.maximized) gtk_window_maximize(window);
  if (options.full_screen) gtk_window_fullscreen(window);
  if (options.transparent) make_transparent(window_.get(), view_.get());
  set_window_icon(window, icon);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_.get()));
}

void HostWindow::connect_signals(bool automation) {
  connections_.emplace_back(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  connections_.emplace_back(view_.get(), "notify::uri", G_CALLBACK(on_uri_changed), this);
  connections_.emplace_back(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
  if (automation) {
    // A WebDriver client closes its window through the view.
    connections_.emplace_back(view_.get(), "close", G_CALLBACK(on_view_close), this);
  }
}

// A file dropped on a WebKit view makes it navigate to that file. Without a
// drop target anywhere in the window (the view and the top level, which gains
// one as the view is shown), GTK hands the drop to nobody and the page stays
// as it is.
void HostWindow::refuse_dropped_files() {
  for (GtkWidget* widget : {GTK_WIDGET(view_.get()), window_.get()}) {
    gtk_drag_dest_unset(widget);
    connections_.emplace_back(widget, "realize", G_CALLBACK(gtk_drag_dest_unset), nullptr);
  }
}

void HostWindow::show(const app::WindowOptions& options) {
  if (!options.visible) return;
  gtk_widget_show_all(window_.get());
  if (options.focus) {
    gtk_window_present(GTK_WINDOW(window_.get()));
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  }
}

void HostWindow::forget_widgets() {
  liveness_->alive.store(false);
  connections_.clear();
  view_.reset();
  window_.reset();
  content_.reset();
}

HostWindow::~HostWindow() {
  // Held on to across the forgetting, so that it can be destroyed after its
  // handlers are gone and no callback reaches this object.
  GObjectPtr<GtkWidget> window = std::move(window_);
  forget_widgets();
  if (window) gtk_widget_destroy(window.get());
}

std::string HostWindow::label() const { return label_; }

std::string HostWindow::document_url() const { return view_ ? document_url_ : std::string(); }

void HostWindow::execute_script(const std::string& script) {
  if (!view_) return;
  // Neither the result nor a script error is read.
  webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void HostWindow::bring_to_front() {
  if (window_) gtk_window_present(GTK_WINDOW(window_.get()));
}

bool HostWindow::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void HostWindow::post_to_main_thread(std::function<void()> work) {
  auto* posted = new PostedWork{liveness_, &liveness_->alive, std::move(work)};
  g_idle_add(run_posted_work, posted);
}

void HostWindow::load(const std::string& url) {
  if (view_) webkit_web_view_load_uri(view_.get(), url.c_str());
}

void HostWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  if (!self->view_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;  // only texts are messages
  g_autofree char* text = jsc_value_to_string(value);
  const std::string message = text == nullptr ? std::string() : std::string(text);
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
  // The widgets are still whole while this signal runs; they are let go here
  // and finalized by GTK after it.
  self->forget_widgets();
  if (self->on_closed_) {
    auto on_closed = std::move(self->on_closed_);
    on_closed();
  }
}

void HostWindow::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  if (self->window_) gtk_widget_destroy(self->window_.get());
}

}  // namespace velmora::gtk
