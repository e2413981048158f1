/*
 * Runs the application without a real window, as an HTTP/1.1 server on the loopback interface that
 * hands out the page's assets and turns POST requests under /ipc/ into commands. Each connection
 * has its own thread, which reads a head, checks host and token, reads the body and then routes
 * the request. Commands do not run there: they are queued for the thread inside run(), while the
 * connection thread waits for the answer. Launches and window changes are merely recorded, and
 * test routes read them back or feed the dialog queue. The job queue, exit code and connection
 * count share one mutex.
 */
#include "shell/loopback/loopback_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "common/path_text.h"
#include "platform/crypto.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "shell/dialogs_queue.h"

namespace calverond::shell {
namespace {

constexpr std::size_t kMaxHeader = 64 * 1024;
constexpr std::size_t kMaxBody = 512u * 1024 * 1024;
// How far ahead of the bytes received a body's buffer is grown.
constexpr std::size_t kBodyStep = 1024 * 1024;
constexpr const char* kCookie = "calverond_token";

// read_head fills everything but the body. Header names are stored in lower case, so lookups must
// use lower-case names; the path is still percent-encoded and the query lacks its question mark.
struct HttpRequest {
  std::string method, target, path, query;
  std::map<std::string, std::string> headers;
  std::string body;
  // A command's raw-bytes body is read here instead, straight into the
  // container the command receives: a page's pixels are held once.
  bool raw = false;
  std::vector<std::uint8_t> bytes;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  Body body;
  std::vector<std::pair<std::string, std::string>> headers;
};

HttpResponse text_response(int status, std::string text) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(text);
  return r;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    default:
      return "Error";
  }
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, so bytes above 127 pass through unsigned char first.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Turns each %XX into one byte: "%41" gives 4 * 16 + 1 = 65, the letter A. A percent sign without
// two hex digits after it fails the whole text, and a plus sign stays a plus sign.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      int h = hex(s[i + 1]), l = hex(s[i + 2]);
      if (h < 0 || l < 0) return std::nullopt;
      out += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string random_token() {
  std::uint8_t raw[24];
  // There is no fallback: without random bytes the process ends rather than run with a predictable
  // token. The 24 bytes become 48 hex digits, which need no escaping in a query, cookie or header.
  if (!platform::random_bytes(raw)) std::abort();
  static const char* hex = "0123456789abcdef";
  std::string t;
  for (unsigned char c : raw) {
    t += hex[c >> 4];
    t += hex[c & 15];
  }
  return t;
}

// Links the thread that answers a command to the connection thread waiting on the future. future()
// may be called once per responder, as a promise gives out a single future.
class PromiseResponder final : public Responder {
 public:
  std::future<HttpResponse> future() { return promise_.get_future(); }

 protected:
  void answer(int status, const char* content_type, Body body) override {
    // The exchange lets exactly one caller through even when two threads answer together; a second
    // set_value would throw.
    if (answered_.exchange(true)) return;
    HttpResponse r;
    r.status = status;
    r.content_type = content_type;
    r.body = std::move(body);
    promise_.set_value(std::move(r));
  }

 private:
  std::atomic<bool> answered_{false};
  std::promise<HttpResponse> promise_;
};

// Opens nothing: it notes each launch and reports success. The mutex is needed because the
// application records while connection threads read the list through json().
class RecordingLauncher final : public platform::Launcher {
 public:
  Status open_url(const std::string& url) override { return record("url", url); }
  Status open_folder(const std::filesystem::path& folder) override { return record("folder", utf8_of_path(folder)); }
  std::string json() const {
    std::lock_guard lock(mu_);
    nlohmann::json a = nlohmann::json::array();
    for (const auto& [k, t] : launches_) a.push_back({{"kind", k}, {"target", t}});
    return a.dump();
  }

 private:
  Status record(std::string kind, std::string target) {
    std::lock_guard lock(mu_);
    launches_.emplace_back(std::move(kind), std::move(target));
    return ok_status();
  }
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, std::string>> launches_;
};

class RecordingWindow final : public Window {
 public:
  std::string_view label() const override { return "main"; }
  Status set_size(double w, double h) override {
    std::lock_guard lock(mu_);
    width_ = w;
    height_ = h;
    return ok_status();
  }
  Status center() override {
    std::lock_guard lock(mu_);
    centered_ = true;
    return ok_status();
  }
  std::string json() const {
    std::lock_guard lock(mu_);
    return nlohmann::json{{"width", width_}, {"height", height_}, {"centered", centered_}}.dump();
  }
  // Takes no lock because run() calls it before starting any thread that could read the window.
  void init(double w, double h) {
    width_ = w;
    height_ = h;
  }

 private:
  mutable std::mutex mu_;
  double width_ = 0, height_ = 0;
  bool centered_ = false;
};

}  // namespace

// State shared by run() and the detached threads. Each of those threads holds a shared_ptr to it,
// so it outlives the backend object while a thread is still blocked in a wait or a read.
struct LoopbackBackend::Impl {
  LoopbackOptions options;
  Application* app = nullptr;
  platform::TcpListener listener;
  int port = 0;
  std::string token = random_token();
  RecordingLauncher launcher;
  RecordingWindow window;
  QueuedDialogs dialogs;

  // Guards queue, exit_code and connections. Jobs and exits are signalled on cv, a finished
  // connection on connection_ended.
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> queue;
  // Empty means keep running, which sets it apart from a requested exit code of 0.
  std::optional<int> exit_code;
  unsigned connections = 0;  // being served, under `mu`
  std::condition_variable connection_ended;

  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mu);
      queue.push_back(std::move(fn));
    }
    cv.notify_one();
  }

  void exit(int code) {
    {
      std::lock_guard lock(mu);
      // The first request decides the code; later ones, such as stdin ending after a termination
      // signal, change nothing.
      if (!exit_code) exit_code = code;
    }
    cv.notify_one();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Accepts the token from the header, from the cookie or, for GET alone, from the query.
  // via_query becomes true just in the last case, which tells route() to set the cookie that the
  // page's later requests carry.
  bool authorised(const HttpRequest& req, bool* via_query) const {
    *via_query = false;
    if (auto it = req.headers.find("x-calverond-token"); it != req.headers.end() && it->second == token) return true;
    if (auto it = req.headers.find("cookie"); it != req.headers.end()) {
      std::string_view c = it->second;
      std::size_t i = 0;
      while (i < c.size()) {
        std::size_t j = c.find(';', i);
        if (j == std::string_view::npos) j = c.size();
        // Browsers separate cookies with "; ", so the piece after a semicolon starts with a space
        // that must go before the exact comparison.
        std::string part = trim(c.substr(i, j - i));
        if (part == std::string(kCookie) + "=" + token) return true;
        i = j + 1;
      }
    }
    // The query must be the token parameter and nothing else; a further parameter makes the
    // comparison fail.
    if (req.method == "GET" && req.query == "token=" + token) {
      *via_query = true;
      return true;
    }
    return false;
  }

  HttpResponse serve_asset(const HttpRequest& req) {
    std::string served;
    auto content = app->context().assets.resolve(req.path, &served);
    if (!content) return text_response(404, "not found");
    HttpResponse r;
    // The type follows the name that resolve reported in served, not the path that was requested.
    r.content_type = std::string(mime_type(served));
    r.body = std::move(*content);
    r.headers.emplace_back("Content-Security-Policy", app->context().config.csp);
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
  }

  HttpResponse ipc(HttpRequest& req) {
    // Only the application's own pages (or a client without an Origin, such
    // as a test process holding the token) may call commands.
    if (auto it = req.headers.find("origin"); it != req.headers.end() && it->second != origin())
      return text_response(403, "forbidden");
    // Skips the five characters of "/ipc/", which route() has already matched, so substr cannot
    // run past the end.
    auto name = percent_decode(std::string_view(req.path).substr(5));
    if (!name) return text_response(400, "bad command name");
    IpcCall call;
    call.command = *name;
    call.headers = req.headers;
    if (req.raw) {
      call.payload.kind = Payload::Kind::Bytes;
      call.payload.bytes = std::move(req.bytes);
    } else {
      call.payload.kind = Payload::Kind::Json;
      // A command posted without a body receives an empty JSON object, so the payload text is
      // never empty.
      call.payload.json = req.body.empty() ? "{}" : std::move(req.body);
    }
    auto responder = std::make_shared<PromiseResponder>();
    auto fut = responder->future();
    call.responder = responder;
    // handle_ipc runs on the thread inside run(), one job at a time, whichever connection the call
    // came from.
    post([this, call = std::move(call)]() mutable { app->handle_ipc(std::move(call)); });
    try {
      // Blocks this connection until the command is answered, with no time limit. Requests on one
      // connection are therefore served strictly in order, and parallel commands need several
      // connections.
      return fut.get();
    } catch (const std::future_error&) {
      // The application ended before the call ran.
      return text_response(503, "the application has ended");
    }
  }

  // Whether the head names this host and carries the token; judged before
  // any of the body is read.
  bool admitted(const HttpRequest& req, bool* via_query) const {
    // The comparison is exact and includes the port, so a host given as a name is refused even if
    // it resolves to this machine, and so is a missing Host header.
    if (auto it = req.headers.find("host");
        it == req.headers.end() || it->second != "127.0.0.1:" + std::to_string(port))
      return false;
    return authorised(req, via_query);
  }

  HttpResponse route(HttpRequest& req, bool via_query) {
    // Works on requests that admitted() has already passed. The IPC test comes first and is
    // limited to POST; a GET under /ipc/ matches no branch and ends in the 405 at the bottom.
    if (req.method == "POST" && req.path.rfind("/ipc/", 0) == 0) return ipc(req);
    if (req.method == "POST" && req.path == "/__test/dialog") {
      auto st = dialogs.push_json(req.body);
      if (!st) return text_response(400, st.error());
      HttpResponse r;
      r.content_type = "application/json";
      // The explicit std::string is needed: a plain literal would take two user-defined
      // conversions to become a Body, which the language does not allow.
      r.body = std::string("null");
      return r;
    }
    if (req.method == "GET" && (req.path == "/__test/launches" || req.path == "/__test/window")) {
      std::string j = req.path == "/__test/launches" ? launcher.json() : window.json();
      HttpResponse r;
      r.content_type = "application/json";
      r.body = std::move(j);
      return r;
    }
    // Everything else under GET is an asset path, except the two reserved prefixes: an unknown
    // test path gets 405 and not an asset lookup.
    if (req.method == "GET" && req.path.rfind("/ipc/", 0) != 0 && req.path.rfind("/__test/", 0) != 0) {
      HttpResponse r = serve_asset(req);
      if (via_query)
        r.headers.emplace_back("Set-Cookie",
                               std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
      return r;
    }
    return text_response(405, "method not allowed");
  }

  // Reads one request's head; false when the connection should close.
  static bool read_head(platform::TcpStream& conn, std::string& buf, HttpRequest& req, int* error_status) {
    *error_status = 0;
    std::size_t end;
    // The buffer may already hold a whole head left over from the previous request, so it is
    // searched before anything is read.
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      // Tested before each read, so the buffer can pass the limit by up to one 16384-byte chunk
      // before the request is refused.
      if (buf.size() > kMaxHeader) {
        *error_status = 400;
        return false;
      }
      char tmp[16384];
      auto got = conn.read_some(tmp, sizeof tmp);
      // End of stream, timeout or error: error_status stays 0, so the caller closes without
      // sending an answer.
      if (got.status != platform::TcpStream::ReadStatus::data) return false;
      buf.append(tmp, got.size);
    }
    std::string head = buf.substr(0, end);
    // Removes the head and its blank line; what remains is the start of the body or of the next
    // request.
    buf.erase(0, end + 4);
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    // The target lies between the first and the last space: in "GET /a?b HTTP/1.1" these are at 3
    // and 8, giving the four characters "/a?b". A line with fewer than two spaces is refused.
    auto sp1 = first.find(' '), sp2 = first.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) {
      *error_status = 400;
      return false;
    }
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    auto q = req.target.find('?');
    req.path = req.target.substr(0, q);
    req.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    // Without a line break the head is just the request line, and the header loop is skipped.
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      std::size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      auto colon = line.find(':');
      // A repeated name keeps its last value, and a line without a colon is ignored.
      if (colon != std::string::npos) req.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
      pos = e + 2;
    }
    return true;
  }

  // Moves the first `length` bytes of what was received into `body` and
  // reads the rest of it from the connection. The buffer grows as the bytes
  // arrive, doubling at most, never to more than what was announced: an
  // announcement alone takes no memory, not even address space.
  template <typename Buffer>
  static bool receive(platform::TcpStream& conn, std::string& pending, Buffer& body, std::size_t length) {
    // Bytes beyond length belong to the next request and must stay in pending.
    const std::size_t early = std::min(length, pending.size());
    if constexpr (std::is_same_v<Buffer, std::string>) {
      // When all pending bytes belong to a text body, the string is moved instead of copied. The
      // clear() matters because a moved-from string has unspecified content.
      if (early == pending.size()) {
        body = std::move(pending);
        pending.clear();
      }
    }
    // Reached with data when the target is a byte vector, or when pending also holds bytes of a
    // following request; then just the body's share is copied and removed.
    if (body.empty() && early > 0) {
      body.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(early));
      pending.erase(0, early);
    }
    std::size_t filled = body.size();
    while (filled < length) {
      if (filled == body.size()) {
        const std::size_t want = std::min(length, filled + kBodyStep);
        // For a 10 MiB body arriving in a vector, the reserved size goes 1, 2, 4, 8 and then 10
        // MiB: doubling keeps the number of reallocations low, and length caps the last step.
        if (body.capacity() < want) body.reserve(std::min(length, std::max(want, body.capacity() * 2)));
        body.resize(want);
      }
      // data() is fetched anew each time because growing can move the buffer. The read is limited
      // to the room left, so it cannot take bytes of the next request.
      auto got = conn.read_some(reinterpret_cast<char*>(body.data()) + filled, body.size() - filled);
      if (got.status != platform::TcpStream::ReadStatus::data) return false;
      filled += got.size;
    }
    return true;
  }

  // Reads the body its head announces; false when the connection should close.
  static bool read_body(platform::TcpStream& conn, std::string& buf, HttpRequest& req, int* error_status) {
    *error_status = 0;
    // Bodies are framed by Content-Length alone; chunked encoding is not decoded, so the client is
    // told to send a length.
    if (req.headers.count("transfer-encoding")) {
      *error_status = 411;
      return false;
    }
    std::size_t length = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) {
      try {
        // stoull throws when the value does not start with a number or is too large for its type;
        // both end as 400. Without the header the length stays 0.
        length = std::stoull(it->second);
      } catch (...) {
        *error_status = 400;
        return false;
      }
    }
    // Judged before any of the body is read. The caller must then close, since the unread body
    // would otherwise be taken for the next head.
    if (length > kMaxBody) {
      *error_status = 413;
      return false;
    }
    auto ct = req.headers.find("content-type");
    // A prefix match, so parameters after the media type do not matter. Other commands, and the
    // test routes, get their body as text.
    req.raw = req.path.rfind("/ipc/", 0) == 0 && ct != req.headers.end() &&
              ct->second.rfind("application/octet-stream", 0) == 0;
    return req.raw ? receive(conn, buf, req.bytes, length) : receive(conn, buf, req.body, length);
  }

  static void write_response(platform::TcpStream& conn, const HttpResponse& r, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    head += "Content-Type: " + r.content_type + "\r\n";
    // On a kept-alive connection this length is how the client finds the end of the body, so it
    // must equal the bytes sent.
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    // Head and body leave in one gathered send, so no small segment waits
    // for an ACK and a large body is not copied behind the head.
    (void)conn.write_all(head, r.body.view());
  }

  void serve_connection(platform::TcpStream conn) {
    // Lives as long as the connection, not the request: read_head and read_body leave early bytes
    // of the next request here.
    std::string buf;
    for (;;) {
      HttpRequest req;
      int error_status = 0;
      if (!read_head(conn, buf, req, &error_status)) {
        if (error_status) write_response(conn, text_response(error_status, "bad request"), true);
        break;
      }
      // A caller without the token gets no further than its head: nothing
      // is allocated for its body, which is never read.
      bool via_query = false;
      if (!admitted(req, &via_query)) {
        write_response(conn, text_response(403, "forbidden"), true);
        break;
      }
      if (!read_body(conn, buf, req, &error_status)) {
        if (error_status) write_response(conn, text_response(error_status, "bad request"), true);
        break;
      }
      HttpResponse r = route(req, via_query);
      // operator[] adds an empty value when the header is absent, which counts as keep-alive, the
      // HTTP/1.1 default.
      bool close = lower(req.headers["connection"]) == "close";
      write_response(conn, r, close);
      if (close) break;
    }
  }
};

LoopbackBackend::LoopbackBackend(LoopbackOptions options) : impl_(std::make_shared<Impl>()) {
  impl_->options = options;
  // Termination signals go to one waiting thread; every thread started from
  // here on inherits that.
  platform::take_termination_signals();
}

LoopbackBackend::~LoopbackBackend() = default;

Result<int> LoopbackBackend::run(Application& app) {
  Impl& im = *impl_;
  im.app = &app;
  const auto& windows = app.context().config.windows;
  // Checked before binding, and needed for the front() calls below. Just the first configured
  // window is modelled.
  if (windows.empty()) return fail("Failed to setup app: no window in the configuration");
  im.window.init(windows.front().width, windows.front().height);

  auto listener = platform::TcpListener::bind_loopback(static_cast<std::uint16_t>(im.options.port), 64);
  if (!listener) return fail("Failed to setup app: " + listener.error());
  im.listener = std::move(*listener);
  // Read back from the listener, because binding to port 0 lets the system choose. The Host and
  // Origin checks depend on this value, so it must be set before requests are served.
  im.port = im.listener.port();

  // The start-up hook runs before the first request is served.
  app.on_ready();

  std::thread([shared = impl_] {
    platform::wait_for_termination_signal();
    shared->exit(0);
  }).detach();
  // Lets a parent process end the application by closing its stdin; this also happens when the
  // parent dies and its end of the pipe closes.
  std::thread([shared = impl_] {
    platform::wait_for_stdin_end();
    shared->exit(0);
  }).detach();
  std::thread([shared = impl_] {
    Impl& im = *shared;
    for (;;) {
      {
        // At the cap, the next caller waits in the listener's queue.
        std::unique_lock lock(im.mu);
        // This thread alone raises the count, so the room found here is still there when the
        // connection is counted below.
        im.connection_ended.wait(lock, [&] { return im.connections < im.options.max_connections; });
      }
      auto conn = im.listener.accept(std::chrono::hours(24));
      if (!conn) {
        // A quiet day is no failure, so accepting resumes; another error ends this thread while
        // run() goes on.
        if (conn.error() == "timed out") continue;
        return;
      }
      if (!conn->set_read_timeout(im.options.read_timeout) || !conn->set_write_timeout(im.options.read_timeout))
        continue;
      {
        std::lock_guard lock(im.mu);
        // Counted before the thread starts; counting inside it would let this loop accept past the
        // cap first.
        ++im.connections;
      }
      std::thread([shared, c = std::move(*conn)]() mutable {
        // The connection is moved into the call and is gone when it returns, so its place is
        // released after it has ended.
        shared->serve_connection(std::move(c));
        {
          std::lock_guard lock(shared->mu);
          --shared->connections;
        }
        shared->connection_ended.notify_one();
      }).detach();
    }
  }).detach();

  std::printf("listening %s/ token=%s\n", im.origin().c_str(), im.token.c_str());
  // Output to a pipe is fully buffered, so without the flush a parent waiting for this line would
  // not see it.
  std::fflush(stdout);

  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(im.mu);
      im.cv.wait(lock, [&] { return im.exit_code.has_value() || !im.queue.empty(); });
      // An exit takes precedence over waiting jobs: those still queued are not run.
      if (im.exit_code) return *im.exit_code;
      job = std::move(im.queue.front());
      im.queue.pop_front();
    }
    // Runs with the mutex released, so a job may itself post work or request an exit without
    // deadlocking. An exit requested here takes effect once the job returns.
    job();
  }
}

Window* LoopbackBackend::window(std::string_view label) { return label == "main" ? &impl_->window : nullptr; }
DialogProvider& LoopbackBackend::dialogs() { return impl_->dialogs; }
platform::Launcher& LoopbackBackend::launcher() { return impl_->launcher; }
// May be called from any thread, also before run(): the job then waits in the queue until the loop
// starts.
void LoopbackBackend::run_on_main(std::function<void()> fn) { impl_->post(std::move(fn)); }
void LoopbackBackend::request_exit(int code) { impl_->exit(code); }

}  // namespace calverond::shell
