// The record of the user's consent to the terms of use. The terms text is
// built into the program; the record ties a consent to that exact text by its
// SHA-256 digest, so a build with new terms asks again and a build with the
// same terms does not.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace calverond {

inline constexpr const char* kConsentFileName = "eula_consent.json";
inline constexpr const char* kConsentProduct = "Calverond";
inline constexpr const char* kConsentMethod = "in_app_clickwrap";
inline constexpr const char* kTermsOutdatedMessage =
    "表示した利用規約が最新ではありません。画面を開き直してもう一度お読みください。";

// The stored record: five text members, written in this order.
struct ConsentRecord {
  std::string agreed_at;  // RFC 3339 local time, whole seconds, numeric offset
  std::string product;
  std::string app_version;
  std::string terms_sha256;
  std::string method;
};

struct EulaStatus {
  bool needed = true;  // true unless reason is "ok"
  std::string reason;  // "ok", "no_record" or "terms_changed"
  std::string terms_text;
  std::string terms_sha256;
  std::optional<std::string> agreed_at;  // only when reason is "ok"
};

// Each byte as two lowercase hexadecimal digits.
std::string hex_lower(std::span<const std::uint8_t> bytes);
// SHA-256 of the bytes of `text`, as hex_lower.
std::string sha256_hex(std::string_view text);

// The terms text built into the program, as embedded (unnormalised).
std::string_view embedded_terms_text();
// CRLF, then any lone CR, become LF; nothing else changes.
std::string normalize_terms_text(std::string_view raw);

// "2025-04-01T09:30:15+09:00"; UTC is written "+00:00", never "Z".
std::string rfc3339_local(std::chrono::system_clock::time_point t);

// The record pretty-printed with a two-space indent in field order, without
// a line end after the closing brace.
std::string serialize_consent_record(const ConsentRecord& record);
// One JSON object holding all five members as texts, in any order; other
// members are ignored. A missing, repeated or non-text member, or anything
// but white space around the object, makes the record unreadable.
std::optional<ConsentRecord> parse_consent_record(std::string_view text);

// `app_data` is the application-data folder or why it is unknown;
// `raw_terms` is the terms text before normalisation.
Result<std::filesystem::path> consent_file_path(const Result<std::filesystem::path>& app_data);

// Never fails: every problem with the record reads as "no_record".
EulaStatus get_eula_status(const Result<std::filesystem::path>& app_data, std::string_view raw_terms);

// Stores the consent to the current terms and answers its agreed_at.
// `terms_sha256` must be the digest the user was shown, so a consent to an
// outdated text is refused.
Result<std::string> record_eula_consent(const Result<std::filesystem::path>& app_data, std::string_view raw_terms,
                                        std::string_view terms_sha256, std::chrono::system_clock::time_point now,
                                        std::string_view app_version);

}  // namespace calverond
