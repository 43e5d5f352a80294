/*
 * Reads and writes battle rewards through a field table and parses the loose text in backend
 * custom data. ParseFlatObject yields trimmed strings; a single value can then go to ParseInt,
 * which reports bad input as nullopt instead of throwing.
 */
#include "profile/BackendRecords.h"

#include <charconv>

#include "profile/JsonRead.h"

namespace ironrace {

namespace {
using json_read::Field;

constexpr auto kPlayerRewardsFields = std::tuple{
    Field{"BoxType", &PlayerRewards::BoxType},
    Field{"Experience", &PlayerRewards::Experience},
    Field{"Gold", &PlayerRewards::Gold},
    Field{"Points", &PlayerRewards::Points},
};
}  // namespace

void to_json(nlohmann::json& j, const PlayerRewards& r) { json_read::Write(j, r, kPlayerRewardsFields); }
void from_json(const nlohmann::json& j, PlayerRewards& r) { json_read::Read(j, r, kPlayerRewardsFields); }

namespace {
std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}
}  // namespace

// The text {"Rarity":"2","Arena":"1"} gives Rarity = 2 and Arena = 1, both still strings. Empty
// text gives an empty map.
std::map<std::string, std::string> ParseFlatObject(const std::string& text) {
  std::string s = Trim(text);
  while (!s.empty() && s.front() == '{') s.erase(s.begin());
  while (!s.empty() && s.back() == '}') s.pop_back();
  std::erase(s, '"');
  std::map<std::string, std::string> out;
  std::string_view rest = s;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view pair = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    const auto colon = pair.find(':');
    if (colon == std::string_view::npos) continue;
    std::string key = Trim(pair.substr(0, colon));
    if (key.empty()) continue;
    // Only the first colon splits, so a value may hold more of them. A repeated key keeps its last
    // value.
    out[key] = Trim(pair.substr(colon + 1));
  }
  return out;
}

std::optional<int> ParseInt(const std::string& text) {
  const std::string s = Trim(text);
  if (s.empty()) return std::nullopt;
  int value = 0;
  const char* first = s.data();
  // from_chars accepts a leading minus but no plus, so the plus is skipped here.
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
  // The pointer check rejects leftover text: "12a" stops at the a.
  if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace ironrace
