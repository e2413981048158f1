// The fixed list of requests the local language-model server may receive.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace calverond::ollama {

// Bodies of this many bytes or more are refused before they are parsed.
inline constexpr std::size_t kMaxRequestBodyBytes = 4'100'001;

// "/api/version" without a body; "/api/show" and "/api/generate" with a JSON
// object naming one of the two allowed models, and for "/api/generate" also
// `stream` false, `format` "json" and `options.temperature` the integer 0.
// A body in which one object repeats a member name (also when the names
// differ only in letter case, which the server treats as the same member)
// is refused, so the value checked here is the value the server uses.
bool is_allowed_ollama_request(std::string_view path, const std::optional<std::string>& body);

}  // namespace calverond::ollama
