#include "ollama/allow_list.h"

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

namespace calverond::ollama {
namespace {

using nlohmann::json;

// The server matches member names without regard to letter case (Unicode
// simple folding), so names are compared the same way when looking for
// repeats. The only non-ASCII characters that fold onto ASCII letters are
// U+017F (long s → s) and U+212A (Kelvin sign → k).
std::string fold_member_name(const std::string& name) {
  std::string folded;
  folded.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'A' && c <= 'Z') {
      folded.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (name.compare(i, 2, "\xC5\xBF") == 0) {
      folded.push_back('s');
      i += 1;
    } else if (name.compare(i, 3, "\xE2\x84\xAA") == 0) {
      folded.push_back('k');
      i += 2;
    } else {
      folded.push_back(static_cast<char>(c));
    }
  }
  return folded;
}

// Parses `text` as one JSON value. Nothing when it does not parse or when
// an object repeats a member name.
std::optional<json> parse_without_repeats(const std::string& text) {
  // The parser would skip a byte-order mark; the server refuses one.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return std::nullopt;
  // The parser takes a NUL byte for the end of the text, but the server reads
  // on: what follows would be sent unchecked. JSON never holds a raw NUL.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.back().insert(fold_member_name(parsed.get_ref<const std::string&>())).second) {
          repeated = true;
        }
        break;
      case json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  json value = json::parse(text, watch, /*allow_exceptions=*/false);
  if (value.is_discarded() || repeated) return std::nullopt;
  return value;
}

const json* member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool is_allowed_model(const json& body) {
  const json* model = member(body, "model");
  if (model == nullptr || !model->is_string()) return false;
  const auto& name = model->get_ref<const std::string&>();
  return name == "qwen3.5:4b" || name == "qwen3.5:9b";
}

// The number must be written as an integer: 0 passes, 0.0 and 0e0 do not.
bool is_integer_zero(const json* value) {
  return value != nullptr && value->is_number_integer() && value->get<std::int64_t>() == 0;
}

bool is_allowed_generation(const json& body) {
  const json* stream = member(body, "stream");
  if (stream == nullptr || !stream->is_boolean() || stream->get<bool>()) return false;
  const json* format = member(body, "format");
  if (format == nullptr || !format->is_string() || format->get_ref<const std::string&>() != "json") return false;
  const json* options = member(body, "options");
  return options != nullptr && is_integer_zero(member(*options, "temperature"));
}

}  // namespace

bool is_allowed_ollama_request(std::string_view path, const std::optional<std::string>& body) {
  if (path == "/api/version") return !body.has_value();
  const bool show = path == "/api/show";
  const bool generate = path == "/api/generate";
  if (!show && !generate) return false;
  if (!body || body->size() >= kMaxRequestBodyBytes) return false;
  std::optional<json> parsed = parse_without_repeats(*body);
  if (!parsed || !is_allowed_model(*parsed)) return false;
  return show || is_allowed_generation(*parsed);
}

}  // namespace calverond::ollama
