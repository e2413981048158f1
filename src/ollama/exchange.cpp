/*
 * Sends one request to the server on loopback and gathers the whole answer before handing it to
 * the parser. A clone of the connection is stored in the job, so another thread can shut the
 * socket down while this one waits in a read. The cancel flag is therefore checked again at each
 * stage, and every failure comes back as the same text.
 */
#include "ollama/exchange.h"

#include "ollama/http_response.h"

namespace calverond::ollama {
namespace {

Error unavailable() { return fail(std::string(kUnavailableText)); }

constexpr std::size_t kReadPiece = 8192;

}  // namespace

std::string build_http_request(std::string_view path, const std::optional<std::string>& body, std::uint16_t port) {
  std::string request;
  // 160 covers the fixed header text, about 117 bytes with a five-digit port and a seven-digit
  // length.
  request.reserve(160 + path.size() + (body ? body->size() : 0));
  request += body ? "POST " : "GET ";
  request += path;
  request += " HTTP/1.0\r\n";
  request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // The read loop ends only when the server closes, so the request must ask for that.
  request += "Connection: close\r\n";
  request += "Content-Type: application/json\r\n";
  request += "Content-Length: " + std::to_string(body ? body->size() : 0) + "\r\n";
  request += "\r\n";
  if (body) request += *body;
  return request;
}

Result<OllamaResponse> ollama_exchange(std::string_view path, const std::optional<std::string>& body, OllamaJob& job,
                                       const ExchangeSettings& settings) {
  if (job.cancelled.load()) return unavailable();

  auto connected = platform::TcpStream::connect_loopback(settings.port, settings.connect_timeout);
  if (!connected) return unavailable();
  platform::TcpStream stream = std::move(*connected);
  if (!stream.set_read_timeout(settings.read_timeout) || !stream.set_write_timeout(settings.write_timeout)) {
    return unavailable();
  }
  auto second = stream.try_clone();
  if (!second) return unavailable();
  {
    // A cancelling thread uses the stored handle under this same mutex.
    std::lock_guard lock(job.socket_mutex);
    job.socket = std::move(*second);  // closes a handle left there before
  }
  // A cancel that came before the handle was stored could not shut it down.
  if (job.cancelled.load()) return unavailable();

  if (!stream.write_all(build_http_request(path, body, settings.port))) return unavailable();

  const auto written_at = std::chrono::steady_clock::now();
  std::string received;
  char piece[kReadPiece];
  for (;;) {
    if (job.cancelled.load()) return unavailable();
    if (std::chrono::steady_clock::now() - written_at >= settings.read_phase_limit) return unavailable();
    const auto outcome = stream.read_some(piece, sizeof piece);
    using ReadStatus = platform::TcpStream::ReadStatus;
    // The short read timeout brings the loop back to the cancel and time checks above while the
    // server is silent.
    if (outcome.status == ReadStatus::timed_out) continue;
    if (outcome.status == ReadStatus::failed) return unavailable();
    if (outcome.status == ReadStatus::closed) break;
    // Checked before appending, so the buffer never grows past the limit.
    if (received.size() + outcome.size > kMaxResponseBytes) return unavailable();
    received.append(piece, outcome.size);
  }
  // A cancel shuts the connection down, which reads like the server's close:
  // the bytes so far are a cut-off answer, never a result.
  if (job.cancelled.load()) return unavailable();

  auto response = parse_http_response(received);
  stream.close();
  return response;
}

}  // namespace calverond::ollama
