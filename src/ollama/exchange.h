// One HTTP/1.0 exchange with the local language-model server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "ollama/ollama_state.h"

namespace calverond::ollama {

// The request bytes: GET without a body, POST with one; always
// "Connection: close" and a Content-Length.
std::string build_http_request(std::string_view path, const std::optional<std::string>& body, std::uint16_t port);

// Connects, writes the request, reads until the server closes and parses
// the answer. Fails with kUnavailableText on any error, on a cancel of
// `job` (also one that arrives while the answer is being read) and when the
// read phase outlasts its limit.
Result<OllamaResponse> ollama_exchange(std::string_view path, const std::optional<std::string>& body, OllamaJob& job,
                                       const ExchangeSettings& settings);

}  // namespace calverond::ollama
