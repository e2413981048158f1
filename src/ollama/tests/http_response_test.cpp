/*
 * Checks how raw response bytes become a status and a body, with no socket involved. A table
 * covers status lines, header blocks and chunked bodies through parse_http_response, and two
 * further tests probe the size limits at the last accepted byte and the first refused one. The
 * UTF-8 check that the parser's text rules depend on is also tested directly. Where the table
 * expects a failure it also expects the one fixed failure text, so callers cannot tell the causes
 * apart.
 */
#include "ollama/http_response.h"

#include <gtest/gtest.h>

#include <string>

#include "ollama/tests/test_support.h"

namespace calverond::ollama {
namespace {

using testing::http;

// When status is empty the test stops after checking the failure, so the body given in such a case
// is never compared.
struct Case {
  const char* label;
  std::string bytes;
  std::optional<std::uint16_t> status;  // nothing: the failure text
  std::string body;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class ParseResponse : public ::testing::TestWithParam<Case> {};

TEST_P(ParseResponse, AnswersStatusAndBodyOrTheFailureText) {
  const Case& c = GetParam();
  auto parsed = parse_http_response(c.bytes);
  // A failed parse holds no response to inspect, so this branch has to return before the checks on
  // status and body.
  if (!c.status) {
    ASSERT_FALSE(parsed.ok()) << c.label;
    EXPECT_EQ(parsed.error(), kUnavailableText);
    return;
  }
  ASSERT_TRUE(parsed.ok()) << c.label;
  EXPECT_EQ(parsed->status, *c.status) << c.label;
  EXPECT_EQ(parsed->body, c.body) << c.label;
}

// Includes its own line end, as the header argument of http expects. The single space after the
// colon matters: the table shows that without it the body is passed on undecoded.
const std::string kChunkedHeader = "Transfer-Encoding: chunked\r\n";

// Only 200 to 299 succeed. The number is parsed leniently, so +200 and 0200 both give 200, but
// 65736 must fail and not wrap: it is 65536 + 200, which 16 bits would cut down to 200. Chunk
// sizes are hex with optional padding or plus sign: " A " is ten, while 0x4 is refused. F4241 is
// 1,000,001 and fails although no data follows, and a 1 with sixteen zeros is 2 to the 64th, one
// too large for 64 bits. UTF-8 is judged on the joined body, so a character may be split between
// chunks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseResponse,
    ::testing::Values(
        Case{"ok", http("HTTP/1.0 200 OK", "Content-Type: application/json\r\n", R"({"a":1})"), 200, R"({"a":1})"},
        Case{"299", http("HTTP/1.1 299 Whatever", "", "x"), 299, "x"},
        Case{"204 empty", http("HTTP/1.1 204 No Content", "", ""), 204, ""},
        Case{"404", http("HTTP/1.1 404 Not Found", "", R"({"error":"model not found"})"), std::nullopt, ""},
        Case{"199", http("HTTP/1.1 199 Odd", "", ""), std::nullopt, ""},
        Case{"300", http("HTTP/1.1 300 Multiple", "", ""), std::nullopt, ""},
        Case{"500", http("HTTP/1.1 500 Internal", "", ""), std::nullopt, ""},
        Case{"plus sign", http("HTTP/1.0 +200 OK", "", "b"), 200, "b"},
        Case{"leading zero", http("HTTP/1.0 0200 OK", "", "b"), 200, "b"},
        Case{"minus sign", http("HTTP/1.0 -200 OK", "", "b"), std::nullopt, ""},
        Case{"status overflow", http("HTTP/1.0 65736 OK", "", "b"), std::nullopt, ""},
        Case{"status not a number", http("HTTP/1.0 OK 200", "", "b"), std::nullopt, ""},
        Case{"no status", http("HTTP/1.0", "", "b"), std::nullopt, ""},
        Case{"tabs and runs of spaces", http("HTTP/1.0 \t 201\tCreated", "", "b"), 201, "b"},
        Case{"protocol not checked", http("SPDY/9 200 OK", "", "b"), 200, "b"},
        Case{"no blank line", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n", std::nullopt, ""},
        Case{"bare line feeds", "HTTP/1.0 200 OK\n\nbody", std::nullopt, ""}, Case{"empty", "", std::nullopt, ""},
        Case{"body kept byte for byte", http("HTTP/1.0 200 OK", "", "a\r\n\r\nb"), 200, "a\r\n\r\nb"},
        Case{"chunked", http("HTTP/1.1 200 OK", kChunkedHeader, "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"), 200,
             "Wikipedia"},
        Case{"chunk extension", http("HTTP/1.1 200 OK", kChunkedHeader, "4;name=value\r\nWiki\r\n0;x\r\n\r\n"), 200,
             "Wiki"},
        Case{"chunk size padded and upper-case hex",
             http("HTTP/1.1 200 OK", kChunkedHeader, " A \r\n0123456789\r\n+0\r\n"), 200, "0123456789"},
        Case{"chunk trailer ignored", http("HTTP/1.1 200 OK", kChunkedHeader, "1\r\nx\r\n0\r\nX-Trailer: y\r\n\r\n"),
             200, "x"},
        Case{"chunked header in other case",
             http("HTTP/1.1 200 OK", "TRANSFER-encoding: Chunked\r\n", "1\r\nx\r\n0\r\n\r\n"), 200, "x"},
        Case{"chunked header without space is not chunked",
             http("HTTP/1.1 200 OK", "Transfer-Encoding:chunked\r\n", "1\r\nx\r\n0\r\n\r\n"), 200,
             "1\r\nx\r\n0\r\n\r\n"},
        Case{"chunk without end line", http("HTTP/1.1 200 OK", kChunkedHeader, "4\r\nWiki"), std::nullopt, ""},
        Case{"chunk data past the end", http("HTTP/1.1 200 OK", kChunkedHeader, "9\r\nWiki\r\n"), std::nullopt, ""},
        Case{"chunk without closing CR LF", http("HTTP/1.1 200 OK", kChunkedHeader, "4\r\nWikiX\r\n0\r\n\r\n"),
             std::nullopt, ""},
        Case{"chunk without size line", http("HTTP/1.1 200 OK", kChunkedHeader, "4\r\nWiki\r\n"), std::nullopt, ""},
        Case{"chunk size not hex", http("HTTP/1.1 200 OK", kChunkedHeader, "0x4\r\nWiki\r\n0\r\n\r\n"), std::nullopt,
             ""},
        Case{"chunk size empty", http("HTTP/1.1 200 OK", kChunkedHeader, "\r\n\r\n"), std::nullopt, ""},
        Case{"chunk size beyond 64 bits", http("HTTP/1.1 200 OK", kChunkedHeader, "10000000000000000\r\nx\r\n"),
             std::nullopt, ""},
        Case{"chunk size line not UTF-8", http("HTTP/1.1 200 OK", kChunkedHeader, "1;\xFF\r\nx\r\n0\r\n\r\n"),
             std::nullopt, ""},
        Case{"chunk over the body limit", http("HTTP/1.1 200 OK", kChunkedHeader, "F4241\r\n"), std::nullopt, ""},
        Case{"body not UTF-8", http("HTTP/1.0 200 OK", "", "caf\xE9"), std::nullopt, ""},
        Case{"chunked body not UTF-8 across chunks", http("HTTP/1.0 200 OK", kChunkedHeader, "1\r\n\xE3\r\n0\r\n\r\n"),
             std::nullopt, ""},
        Case{"chunked body UTF-8 split across chunks",
             http("HTTP/1.0 200 OK", kChunkedHeader, "1\r\n\xE3\r\n2\r\n\x81\x82\r\n0\r\n\r\n"), 200, "\xE3\x81\x82"},
        Case{"header not UTF-8", http("HTTP/1.0 200 OK", "X-Name: \xC0\xAF\r\n", "b"), std::nullopt, ""}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      // Labels must stay distinct after this mapping, since GoogleTest rejects duplicate names;
      // "chunk size not hex" becomes chunk_size_not_hex.
      for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The header block (everything before the blank line) may hold 16,384 bytes.
TEST(ParseResponseLimits, HeaderOfSixteenThousandThreeHundredEightyFiveBytesFails) {
  const std::string status = "HTTP/1.0 200 OK\r\nX-Pad: ";
  // The status text is 24 bytes, so the padding is 16,360 bytes. The block is counted without the
  // CR LF CR LF that ends it.
  const std::string header = status + std::string(16'384 - status.size(), 'p');
  ASSERT_EQ(header.size(), 16'384u);
  auto fits = parse_http_response(header + "\r\n\r\nok");
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits->body, "ok");
  // One more p before the blank line makes the block 16,385 bytes; everything else is unchanged.
  auto too_long = parse_http_response(header + "p\r\n\r\nok");
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), kUnavailableText);
}

TEST(ParseResponseLimits, BodyOfOneMillionAndOneBytesFails) {
  for (const bool chunked : {false, true}) {
    // Builds a response whose decoded body has the given size. In the chunked form the size must
    // be above 600,000, or the subtraction for the second chunk would wrap around or give a chunk
    // of zero, which ends the body early.
    auto response = [&](std::size_t size) {
      if (!chunked) return http("HTTP/1.0 200 OK", "", std::string(size, 'b'));
      // Two chunks, so that only their sum crosses the limit.
      const std::size_t first = 600'000;
      char sizes[64];
      // Chunk sizes are written in hex: 400,000 becomes 61a80 and 400,001 becomes 61a81. The fixed
      // 927c0 below is 600,000.
      std::snprintf(sizes, sizeof sizes, "%zx", size - first);
      return http("HTTP/1.0 200 OK", "Transfer-Encoding: chunked\r\n",
                  "927c0\r\n" + std::string(first, 'b') + "\r\n" + sizes + "\r\n" + std::string(size - first, 'b') +
                      "\r\n0\r\n\r\n");
    };
    // The limit applies to the decoded body. The chunked form is longer than 1,000,000 bytes on
    // the wire because of its size lines and still fits.
    auto fits = parse_http_response(response(1'000'000));
    ASSERT_TRUE(fits.ok()) << chunked;
    EXPECT_EQ(fits->body.size(), 1'000'000u);
    EXPECT_FALSE(parse_http_response(response(1'000'001)).ok()) << chunked;
  }
}

struct Utf8Case {
  const char* label;
  std::string bytes;
  bool valid;
};

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  // The refused sequences each break a different rule. C0 AF spells the slash, 2F, in two bytes
  // where one is enough; ED A0 80 would be the surrogate U+D800; F4 90 80 80 would be U+110000,
  // one past the highest code point; E6 9B lacks its third byte. The NUL case passes its length of
  // 3, because a string built from the bare literal would end after the a.
  const Utf8Case cases[] = {
      {"ascii", "plain", true},
      {"japanese", "書類", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"highest", "\xF4\x8F\xBF\xBF", true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"overlong four", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"lone continuation", "\x80", false},
      {"truncated", "\xE6\x9B", false},
      {"invalid lead", "\xFF", false},
      {"nul is fine", std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.label;
}

}  // namespace
}  // namespace calverond::ollama
