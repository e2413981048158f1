// The one-letter escapes of JSON strings.
#pragma once

#include <optional>

namespace calverond {

// The character that "\<letter>" stands for in a JSON string, for the
// escapes other than "\u"; nothing for any other letter.
inline std::optional<char> json_simple_escape(char letter) {
  switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
  }
}

}  // namespace calverond
