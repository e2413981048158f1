#include "consent.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "common/path_text.h"
#include "eula_terms_text.h"
#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/dir_handle.h"
#include "platform/local_time.h"
#include "platform/os_error.h"

namespace calverond {
namespace fs = std::filesystem;

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view text) {
  const platform::Sha256Digest digest = platform::sha256(text);
  return hex_lower(digest);
}

std::string_view embedded_terms_text() {
  return std::string_view(reinterpret_cast<const char*>(kEulaTermsBytes), sizeof kEulaTermsBytes);
}

std::string normalize_terms_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      out += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      out += raw[i];
    }
  }
  return out;
}

std::string rfc3339_local(std::chrono::system_clock::time_point t) {
  const platform::LocalTime lt = platform::local_time(t);
  const int offset = lt.utc_offset_seconds;
  const int abs_minutes = (offset < 0 ? -offset : offset) / 60;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", lt.year, lt.month, lt.day, lt.hour,
                lt.minute, lt.second, offset < 0 ? '-' : '+', abs_minutes / 60, abs_minutes % 60);
  return buf;
}

std::string serialize_consent_record(const ConsentRecord& record) {
  nlohmann::ordered_json j;
  j["agreed_at"] = record.agreed_at;
  j["product"] = record.product;
  j["app_version"] = record.app_version;
  j["terms_sha256"] = record.terms_sha256;
  j["method"] = record.method;
  // dump() writes "key": "value" with one space after the colon, as the
  // record's format asks, and no line end after the closing brace.
  return j.dump(2);
}

std::optional<ConsentRecord> parse_consent_record(std::string_view text) {
  // The parser callback sees every key of the top-level object, so a repeated
  // member is caught before the DOM keeps only one of them.
  // Only the five members count; repeated unknown members are ignored like
  // any other unknown member.
  static const std::set<std::string> kMembers = {"agreed_at", "product", "app_version", "terms_sha256", "method"};
  std::set<std::string> seen;
  bool duplicate = false;
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (kMembers.count(key) && !seen.insert(key).second) duplicate = true;
    }
    return true;
  };
  // Only white space may surround the object; the parser would skip a
  // byte-order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  // The parser takes a NUL byte for the end of the text: a record followed
  // by "\0" and anything at all would read as valid. JSON never holds a raw
  // NUL, so such a text is no record.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (j.is_discarded() || duplicate || !j.is_object()) return std::nullopt;

  ConsentRecord r;
  const std::pair<const char*, std::string*> members[] = {
      {"agreed_at", &r.agreed_at},       {"product", &r.product}, {"app_version", &r.app_version},
      {"terms_sha256", &r.terms_sha256}, {"method", &r.method},
  };
  for (const auto& [key, field] : members) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return r;
}

Result<fs::path> consent_file_path(const Result<fs::path>& app_data) {
  if (!app_data) return fail("保存先を特定できません: " + app_data.error());
  return *app_data / kConsentFileName;
}

namespace {

// The record as planted or written; nothing for anything but a regular file
// (a link, a pipe that would block forever, a device) or a text far larger
// than a record. Checked on the opened handle.
std::optional<std::string> read_file(const fs::path& path) {
  // The record is a few hundred bytes; anything far larger is not one.
  constexpr std::uint64_t kMaxRecordBytes = 1u << 20;
  auto folder = platform::DirHandle::open(path.parent_path(), platform::DirHandle::Access::walk);
  if (!folder) return std::nullopt;
  auto file = folder->open_file_no_follow(utf8_of_path(path.filename()));
  if (!file) return std::nullopt;
  auto type = file->type();
  if (!type || *type != platform::EntryType::regular) return std::nullopt;
  auto bytes = file->read_at_most(kMaxRecordBytes + 1);
  if (!bytes || bytes->size() > kMaxRecordBytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

EulaStatus get_eula_status(const Result<fs::path>& app_data, std::string_view raw_terms) {
  EulaStatus status;
  status.terms_text = normalize_terms_text(raw_terms);
  status.terms_sha256 = sha256_hex(status.terms_text);
  status.reason = "no_record";

  auto path = consent_file_path(app_data);
  std::optional<ConsentRecord> record;
  if (path)
    if (auto text = read_file(*path)) record = parse_consent_record(*text);
  if (record && record->product == kConsentProduct) {
    if (record->terms_sha256 == status.terms_sha256) {
      status.reason = "ok";
      status.agreed_at = record->agreed_at;
    } else {
      status.reason = "terms_changed";
    }
  }
  status.needed = status.reason != "ok";
  return status;
}

Result<std::string> record_eula_consent(const Result<fs::path>& app_data, std::string_view raw_terms,
                                        std::string_view terms_sha256, std::chrono::system_clock::time_point now,
                                        std::string_view app_version) {
  const std::string digest = sha256_hex(normalize_terms_text(raw_terms));
  if (terms_sha256 != digest) return fail(kTermsOutdatedMessage);

  const ConsentRecord record{rfc3339_local(now), kConsentProduct, std::string(app_version), digest, kConsentMethod};

  auto path = consent_file_path(app_data);
  if (!path) return fail(path.error());
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fail("保存先のフォルダを作れません: " + platform::os_error_text(ec));

  if (auto err = platform::write_file_atomically(*path, serialize_consent_record(record))) {
    if (err->stage == platform::AtomicWriteStage::write) return fail("同意記録を書き込めません: " + err->message);
    return fail("同意記録を保存できません: " + err->message);
  }
  // The writer's temporary files carry random names; a leftover under the
  // plain name (an older version's, or planted) goes once a record is in
  // place. Removing a link removes the link, not what it points to.
  std::error_code leftover;
  fs::remove(fs::path(*path) += ".tmp", leftover);
  return record.agreed_at;
}

}  // namespace calverond
