/*
 * Matches patterns against labels and paths one code point at a time, with no compiled form in
 * between. glob_match_path splits both sides into components and match_components pairs them off,
 * so a "*" cannot reach past a "/"; each pair then goes through the same match_from as a plain
 * label. Stars are solved by trying each split and backtracking. bracket_end serves both
 * glob_well_formed and the matcher, which keeps them agreed on where a list closes.
 */
#include "shell/glob.h"

#include <cstdint>
#include <vector>

#include "common/text_parts.h"
#include "platform/path_rules.h"

namespace calverond::shell {

namespace {

// Decodes one code point at `i` and advances; malformed bytes stand for
// themselves so that matching never reads past the end.
char32_t next_cp(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so "é" (C3 A9) takes two bytes and becomes
  // 0xE9. A stray continuation byte counts as one.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      n = 1;
      cp = b;
      break;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += n;
  return cp;
}

char32_t fold(char32_t c, CaseFold f) { return f ? f(c) : c; }

// Finds the end of a bracket list starting at `open` ('['); npos when not closed.
size_t bracket_end(std::string_view p, size_t open) {
  size_t i = open + 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  if (i < p.size() && p[i] == ']') ++i;  // a leading "]" is a member
  while (i < p.size() && p[i] != ']') ++i;
  return i < p.size() ? i : std::string_view::npos;
}

bool bracket_matches(std::string_view list, char32_t c, CaseFold case_fold) {
  size_t i = 0;
  bool negate = false;
  if (i < list.size() && (list[i] == '!' || list[i] == '^')) {
    negate = true;
    ++i;
  }
  bool hit = false;
  const char32_t fc = fold(c, case_fold);
  while (i < list.size()) {
    char32_t lo = next_cp(list, i);
    char32_t hi = lo;
    // A "-" at the end of the list has no upper bound, so the next round reads it as a member.
    if (i + 1 < list.size() && list[i] == '-') {
      size_t j = i + 1;
      hi = next_cp(list, j);
      i = j;
    }
    if (c >= lo && c <= hi) hit = true;
    if (case_fold) {
      // Compare the folded forms as well, for ranges of letters.
      if (fc >= fold(lo, case_fold) && fc <= fold(hi, case_fold)) hit = true;
      // Folding the ends can turn a range around: with a lower-casing fold, "A-_" runs from 0x61
      // to 0x5F and holds nothing. Trying the capital as well lets "b" match there as "B".
      if (fc >= 'a' && fc <= 'z') {
        const char32_t upper = fc - 'a' + 'A';
        if (upper >= lo && upper <= hi) hit = true;
      }
    }
  }
  return hit != negate;
}

bool match_from(std::string_view p, size_t pi, std::string_view t, size_t ti, CaseFold case_fold) {
  while (pi < p.size()) {
    const char pc = p[pi];
    if (pc == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
      for (size_t k = ti; k <= t.size();) {
        if (match_from(p, pi, t, k, case_fold)) return true;
        if (k == t.size()) break;
        // Steps by whole characters, so that a following "?" cannot start inside one.
        next_cp(t, k);
      }
      return false;
    }
    if (ti >= t.size()) return false;
    if (pc == '?') {
      ++pi;
      next_cp(t, ti);
      continue;
    }
    if (pc == '[') {
      const size_t end = bracket_end(p, pi);
      if (end != std::string_view::npos) {
        const char32_t c = next_cp(t, ti);
        if (!bracket_matches(p.substr(pi + 1, end - pi - 1), c, case_fold)) return false;
        pi = end + 1;
        continue;
      }
      // An unclosed "[" stands for itself.
    }
    const char32_t a = fold(next_cp(p, pi), case_fold);
    const char32_t b = fold(next_cp(t, ti), case_fold);
    if (a != b) return false;
  }
  return ti == t.size();
}

bool match_components(const std::vector<std::string_view>& p, size_t pi, const std::vector<std::string_view>& t,
                      size_t ti, CaseFold fold) {
  if (pi == p.size()) return ti == t.size();
  if (p[pi] == "**") {
    if (pi + 1 == p.size()) return ti < t.size();
    for (size_t k = ti; k <= t.size(); ++k)
      if (match_components(p, pi + 1, t, k, fold)) return true;
    return false;
  }
  if (ti == t.size()) return false;
  if (!glob_match_component(p[pi], t[ti], fold)) return false;
  return match_components(p, pi + 1, t, ti + 1, fold);
}

}  // namespace

bool glob_well_formed(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '[') continue;
    const size_t end = bracket_end(pattern, i);
    if (end == std::string_view::npos) return false;
    // Jumps past the list, so that the second "[" of "[[]" is not taken for a new one.
    i = end;
  }
  return true;
}

bool glob_match_component(std::string_view pattern, std::string_view text, CaseFold fold) {
  return match_from(pattern, 0, text, 0, fold);
}

bool glob_match_path(std::string_view pattern, std::string_view path, CaseFold fold) {
  // Both sides must agree on being absolute.
  const bool pa = !pattern.empty() && pattern[0] == '/';
  const bool ta = !path.empty() && path[0] == '/';
  // Splitting drops the leading "/", so without this test "a/b" would match "/a/b".
  if (pa != ta) return false;
  return match_components(nonempty_parts(pattern, '/'), 0, nonempty_parts(path, '/'), 0,
                          fold ? fold : platform::fold_name_char);
}

std::string glob_escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size());
  for (char c : literal) {
    // A "]" needs no escape, since outside a list it stands for itself: "a[1]" becomes "a[[]1]".
    if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

bool glob_has_meta(std::string_view s) { return s.find_first_of("*?[") != std::string_view::npos; }

}  // namespace calverond::shell
