// The content check of a save reads the syntax in one pass without building
// the document. It must take and refuse exactly what the document library's
// own reader took and refused, with the same refusal: the reference below is
// that reader, driven through its event interface as the check once was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backup/backup_store.h"

namespace {

using calverond::backup::check_backup_content;

// Follows the nesting through the reader's events and keeps two facts: whether the top value is an
// object, and whether the last top-level member called data holds one. The handlers for values and
// containers return true, so reading goes on to the end of the text and a later syntax error is
// still found.
class Reference final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool top_is_object = false;
  bool data_is_object = false;

  bool null() override { return value(false); }
  bool boolean(bool) override { return value(false); }
  bool number_integer(number_integer_t) override { return value(false); }
  bool number_unsigned(number_unsigned_t) override { return value(false); }
  bool number_float(number_float_t, const string_t&) override { return value(false); }
  bool string(string_t&) override { return value(false); }
  bool binary(binary_t&) override { return value(false); }
  // The call to value() must come before the depth goes up, because the object is the value of a
  // member one level further out. For {"data":{}} the first call runs at depth 0 and changes
  // nothing; the second runs at depth 1 and sets data_is_object.
  bool start_object(std::size_t) override {
    if (depth_ == 0) top_is_object = true;
    value(true);
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  // Arrays raise the depth too, but leave top_is_object false. In [{"data":{}}] the key arrives at
  // depth 2 and is ignored.
  bool start_array(std::size_t) override {
    value(false);
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) data_key_ = k == "data";
    return true;
  }
  // Reached for broken syntax and also for numbers too large for a double, such as 1e400.
  // Returning false makes sax_parse return false.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Takes the value that follows a top-level data key and clears the flag, so later values cannot
  // change the result. A repeated key sets the flag again: {"data":{},"data":[]} gives true and
  // then false, so the last one counts.
  bool value(bool is_object) {
    if (depth_ == 1 && top_is_object && data_key_) {
      data_is_object = is_object;
      data_key_ = false;
    }
    return true;
  }
  // Number of objects and arrays open at this point; 1 means directly inside the top value.
  std::size_t depth_ = 0;
  bool data_key_ = false;
};

// The byte-order mark and NUL are tested by hand because the library's reader skips the first and
// takes the second as the end of the input. Broken syntax is judged before the missing member, so
// a text with both faults is called unreadable.
std::string reference_verdict(const std::string& json) {
  const std::string unreadable = "バックアップの中身が JSON として読めません";
  if (json.substr(0, 3) == "\xEF\xBB\xBF" || json.find('\0') != std::string::npos) return unreadable;
  Reference r;
  if (!nlohmann::json::sax_parse(json.begin(), json.end(), &r)) return unreadable;
  if (!r.top_is_object || !r.data_is_object) return "バックアップの中身に data がありません";
  return "ok";
}

std::string verdict(const std::string& json) {
  auto s = check_backup_content(json);
  return s ? "ok" : s.error();
}

// Cuts by bytes, so a Japanese character may be split; it serves failure messages only.
std::string shown(const std::string& s) { return s.size() > 80 ? s.substr(0, 80) + "…" : s; }

TEST(BackupContent, TakesAndRefusesWhatTheDocumentReaderDid) {
  const std::vector<std::string> texts = {
      R"({"data":{}})",
      R"( {"data" : {"companies":[]}} )",
      "\t\r\n{\"data\":{}}\n",
      R"({"data":{"a":[1,-2,3.5,-0.0,1e5,1E-5,2e+3]}})",
      R"({"data":1e400})",
      R"({"data":{},"x":1e400})",
      R"({"data":{},"x":-1e400})",
      R"({"data":{},"x":1e-400})",
      R"({"data":{},"x":1.7976931348623157e308})",
      R"({"data":{},"x":1.8e308})",
      R"({"data":{},"x":[1,)" + std::string(400, '9') + "]}",
      R"({"data":{},"x":)" + std::string(400, '9') + "}",
      R"({"data":{},"x":[1,123456789012345678901234567890]})",
      R"({"data":{},"x":18446744073709551616})",
      R"({"data":{},"x":-9223372036854775809})",
      R"({"data":{},"x":0.)" + std::string(400, '0') + "1}",
      R"({"data":{},"x":01})",
      R"({"data":{},"x":-})",
      R"({"data":{},"x":1.})",
      R"({"data":{},"x":.5})",
      R"({"data":{},"x":1e})",
      R"({"data":{},"x":1e+})",
      R"({"data":{},"x":+1})",
      R"({"data":{},"x":[1,2,]})",
      R"({"data":{},})",
      R"({,"data":{}})",
      "{\"data\":{}}\f",
      R"({"data":{},"x":tru})",
      R"({"data":{},"x":nulll})",
      R"({"data":{},"x":"\u0000"})",
      R"({"data":{},"x":"\ud800"})",
      R"({"data":{},"x":"\ud800\udc00"})",
      R"({"data":{},"x":"\udc00"})",
      R"({"data":{},"x":"\ud800\u0041"})",
      R"({"data":{},"x":"\x"})",
      R"({"data":{},"x":"\u12"})",
      "{\"data\":{},\"x\":\"\xC0\xAF\"}",
      "{\"data\":{},\"x\":\"\xED\xA0\x80\"}",
      "{\"data\":{},\"x\":\"\xF4\x90\x80\x80\"}",
      "{\"data\":{},\"x\":\"\x80\"}",
      "{\"data\":{},\"x\":\"\xE3\x81\"}",
      "{\"data\":{},\"x\":\"\xE3\x81\x82\x7F\"}",
      "{\"data\":{},\"x\":\"a\tb\"}",
      "{\"data\":{}}\xFF",
      R"({"\u0064ata":{}})",
      R"({"data":{},"data":[]})",
      R"({"data":[],"data":{}})",
      R"({"x":{"data":{}}})",
      R"([{"data":{}}])",
      "[]",
      "{}",
      "\"data\"",
      "1",
      "null",
      "",
      " ",
      R"({"data":{}}{})",
      R"({"data":{})",
      R"({"data")",
      R"({"data":)",
      R"({"data" {}})",
      R"({data:{}})",
      R"({'data':{}})",
      // Lists of reals, read by the scanner's quick path for list elements.
      R"({"data":{"r":[1.5,-2.25,0.0,-0,-0.5,10.125]}})",
      R"({"data":{"r":[1.5,1.]}})",
      R"({"data":{"r":[1.5,-]}})",
      R"({"data":{"r":[1.5,-.5]}})",
      R"({"data":{"r":[1.5,-01.5]}})",
      R"({"data":{"r":[1.5,00.5]}})",
      R"({"data":{"r":[1.5,1.5e3,2]}})",
      R"({"data":{"r":[1.5,1.5.5]}})",
      R"({"data":{"r":[1.5,--1]}})",
      R"({"data":{"r":[1.5,1.5 ,2]}})",
      R"({"data":{"r":[1.5,1.5)",
      R"({"data":{"r":[1.5,-)",
      R"({"data":{"r":[1.5,2.)",
      R"({"data":{"r":[0,-0.0e0,)" + std::string(30, '9') + ".5]}}",
      R"({"data":{"r":[1,)" + std::string(400, '9') + ".5]}}",
  };
  for (const std::string& t : texts) EXPECT_EQ(verdict(t), reference_verdict(t)) << shown(t);
}

// Only a number that may reach 1e308 goes to the document library; these
// sit on either side of that bound, and of the largest double itself.
TEST(BackupContent, NumbersNearTheLargestDoubleAreJudgedAlike) {
  const std::string zeros(400, '0');
  // Neither the exponent nor the digit count decides alone. A 1 with 400 zeros and e-92 is 1e308
  // and fits; with e-91 it is 1e309 and does not. 1.7976931348623158e308 still rounds down to the
  // largest double, but 1.7976931348623159e308 rounds to infinity.
  const std::vector<std::string> numbers = {
      "1e308",
      "-1e308",
      "1e309",
      "-1e309",
      "9.99e307",
      "10e307",
      "123e306",
      "200e306",
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "179769313486231570e291",
      "179769313486231581e291",
      "0.0000001e315",
      "0.5e308",
      "0e999",
      "0e99999999999999999999999",
      "1e00000000000000000000000000308",
      "1e00000000000000000000000000309",
      "1E+308",
      "1E+309",
      "1e-99999999999999999999999",
      "-0.0e400",
      std::string(308, '9'),
      std::string(309, '9'),
      "-" + std::string(309, '1'),
      std::string(308, '9') + ".9",
      std::string(308, '9') + ".9e0",
      std::string(300, '9') + "e8",
      std::string(300, '9') + "e9",
      "1" + zeros + "e-100",
      "1" + zeros + "e-92",
      "1" + zeros + "e-91",
      "0." + zeros + "1e400",
      "0." + zeros + "1e710",
      "1e" + std::string(40, '9'),
      "1e-" + std::string(40, '9'),
      "1" + zeros + "e-" + std::string(30, '9'),
  };
  int refused = 0;
  for (const std::string& n : numbers) {
    // Each number is tried as a member's value and as a list element, because list elements have a
    // quick path of their own in the scanner.
    for (const std::string& t : {R"({"data":{},"x":)" + n + "}", R"({"data":{"t":[1,)" + n + ",2]}}"}) {
      const std::string expected = reference_verdict(t);
      EXPECT_EQ(verdict(t), expected) << shown(n);
      // Counts by the reference's verdict, so a wrong scanner cannot shift the totals checked
      // below.
      refused += expected != "ok";
    }
  }
  // Both sides of the bound are present.
  EXPECT_GT(refused, 10);
  // Each number gives two texts, so this bound means that more than ten texts were accepted.
  EXPECT_LT(refused, 2 * static_cast<int>(numbers.size()) - 10);
}

TEST(BackupContent, EveryCutAndChangedByteOfABackupIsJudgedAlike) {
  const std::string bases[] = {
      R"({"version":"1.1.0","app":"Calverond","data":{"companies":[{"id":1,"name":"見本\"建設\\","fax":null,"r":0.30000000000000004,"b":[0,255]}],"x":[]}})",
      // A column of reals and negative numbers, as a list.
      R"({"data":{"r":[12.5,-0.25,0,-7,1e2,3.0,-10.125]}})",
  };
  // Holds structural characters, the parts of numbers, letters from the literals, a control byte
  // and DEL. The last two break UTF-8: 0xFF never occurs in it, and 0xE3 needs two more bytes
  // after it.
  const std::string replacements = std::string("\"\\,:[]{}0-.eE+ atnu\x01\x7F") + "\xFF\xE3";
  int checked = 0;
  for (const std::string& base : bases) {
    // Runs one step past the last byte so that the uncut text is judged too; the break then keeps
    // the later steps from indexing beyond the end. Cuts also fall inside the three-byte Japanese
    // characters.
    for (std::size_t i = 0; i <= base.size(); ++i) {
      const std::string cut = base.substr(0, i);
      EXPECT_EQ(verdict(cut), reference_verdict(cut)) << shown(cut);
      if (i == base.size()) break;
      const std::string dropped = base.substr(0, i) + base.substr(i + 1);
      EXPECT_EQ(verdict(dropped), reference_verdict(dropped)) << shown(dropped);
      for (char r : replacements) {
        std::string changed = base;
        changed[i] = r;
        EXPECT_EQ(verdict(changed), reference_verdict(changed)) << shown(changed);
        ++checked;
      }
    }
  }
  // Guards against loops that test almost nothing. With 23 replacements for each position, 87
  // positions are enough to pass 2000.
  EXPECT_GT(checked, 2000);
}

}  // namespace
