/*
 * Shows the application's page in a WebKitGTK window and carries the page's calls to the
 * Application. run() builds the web context, the window and the view, then stays in the GTK main
 * loop until something quits it. Requests of the page scheme are answered from the assets; a
 * request of the IPC scheme becomes an IpcCall with a SchemeResponder, whose answer is posted back
 * to the main loop. Impl is the state these callbacks share, reached through a raw pointer, so it
 * has to outlive the loop. request_exit stores the exit code that run() returns.
 */
#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folders.h"
#include "platform/memory.h"
#include "shell/gtk/dialogs_gtk.h"

namespace calverond::shell {
namespace {

constexpr const char* kPageScheme = "app";
constexpr const char* kIpcScheme = "ipc";
// is_own_page spells the same origin out again, with its length, so the two have to change
// together.
constexpr const char* kPageOrigin = "app://localhost";

// Runs a std::function once on the GTK main loop.
gboolean run_function(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
  // The source has to end here, since its function has just been deleted.
  return G_SOURCE_REMOVE;
}

// Called on the thread that is running the main loop, this runs `fn` at once, before returning;
// from another thread it queues it. Callers must not count on the work being delayed.
void post_to_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &run_function, new std::function<void()>(std::move(fn)),
                             nullptr);
}

void finish(WebKitURISchemeRequest* request, int status, const char* content_type, Body body,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  // The stream reads the body where it already is; the body lives until the stream lets go of it.
  auto* held = new Body(std::move(body));
  // The view is taken after the move, because moving a body may also move where its bytes lie.
  const std::string_view bytes = held->view();
  const gsize size = bytes.size();
  // The bytes are not copied: GLib deletes `held` when the last reference to them goes, which can
  // be long after this function has returned.
  GBytes* gb = g_bytes_new_with_free_func(
      bytes.data(), size, [](gpointer p) { delete static_cast<Body*>(p); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gb);
  // The stream holds its own reference to the bytes, so this one can go.
  g_bytes_unref(gb);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads the content type to tell raw bytes from JSON: it must be
  // among the response headers, not only the response's own type.
  soup_message_headers_append(h, "Content-Type", content_type);
  for (const auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
  // The response takes the headers over, so `h` is not freed here.
  webkit_uri_scheme_response_set_http_headers(response, h);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Answers one request at most once, from whichever thread the command ends on. It keeps the
// request referenced while a command runs, and leaves every WebKit call that answers or releases
// it to the main loop.
class SchemeResponder final : public Responder {
 public:
  explicit SchemeResponder(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~SchemeResponder() override {
    if (request_) {
      auto* r = request_;
      // The last owner may let go on a worker thread, so the release is posted. The lambda takes
      // the pointer by value because this object is gone by the time it runs.
      post_to_main([r] { g_object_unref(r); });
    }
  }

 protected:
  void answer(int status, const char* content_type, Body body) override {
    // The exchange lets just the first answer through, even when two threads answer at the same
    // moment; later ones are dropped.
    if (answered_.exchange(true)) return;
    // The posted function needs a reference of its own, since the responder may be destroyed
    // before the main loop gets to it.
    WebKitURISchemeRequest* r = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
    std::string ct = content_type;
    // The lambda is mutable so that the body can be moved on into finish; a const capture would be
    // copied instead.
    post_to_main([r, status, ct, body = std::move(body)]() mutable {
      // The page and the IPC scheme are different origins, so without this header the page could
      // not read the answer.
      finish(r, status, ct.c_str(), std::move(body), {{"Access-Control-Allow-Origin", kPageOrigin}});
      g_object_unref(r);
    });
  }

 private:
  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

// The one window of the application, under the label "main". The pointer stays null until run()
// has created the window, and the methods fail instead of touching GTK before that.
class GtkWindowHandle final : public Window {
 public:
  GtkWindow* window = nullptr;
  std::string_view label() const override { return "main"; }
  Status set_size(double w, double h) override {
    if (!window) return fail("no window");
    gtk_window_resize(window, static_cast<int>(w), static_cast<int>(h));
    return ok_status();
  }
  Status center() override {
    if (!window) return fail("no window");
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // A window that is not realized has no GDK window to ask for its monitor, so the primary one
    // is used; where none is marked primary, the first one serves.
    GdkMonitor* monitor = gtk_widget_get_realized(GTK_WIDGET(window))
                              ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window)))
                              : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return fail("no monitor");
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    // The offset of the work area counts too: with an area of 1920x1053 at (0, 27), a window of
    // 800x600 goes to (560, 253).
    gtk_window_move(window, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
    return ok_status();
  }
};

bool is_own_page(const char* uri) {
  return uri && (std::strncmp(uri, "app://localhost/", 16) == 0 || std::strcmp(uri, "app://localhost") == 0);
}

}  // namespace

// For the window tests and the start-up benchmark only: when
// CALVEROND_READY_FILE names a file, it is written the moment the page marks
// its first IPC answer. A script of ours, added before the page loads, watches
// the mark and posts to a message handler, so the time taken is the page's own
// and not that of a poll waiting behind the work the page starts next. The
// page itself is not changed.
void watch_page_ready(WebKitWebView* view) {
  const char* file = std::getenv("CALVEROND_READY_FILE");
  if (!file || !*file) return;
  // The same name stands in the signal detail and in the script below; all three must agree or the
  // message goes unheard.
  static const char kHandler[] = "calverondReady";
  static const char kWatch[] =
      "(() => {"
      "  const root = document.documentElement;"
      "  const tell = () => {"
      "    if (root.dataset.ipcReady !== '1') return false;"
      "    window.webkit.messageHandlers.calverondReady.postMessage('1');"
      "    return true;"
      "  };"
      "  if (tell()) return;"
      "  const watch = new MutationObserver(() => { if (tell()) watch.disconnect(); });"
      "  watch.observe(root, { attributes: true, attributeFilter: ['data-ipc-ready'] });"
      "})();";
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // The path is copied to the heap for the handler, and the signal connection deletes it when it
  // ends. An emptied string also serves as the mark that the message has been handled.
  auto* target = new std::string(file);
  g_signal_connect_data(
      content, "script-message-received::calverondReady",
      G_CALLBACK(+[](WebKitUserContentManager*, gpointer, gpointer data) {
        auto* target = static_cast<std::string*>(data);
        if (target->empty()) return;
        if (FILE* f = std::fopen(target->c_str(), "w")) {
          std::fputs("ipc-ready\n", f);
          std::fclose(f);
        }
        target->clear();  // once per run, also when the page reloads
      }),
      target, +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
  // The signal is connected first, so that no message can arrive before someone listens.
  webkit_user_content_manager_register_script_message_handler(content, kHandler);
  WebKitUserScript* script = webkit_user_script_new(kWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  // The script looks for the mark once and then observes the attribute, so it works whether the
  // mark is already set or comes later.
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// WebKit's UI process cannot read a request body that holds a Blob (or a
// File, or form data with one): asking for such a body of an ipc:// request
// dereferences the missing blob registry and ends the application. So before
// any of the page's own scripts runs, fetch and XMLHttpRequest are wrapped:
// a body bound for the IPC scheme that is not already text or bytes is read
// into bytes in the page first. Other requests pass through untouched.
const char kIpcBodyGuard[] = R"js((() => {
  const ipc = (url) => { try { return new URL(String(url), location.href).protocol === 'ipc:'; } catch { return false; } };
  const plain = (b) => b === undefined || b === null || typeof b === 'string' || b instanceof ArrayBuffer ||
    ArrayBuffer.isView(b) || b instanceof URLSearchParams;
  const bytesOf = (b) => new Response(b).arrayBuffer();
  const send = window.fetch;
  window.fetch = async function fetch(input, init) {
    if (input instanceof Request) {
      if (!ipc(input.url)) return send.call(this, input, init);
      const request = new Request(input, init);
      const body = request.body === null ? undefined : await request.arrayBuffer();
      return send.call(this, request.url, { method: request.method, headers: request.headers, body,
        signal: request.signal, credentials: request.credentials, cache: request.cache });
    }
    if (!ipc(input) || !init || plain(init.body)) return send.call(this, input, init);
    // The type a Blob would have given the request stays its content type.
    const headers = new Headers(init.headers);
    if (!headers.has('content-type') && init.body instanceof Blob && init.body.type) headers.set('content-type', init.body.type);
    return send.call(this, input, { ...init, headers, body: await bytesOf(init.body) });
  };
  const open = XMLHttpRequest.prototype.open;
  const header = XMLHttpRequest.prototype.setRequestHeader;
  const post = XMLHttpRequest.prototype.send;
  const target = new WeakMap();
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    target.set(this, { ipc: ipc(url), typed: false });
    return open.call(this, method, url, ...rest);
  };
  XMLHttpRequest.prototype.setRequestHeader = function (name, value) {
    const t = target.get(this);
    if (t && String(name).toLowerCase() === 'content-type') t.typed = true;
    return header.call(this, name, value);
  };
  XMLHttpRequest.prototype.send = function (body) {
    const t = target.get(this);
    if (!t || !t.ipc || plain(body)) return post.call(this, body);
    if (!t.typed && body instanceof Blob && body.type) header.call(this, 'Content-Type', body.type);
    bytesOf(body).then((bytes) => post.call(this, bytes), () => post.call(this, new ArrayBuffer(0)));
  };
})();)js";

// Installs the body guard in all frames, because each frame has its own fetch and XMLHttpRequest.
// It has to be called before the page is loaded. A Blob's type is carried over to the content type
// since serve_ipc decides by that header between raw bytes and JSON. A wrapped XMLHttpRequest is
// sent only after its body has been read, and with an empty body when that reading fails.
void guard_ipc_bodies(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script = webkit_user_script_new(kIpcBodyGuard, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// What the WebKit and GTK callbacks share. GtkBackend holds it by pointer, so its address, which
// is handed out as callback data, stays the same for the backend's whole life.
struct GtkBackend::Impl {
  GtkBackendOptions options;
  // Set first thing in run(); the callbacks use it without a null test.
  Application* app = nullptr;
  GtkWindowHandle window;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkDialogs> dialogs;
  // Empty until an exit is requested. Closing the window leaves it empty, and run() then answers
  // 0.
  std::optional<int> exit_code;

  static void serve_page(WebKitURISchemeRequest* request, gpointer data) {
    auto* im = static_cast<Impl*>(data);
    std::string served;
    auto content = im->app->context().assets.resolve(webkit_uri_scheme_request_get_path(request), &served);
    if (!content) {
      GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, err);
      // WebKit keeps its own copy of the error.
      g_error_free(err);
      return;
    }
    // The type follows the name that resolve reports in `served`, not the path that was asked for.
    // The temporary string lives until finish returns, long enough for its c_str().
    finish(request, 200, std::string(mime_type(served)).c_str(), std::move(*content),
           {{"Content-Security-Policy", im->app->context().config.csp}, {"Cache-Control", "no-store"}});
  }

  static void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
    auto* im = static_cast<Impl*>(data);
    auto responder = std::make_shared<SchemeResponder>(request);
    // Only our own view, showing our own page, may call commands.
    WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
    if (from != im->view || !is_own_page(webkit_web_view_get_uri(from))) {
      responder->error_text("forbidden");
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && std::strcmp(method, "OPTIONS") == 0) {
      // The page asks for leave before a cross-origin POST with headers of its own. A header the
      // page is to send in future has to be added to this list, or the web view blocks the call.
      std::vector<std::pair<std::string, std::string>> h = {
          {"Access-Control-Allow-Origin", kPageOrigin},
          {"Access-Control-Allow-Methods", "POST"},
          {"Access-Control-Allow-Headers", "Content-Type, path, options, id, width, height"}};
      // Answered directly, since a SchemeResponder sends just the origin header and could not
      // carry the other two.
      finish(request, 204, "text/plain", {}, h);
      return;
    }
    IpcCall call;
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The path without its slash is the command name, so "/a%20b" calls "a b". A malformed escape
    // gives null, which becomes an empty command name.
    gchar* name = g_uri_unescape_string(path && path[0] == '/' ? path + 1 : path, nullptr);
    call.command = name ? name : "";
    g_free(name);
    if (SoupMessageHeaders* hs = webkit_uri_scheme_request_get_http_headers(request)) {
      SoupMessageHeadersIter it;
      soup_message_headers_iter_init(&it, hs);
      const char *k, *v;
      while (soup_message_headers_iter_next(&it, &k, &v)) {
        std::string key = k;
        // Header names ignore case, so they are stored in lower case for the lookup below. When a
        // name comes twice, the later value replaces the earlier one.
        for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
        call.headers[key] = v;
      }
    }
    // Raw bytes are read straight into the container the command receives,
    // so a page's pixels are held once.
    auto ct = call.headers.find("content-type");
    // A test of the beginning, so that parameters after the type, as in "application/octet-stream;
    // x=1", still count as raw.
    const bool raw = ct != call.headers.end() && ct->second.rfind("application/octet-stream", 0) == 0;
    std::string body;
    if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
      char buf[65536];
      for (;;) {
        gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
        if (n <= 0) break;
        if (raw)
          call.payload.bytes.insert(call.payload.bytes.end(), buf, buf + n);
        else
          body.append(buf, static_cast<std::size_t>(n));
      }
      g_object_unref(in);
    }
    if (raw) {
      call.payload.kind = Payload::Kind::Bytes;
    } else {
      // A call without a body reads as an empty JSON object, so that a command without arguments
      // needs no special case.
      call.payload.json = body.empty() ? "{}" : std::move(body);
    }
    // The call shares the responder from here on, so the request stays open after this function
    // returns and can be answered later.
    call.responder = responder;
    im->app->handle_ipc(std::move(call));
  }

  // Files and folders dropped onto the window become readable and writable
  // for the rest of the run, as dialog picks do (a folder with everything
  // below it). The drop itself then goes on to the page as usual.
  static void files_dropped(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                            gpointer user) {
    auto* im = static_cast<Impl*>(user);
    // Null when the drag carries no list of URIs, such as dragged text.
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    for (gchar** u = uris; *u; ++u) {
      gchar* file = g_filename_from_uri(*u, nullptr, nullptr);
      if (!file) continue;
      const std::filesystem::path path(file);
      g_free(file);
      std::error_code ec;
      // A path whose kind cannot be read is admitted as a single file, the narrower of the two. A
      // refused entry does not stop those after it.
      if (std::filesystem::is_directory(path, ec))
        (void)im->app->fs_scope().allow_directory(path, true);
      else
        (void)im->app->fs_scope().allow_file(path);
    }
    g_strfreev(uris);
  }

  // Only the application's own pages may be shown; web links open in the
  // default browser instead.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data) {
    auto* im = static_cast<Impl*>(data);
    // FALSE leaves other decisions, such as those on a response, to WebKit's own handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(req);
    // The type is tested again because a new window is not opened even for one of our own pages.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The gesture is required so that a script cannot open the browser by itself. Other schemes,
    // and web links without a click, are dropped silently.
    if (uri && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://")) &&
        webkit_navigation_action_is_user_gesture(action)) {
      (void)im->app->launcher().open_url(uri);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
};

// Runs the test probe once the page's first IPC call has been answered.
void run_probe(GtkBackend::Impl* im);

GtkBackend::GtkBackend(GtkBackendOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // The web process draws each PDF page of a scan onto a page-sized canvas
  // and decodes its image in the reader's worker. glibc raises its mapping
  // size after the first such block is freed, so later ones stayed in the
  // heaps of the process's threads: the web process kept about 60 MB per
  // thread heap after reading scans. It inherits this process's environment
  // when WebKit starts it, and the backend is made before any thread runs.
  platform::map_large_blocks_apart_in_children();
}
// Defined here because unique_ptr needs the complete Impl to delete it.
GtkBackend::~GtkBackend() = default;

Result<int> GtkBackend::run(Application& app) {
  Impl& im = *impl_;
  im.app = &app;
  // Unlike gtk_init, this reports a missing display instead of ending the process, so the caller
  // gets the error text.
  if (!gtk_init_check(nullptr, nullptr)) return fail("Failed to setup app: cannot open the display");
  const auto& windows = app.context().config.windows;
  if (windows.empty()) return fail("Failed to setup app: no window in the configuration");
  // Just the first configured window is used; further entries have no effect here.
  const auto& wc = windows.front();

  auto data_dir = app.app_data_dir();
  WebKitWebsiteDataManager* manager = nullptr;
  if (data_dir) {
    const std::string base = (*data_dir / "webview").string();
    const std::string cache = (*data_dir / "webview-cache").string();
    manager = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                              cache.c_str(), nullptr);
  } else {
    // Without a data folder the page still runs, but its storage lasts for this run only.
    manager = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Both schemes are registered before the view exists, so that its first request already finds
  // its handler. WebKit gets `im` without a destroy function, as the backend keeps owning it.
  webkit_web_context_register_uri_scheme(context, kPageScheme, &Impl::serve_page, &im, nullptr);
  webkit_web_context_register_uri_scheme(context, kIpcScheme, &Impl::serve_ipc, &im, nullptr);
  // Both schemes are marked secure, so that calls from the page to the IPC scheme are not held
  // back as mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  // Needed for the page's fetch, which crosses from the page's origin to this scheme.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  im.window.window = GTK_WINDOW(win);
  gtk_window_set_title(GTK_WINDOW(win), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(win), static_cast<int>(wc.width), static_cast<int>(wc.height));
  gtk_window_set_resizable(GTK_WINDOW(win), wc.resizable);
  // One given minimum is enough; the other is then 0, which sets no limit in that direction.
  if (wc.min_width || wc.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(wc.min_width.value_or(0));
    hints.min_height = static_cast<int>(wc.min_height.value_or(0));
    gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  const WindowIcon& icon = app.context().icon;
  if (icon.rgba) {
    // The pixbuf reads the pixels in place and frees nothing, so the icon data has to stay valid
    // while the window uses it. A row is width * 4 bytes: 128 for an icon 32 pixels wide.
    GdkPixbuf* pb =
        gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                 static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(win), pb);
    g_object_unref(pb);
  }

  im.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  // The view holds its own reference to the context by now.
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(im.view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  g_signal_connect(im.view, "decide-policy", G_CALLBACK(&Impl::decide_policy), &im);
  g_signal_connect(im.view, "drag-data-received", G_CALLBACK(&Impl::files_dropped), &im);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(im.view));
  // Closing the window ends the main loop, and with it run().
  g_signal_connect(win, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  im.dialogs = std::make_unique<GtkDialogs>(GTK_WINDOW(win));

  gtk_widget_show_all(win);
  // The application is told once the window, the view and the dialogs exist, but before the page
  // loads, so that its setup is done when the first IPC call comes in.
  app.on_ready();
  const std::string url = std::string(kPageOrigin) + "/" + wc.url;
  // The scripts apply to pages loaded from now on, so both calls have to stay ahead of the load.
  guard_ipc_bodies(im.view);
  watch_page_ready(im.view);
  webkit_web_view_load_uri(im.view, url.c_str());
  if (!im.options.probe_script.empty()) run_probe(&im);
  gtk_main();
  return im.exit_code.value_or(0);
}

void run_probe(GtkBackend::Impl* im) {
  // Each timer runs once and asks the page once; a "not yet" starts a new timer. So no two
  // questions are open at the same time, however slow the page is.
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* im = static_cast<GtkBackend::Impl*>(data);
        // WebKit runs the text as the body of an async function, hence the "return".
        static const char kReady[] = "return document.documentElement.dataset.ipcReady === '1';";
        webkit_web_view_call_async_javascript_function(
            im->view, kReady, -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* src, GAsyncResult* res, gpointer data) {
              auto* im = static_cast<GtkBackend::Impl*>(data);
              JSCValue* ready =
                  webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
              // A failed call gives null and counts as not ready, so the asking goes on while the
              // page is still loading.
              const bool ok = ready && jsc_value_to_boolean(ready);
              if (ready) g_object_unref(ready);
              if (!ok) {
                run_probe(im);  // not yet: ask again shortly
                return;
              }
              // The probe is an async function body too: it may await, and what it finally returns
              // arrives as `v`.
              webkit_web_view_call_async_javascript_function(
                  im->view, im->options.probe_script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                  [](GObject* src, GAsyncResult* res, gpointer data) {
                    auto* im = static_cast<GtkBackend::Impl*>(data);
                    GError* err = nullptr;
                    JSCValue* v =
                        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
                    std::string out;
                    if (v) {
                      char* t = jsc_value_to_string(v);
                      out = t ? t : "";
                      g_free(t);
                      g_object_unref(v);
                    } else {
                      // A script that throws, or a call that fails, still produces a result,
                      // marked by the "error: " prefix.
                      out = std::string("error: ") + (err ? err->message : "unknown");
                      if (err) g_error_free(err);
                    }
                    if (im->options.on_probe_result) im->options.on_probe_result(out);
                    // The exit comes after the result has been handed over, so the receiver has it
                    // before the loop ends.
                    im->app->exit(0);
                  },
                  im);
            },
            im);
        return G_SOURCE_REMOVE;
      },
      im);
}

Window* GtkBackend::window(std::string_view label) {
  // Null for any other label, and for "main" as well until run() has created the window.
  return label == "main" && impl_->window.window ? &impl_->window : nullptr;
}
// Valid only once run() has created the dialogs, which happens before on_ready.
DialogProvider& GtkBackend::dialogs() { return *impl_->dialogs; }
platform::Launcher& GtkBackend::launcher() { return platform::system_launcher(); }
void GtkBackend::run_on_main(std::function<void()> fn) { post_to_main(std::move(fn)); }
void GtkBackend::request_exit(int code) {
  Impl* im = impl_.get();
  post_to_main([im, code] {
    // The first request wins: a code 2 followed by a code 0 ends with 2. The code is set on the
    // main loop, the same thread that reads it in run(), so it needs no lock.
    if (!im->exit_code) im->exit_code = code;
    gtk_main_quit();
  });
}

}  // namespace calverond::shell
