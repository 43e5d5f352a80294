// UTF-8 helpers for interface texts. A "character" is a Unicode code point; text layout reports line
// starts as code point indices, and these helpers cut strings by the same indices.
//
// Malformed input never throws: each byte that does not start a well-formed sequence counts as one
// character, decoded as U+FFFD (or dropped where a function says so).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at byte offset `pos` (< s.size()); sets `length` to the bytes it spans.
char32_t DecodeAt(std::string_view s, std::size_t pos, std::size_t& length, bool& valid);

// Every character of `s`; malformed bytes become U+FFFD, or are skipped when `dropInvalid`.
std::u32string Decode(std::string_view s, bool dropInvalid = false);
// Surrogates and values above U+10FFFF are written as U+FFFD.
std::string Encode(std::u32string_view s);
void Append(std::string& out, char32_t cp);

// Number of characters, counted as Decode counts them.
std::size_t Length(std::string_view s);
// Byte offset of character `index`; s.size() when the index is at or past the end.
std::size_t ByteOffset(std::string_view s, std::size_t index);
// Characters [start, start + count) of `s`, clamped to its end.
std::string Substr(std::string_view s, std::size_t start, std::size_t count = std::string::npos);
// Removes the last character; nothing on an empty string.
void PopBack(std::string& s);

}  // namespace engine::utf8
