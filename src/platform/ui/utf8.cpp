/*
 * Converts between UTF-8 and code points and cuts strings by code point index. Decode, ByteOffset,
 * Length and PopBack all step through DecodeAt, so they agree on what one character is even in
 * malformed text; Substr builds on ByteOffset. Append is the way back, and Encode repeats it.
 * Index lookups walk from the start of the string, so their cost grows with the index.
 */
#include "platform/ui/utf8.h"

namespace engine::utf8 {

char32_t DecodeAt(std::string_view s, std::size_t pos, std::size_t& length, bool& valid) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // The failure result is set first: whichever check below returns early, the caller moves on by
  // one byte and its loop cannot stall.
  length = 1;
  valid = false;
  if (b0 < 0x80) {
    valid = true;
    return b0;
  }
  std::size_t n;
  char32_t cp, min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  if (pos + n > s.size()) return kReplacement;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return kReplacement;
    // Each continuation byte adds six bits: C3 A9 starts with 3, then gives 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past the last plane are not characters.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  length = n;
  valid = true;
  return cp;
}

std::u32string Decode(std::string_view s, bool dropInvalid) {
  std::u32string out;
  // Each character takes at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len;
    bool valid;
    char32_t cp = DecodeAt(s, i, len, valid);
    if (valid || !dropInvalid) out.push_back(cp);
    i += len;
  }
  return out;
}

void Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // For example, U+20AC becomes E2 82 AC: the top 4 bits, then 6, then 6.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) Append(out, cp);
  return out;
}

std::size_t ByteOffset(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size() && n < index; ++n) {
    std::size_t len;
    bool valid;
    DecodeAt(s, i, len, valid);
    i += len;
  }
  return i;
}

std::size_t Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    std::size_t len;
    bool valid;
    DecodeAt(s, i, len, valid);
    i += len;
  }
  return n;
}

std::string Substr(std::string_view s, std::size_t start, std::size_t count) {
  const std::size_t from = ByteOffset(s, start);
  if (count == std::string::npos) return std::string(s.substr(from));
  // Counts from the cut onwards, so the first part is not walked twice; a count past the end stops
  // at the end.
  const std::size_t to = from + ByteOffset(s.substr(from), count);
  return std::string(s.substr(from, to - from));
}

// For "a" followed by C3 A9, trying three bytes back decodes only "a" with length 1, so it is
// rejected; two back decodes with length 2 and both bytes go.
void PopBack(std::string& s) {
  if (s.empty()) return;
  // The last character starts at most three bytes back; it is the one whose decoding ends exactly at the
  // end of the string. Otherwise the last byte is a malformed character of its own.
  for (std::size_t back = 4; back >= 2; --back) {
    if (s.size() < back) continue;
    std::size_t len;
    bool valid;
    DecodeAt(s, s.size() - back, len, valid);
    if (valid && len == back) {
      s.resize(s.size() - back);
      return;
    }
  }
  s.pop_back();
}

}  // namespace engine::utf8
