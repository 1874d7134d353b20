// The GTK window layer against a real display (run under Xvfb): the window's
// options, its refusal of dropped files, and the fate of posted work.

#include "gtk/host_window.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "app/composition/config.hpp"

namespace velmora::gtk {
namespace {

// Handles at most 200 queued events without blocking, so a source that keeps adding work cannot
// hold the test here forever.
void run_pending_events() {
  for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

// Runs the main loop until `done` holds or five seconds have passed.
template <class Predicate>
bool run_until(Predicate done) {
  // g_get_monotonic_time counts microseconds, so this is five seconds; with a 5 ms sleep per
  // round, the predicate is checked roughly a thousand times at most.
  const gint64 until = g_get_monotonic_time() + 5'000'000;
  while (!done()) {
    if (g_get_monotonic_time() > until) return false;
    run_pending_events();
    g_usleep(5'000);
  }
  return true;
}

// A loopback listener that takes connections into its backlog and never
// answers, so that a load from it stays provisional.
class SilentServer {
 public:
  // Binds to loopback with port 0, so the kernel picks a free port, which getsockname then reads
  // back. Any failed step leaves port_ at 0, which ok() reports.
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Connections complete in the kernel's backlog of 8 but none is ever accepted, so a request
    // sent to the server gets no reply.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~SilentServer() { close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  bool ok() const { return port_ != 0; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// gtk_widget_get_window gives the widget's GdkWindow, which exists only once the widget is
// realized.
GdkWindowState window_state(HostWindow& window) {
  return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window.native_window())));
}

class HostWindowTest : public ::testing::Test {
 protected:
  // Each test gets a fresh config whose icon is 32×32 pixels of four bytes each, every byte 0x80,
  // and a fresh ephemeral web context. The channel is filled in before any window is made from it.
  void SetUp() override {
    icon_pixels_.fill(0x80);
    config_ = app::make_config({}, app::WindowIcon{32, 32, icon_pixels_});
    context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    channel_.invoke_key = "0123456789abcdefghij";
    channel_.origin = std::string(config_.origin);
    channel_.diagnostics = &std::cerr;
  }
  // The window is destroyed first and the events it queued are drained, so its callbacks run
  // inside this test and not in the next one.
  void TearDown() override {
    window_.reset();
    run_pending_events();
  }

  HostWindow& make_window() { return make_window(config_.windows.front()); }
  // Each call replaces window_, so the previous window is destroyed when the new one is moved in.
  // The close callback counts closes in closed_.
  HostWindow& make_window(const app::WindowConfig& window_config) {
    auto created = HostWindow::create(context_.get(), config_, window_config, channel_, false,
                                      [this] { ++closed_; });
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    window_ = std::move(*created);
    // Drains events so that the window's setup has run before the caller inspects it.
    run_pending_events();
    return *window_;
  }

  std::array<std::uint8_t, 32 * 32 * 4> icon_pixels_{};
  app::Config config_{};
  GObjectPtr<WebKitWebContext> context_;
  app::Channel channel_;
  std::unique_ptr<HostWindow> window_;
  int closed_ = 0;
};

TEST_F(HostWindowTest, WindowHasTheConfiguredOptions) {
  HostWindow& window = make_window();
  GtkWindow* native = window.native_window();
  ASSERT_NE(native, nullptr);
  // The values the default config from make_config({}) gives its first window.
  EXPECT_STREQ(gtk_window_get_title(native), "Velmora Zanth Browser");
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(native, &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  EXPECT_TRUE(gtk_window_get_resizable(native));
  EXPECT_TRUE(gtk_window_get_decorated(native));
  EXPECT_TRUE(gtk_window_get_deletable(native));
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(native));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(native)));
  EXPECT_FALSE(gtk_window_is_maximized(native));
  GdkPixbuf* icon = gtk_window_get_icon(native);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  EXPECT_EQ(window.label(), "main");
  EXPECT_TRUE(window.on_main_thread());
}

TEST_F(HostWindowTest, OptionsThatDifferFromTheDefaultsAreApplied) {
  struct Case {
    const char* name;
    void (*set)(app::WindowOptions&);
    bool (*holds)(HostWindow&);
  };
  const Case cases[] = {
      {"maximized", [](app::WindowOptions& o) { o.maximized = true; },
       [](HostWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_MAXIMIZED) != 0; }},
      {"full screen", [](app::WindowOptions& o) { o.full_screen = true; },
       [](HostWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; }},
      {"transparent", [](app::WindowOptions& o) { o.transparent = true; },
       [](HostWindow& w) {
         GtkWidget* native = GTK_WIDGET(w.native_window());
         // Starts opaque white, so an alpha of 0 afterwards can only come from the view.
         GdkRGBA background{1, 1, 1, 1};
         webkit_web_view_get_background_color(w.web_view(), &background);
         // Transparency needs all three: the screen's RGBA visual, app-paintable drawing and a
         // view background with alpha 0.
         return gtk_widget_get_visual(native) ==
                    gdk_screen_get_rgba_visual(gtk_widget_get_screen(native)) &&
                gtk_widget_get_app_paintable(native) && background.alpha == 0;
       }},
      {"hidden", [](app::WindowOptions& o) { o.visible = false; },
       [](HostWindow& w) { return !gtk_widget_get_visible(GTK_WIDGET(w.native_window())); }},
  };
  // Without an RGBA visual on the display the transparent case could never hold, so the test fails
  // here instead.
  ASSERT_NE(gdk_screen_get_rgba_visual(gdk_screen_get_default()), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::WindowConfig window_config = config_.windows.front();
    // make_window replaces the window each time, so each check looks at a newly created one, first
    // with defaults and then with only this option changed.
    EXPECT_FALSE(c.holds(make_window(window_config)));
    c.set(window_config.options);
    EXPECT_TRUE(c.holds(make_window(window_config)));
  }
}

TEST_F(HostWindowTest, NoWidgetOfTheWindowTakesDrops) {
  HostWindow& window = make_window();
  // A WebKit view normally registers itself as a drop target and navigates
  // to a dropped file; the window must have no drop target at all, even
  // after the view has been realised and shown.
  GtkWidget* view = GTK_WIDGET(window.web_view());
  ASSERT_TRUE(gtk_widget_get_realized(view));
  window.load("about:blank");
  // Spins the loop for one full second so that whatever the view sets up on load has run before
  // the checks.
  const gint64 until = g_get_monotonic_time() + 1'000'000;
  while (g_get_monotonic_time() < until) {
    run_pending_events();
    g_usleep(10'000);
  }
  EXPECT_EQ(gtk_drag_dest_get_target_list(view), nullptr);
  // Also checks the "gtk-drag-dest" object data that GTK keeps on a widget made a drop site, on
  // the view and on the window.
  EXPECT_EQ(g_object_get_data(G_OBJECT(view), "gtk-drag-dest"), nullptr);
  EXPECT_EQ(g_object_get_data(G_OBJECT(window.native_window()), "gtk-drag-dest"), nullptr);
}

TEST_F(HostWindowTest, DocumentAddressIsTheShownDocumentsNotThatOfAPendingLoad) {
  HostWindow& window = make_window();
  WebKitWebView* view = window.web_view();
  window.load("about:blank");
  // Fails instead of hanging if the load does not finish within five seconds.
  ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_EQ(window.document_url(), "about:blank");

  // A navigation within the document changes its address.
  window.execute_script("location.hash = 'part'");
  ASSERT_TRUE(run_until([&] { return window.document_url() == "about:blank#part"; }));

  // While another page loads, the old document still runs and may post
  // messages: its address, not the pending one, is what they are judged by.
  SilentServer server;
  ASSERT_TRUE(server.ok());
  window.load(server.url());
  // Waits until the view's URI is the pending one. The server never answers, so that load stays
  // provisional and the old document is still the one shown.
  ASSERT_TRUE(run_until([&] { return server.url() == webkit_web_view_get_uri(view); }));
  run_pending_events();
  EXPECT_EQ(window.document_url(), "about:blank#part");
}

TEST_F(HostWindowTest, PostedWorkRunsWhileTheWindowLivesAndIsDroppedAfterwards) {
  HostWindow& window = make_window();
  int ran = 0;
  // Work posted while the window lives runs on the next pass of the loop.
  window.post_to_main_thread([&ran] { ++ran; });
  run_pending_events();
  EXPECT_EQ(ran, 1);

  window.post_to_main_thread([&ran] { ++ran; });
  // Destroying the native widget closes the window: the work posted just before is dropped, the
  // close callback runs once, and the window lets go of its view.
  gtk_widget_destroy(GTK_WIDGET(window.native_window()));
  run_pending_events();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(window.web_view(), nullptr);
  EXPECT_EQ(window.document_url(), "");
  window.execute_script("1");  // harmless once the view is gone
}

TEST_F(HostWindowTest, NoHandlerReachesTheWindowAfterItIsDeleted) {
  HostWindow& window = make_window();
  // The window's address is the user data its handlers were connected with, so
  // g_signal_handler_find with G_SIGNAL_MATCH_DATA finds them; 0 means none.
  const gpointer address = &window;
  auto content = GObjectPtr<WebKitUserContentManager>::share(
      webkit_web_view_get_user_content_manager(window.web_view()));
  // Own references to the content manager and the view keep both alive past the window's deletion,
  // so they can still be searched.
  auto view = GObjectPtr<WebKitWebView>::share(window.web_view());
  const auto handlers_of_window = [&](gpointer instance) {
    return g_signal_handler_find(instance, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, address);
  };
  ASSERT_NE(handlers_of_window(content.get()), 0U);
  // A shared flag, read with load(), that stays readable after the window is gone.
  auto alive = window.liveness();
  EXPECT_TRUE(alive->load());

  window_.reset();
  run_pending_events();
  EXPECT_EQ(handlers_of_window(content.get()), 0U);
  EXPECT_EQ(handlers_of_window(view.get()), 0U);
  EXPECT_FALSE(alive->load());
  EXPECT_EQ(closed_, 0);  // deleting is not closing
}

}  // namespace
}  // namespace velmora::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // gtk_init_check returns false instead of aborting when no display opens. GTK gets no arguments,
  // so it reads no options of its own.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "no display: run under Xvfb\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}
