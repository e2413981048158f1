// Standard Base64 (RFC 4648 section 4), read strictly: the text is exactly
// what a standard encoder writes for some bytes, and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calverond::law_data {

// Decodes `text` when it uses only A-Z a-z 0-9 + /, is padded with "=" to a
// multiple of four characters, has no white space or line breaks, and leaves
// no set bits over in its last character. Anything else gives nothing.
std::optional<std::string> decode_base64_strict(std::string_view text);

// The standard encoding with padding.
std::string encode_base64(std::string_view bytes);

}  // namespace calverond::law_data
