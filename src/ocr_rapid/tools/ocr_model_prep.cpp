// Build step: prepares the three OCR models for embedding.
//
//   ocr_model_prep DET CLS REC DICT OUTDIR
//
// Copies the detector and the direction classifier unchanged to OUTDIR and
// writes the recogniser with its character list in the model metadata under
// the key "character" (lines joined by "\n", no final line feed). A
// recogniser may already carry such an entry (some are published with one
// that ends in a line feed, which would count as one more line): a given
// dictionary replaces it, so every recogniser goes through the same count.
// DICT may be "-" to keep the recogniser's own entry. In every case the
// recogniser's class count (last dimension of its output) must be the number
// of characters + 2 (the blank and the final space), else the build fails.
//
// An ONNX file is a protocol-buffer ModelProto; a message may be extended by
// appending fields, so the metadata entry is appended after the model's other
// top-level fields, which are copied byte for byte. Only the few fields
// needed here are read.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Reader {
  std::string_view buf;
  size_t pos = 0;
  bool ok = true;

  bool done() const { return pos >= buf.size() || !ok; }
  uint64_t varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= buf.size()) {
        ok = false;
        return 0;
      }
      const auto b = static_cast<uint8_t>(buf[pos++]);
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  // Reads one field: number, wire type, and for length-delimited fields the
  // payload; other kinds are skipped.
  bool field(uint32_t& number, uint32_t& wire, std::string_view& payload, uint64_t& value) {
    const uint64_t key = varint();
    if (!ok) return false;
    number = static_cast<uint32_t>(key >> 3);
    wire = static_cast<uint32_t>(key & 7);
    switch (wire) {
      case 0:
        value = varint();
        break;
      case 1:
        pos += 8;
        break;
      case 5:
        pos += 4;
        break;
      case 2: {
        const uint64_t len = varint();
        if (!ok || len > buf.size() - pos) {
          ok = false;
          return false;
        }
        payload = buf.substr(pos, len);
        pos += len;
        break;
      }
      default:
        ok = false;
        return false;
    }
    if (pos > buf.size()) ok = false;
    return ok;
  }
};

// Calls fn(payload) for every length-delimited field `number` of the message.
template <typename Fn>
bool each_message(std::string_view msg, uint32_t number, Fn fn) {
  Reader r{msg};
  uint32_t n = 0, w = 0;
  std::string_view p;
  uint64_t v = 0;
  while (!r.done()) {
    if (!r.field(n, w, p, v)) return false;
    if (n == number && w == 2) fn(p);
  }
  return r.ok;
}

std::optional<std::string_view> first_message(std::string_view msg, uint32_t number) {
  std::optional<std::string_view> out;
  each_message(msg, number, [&](std::string_view p) {
    if (!out) out = p;
  });
  return out;
}

// ModelProto.graph(7).output(12)[0].type(2).tensor_type(1).shape(2).dim(1)[last].dim_value(1)
std::optional<int64_t> output_classes(std::string_view model) {
  auto graph = first_message(model, 7);
  if (!graph) return std::nullopt;
  auto output = first_message(*graph, 12);
  if (!output) return std::nullopt;
  auto type = first_message(*output, 2);
  if (!type) return std::nullopt;
  auto tensor = first_message(*type, 1);
  if (!tensor) return std::nullopt;
  auto shape = first_message(*tensor, 2);
  if (!shape) return std::nullopt;
  std::optional<std::string_view> last;
  each_message(*shape, 1, [&](std::string_view p) { last = p; });
  if (!last) return std::nullopt;
  Reader r{*last};
  uint32_t n = 0, w = 0;
  std::string_view p;
  uint64_t v = 0;
  while (!r.done()) {
    if (!r.field(n, w, p, v)) return std::nullopt;
    if (n == 1 && w == 0) return static_cast<int64_t>(v);
  }
  return std::nullopt;  // a named (dynamic) dimension
}

// The value of metadata_props(14) with the given key, if any.
std::optional<std::string> metadata(std::string_view model, std::string_view key) {
  std::optional<std::string> out;
  each_message(model, 14, [&](std::string_view entry) {
    auto k = first_message(entry, 1);
    if (k && *k == key) {
      auto val = first_message(entry, 2);
      out = std::string(val ? *val : std::string_view{});
    }
  });
  return out;
}

// The model without its top-level metadata entries under `key`; every other
// field keeps its bytes and order.
std::optional<std::string> without_metadata(std::string_view model, std::string_view key) {
  std::string out;
  out.reserve(model.size());
  Reader r{model};
  uint32_t n = 0, w = 0;
  std::string_view p;
  uint64_t v = 0;
  while (!r.done()) {
    const size_t start = r.pos;
    if (!r.field(n, w, p, v)) return std::nullopt;
    if (n == 14 && w == 2) {
      auto k = first_message(p, 1);
      if (k && *k == key) continue;
    }
    out.append(model.substr(start, r.pos - start));
  }
  if (!r.ok) return std::nullopt;
  return out;
}

void put_varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void put_bytes(std::string& out, uint32_t number, std::string_view bytes) {
  put_varint(out, (static_cast<uint64_t>(number) << 3) | 2);
  put_varint(out, bytes.size());
  out.append(bytes);
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

bool write_file(const std::string& path, std::string_view data) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

size_t count_lines(std::string_view text) {
  size_t n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

int die(const std::string& msg) {
  std::cerr << "ocr_model_prep: " << msg << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return die("usage: ocr_model_prep DET CLS REC DICT|- OUTDIR");
  const std::string det = argv[1], cls = argv[2], rec = argv[3], dict = argv[4], outdir = argv[5];

  std::string det_bytes, cls_bytes, rec_bytes;
  if (!read_file(det, det_bytes) || det_bytes.empty()) return die("cannot read " + det);
  if (!read_file(cls, cls_bytes) || cls_bytes.empty()) return die("cannot read " + cls);
  if (!read_file(rec, rec_bytes) || rec_bytes.empty()) return die("cannot read " + rec);
  for (const auto* m : {&det_bytes, &cls_bytes, &rec_bytes}) {
    if (!first_message(*m, 7)) return die("not an ONNX model with a graph");
  }

  const auto classes = output_classes(rec_bytes);
  if (!classes) return die(rec + ": the recogniser's output has no fixed class dimension");
  const auto existing = metadata(rec_bytes, "character");

  std::string characters;
  if (dict != "-") {
    if (!read_file(dict, characters)) return die("cannot read " + dict);
    if (!characters.empty() && characters.back() == '\n') characters.pop_back();
    if (characters.empty()) return die(dict + " is empty");
    if (existing) {
      auto stripped = without_metadata(rec_bytes, "character");
      if (!stripped) return die(rec + ": cannot read the model's fields");
      rec_bytes = std::move(*stripped);
      std::cout << "ocr_model_prep: " << rec << ": its own character list (" << count_lines(*existing)
                << " lines) is replaced by " << dict << "\n";
    }
    std::string entry;
    put_bytes(entry, 1, "character");
    put_bytes(entry, 2, characters);
    put_bytes(rec_bytes, 14, entry);
  } else {
    if (!existing) return die(rec + " carries no character list and no dictionary was given");
    characters = *existing;
  }
  const size_t lines = count_lines(characters);
  if (static_cast<int64_t>(lines) + 2 != *classes) {
    return die("the recogniser has " + std::to_string(*classes) + " classes but the character list has " +
               std::to_string(lines) + " lines (expected classes = lines + 2)");
  }

  if (!write_file(outdir + "/det.onnx", det_bytes) || !write_file(outdir + "/cls.onnx", cls_bytes) ||
      !write_file(outdir + "/rec.onnx", rec_bytes)) {
    return die("cannot write into " + outdir);
  }
  std::cout << "ocr_model_prep: " << lines << " characters, " << *classes << " classes\n";
  return 0;
}
