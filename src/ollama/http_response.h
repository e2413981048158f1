// Reading the server's HTTP/1.0 answer: status, optional chunked body, UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.h"
#include "common/utf8.h"
#include "ollama/ollama_state.h"

namespace calverond::ollama {

inline constexpr std::size_t kMaxHeaderBytes = 16'384;
inline constexpr std::size_t kMaxBodyBytes = 1'000'000;
inline constexpr std::size_t kMaxResponseBytes = 1'016'384;

// Every failure is kUnavailableText. Statuses outside 200 to 299 fail.
Result<OllamaResponse> parse_http_response(std::string_view bytes);

// True when some header line, in ASCII lower case, begins with
// "transfer-encoding: chunked".
bool is_chunked_encoding(std::string_view header);

// Strict UTF-8, shared with the rest of the host.
using calverond::is_valid_utf8;

}  // namespace calverond::ollama
