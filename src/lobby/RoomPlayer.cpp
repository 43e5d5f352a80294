/*
 * Keeps a lobby player's picture address, built from a social id only after the id passes a strict
 * character check.
 */
#include "lobby/RoomPlayer.h"

#include "platform/core/log.h"

namespace ironrace {

void RoomPlayer::SetPlayer(const Player&) {}

std::optional<std::string> RoomPlayer::PictureAddress(const std::string& socialId) {
  constexpr std::size_t kMaxIdLength = 64;
  // "." and ".." consist of allowed characters but are path steps, so they are refused by name;
  // "a/b" fails the loop below.
  if (socialId.empty() || socialId.size() > kMaxIdLength || socialId == "." || socialId == "..") return std::nullopt;
  for (char c : socialId) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' || c == '-';
    if (!ok) return std::nullopt;
  }
  return "/" + socialId + "/picture?width=210&height=210";
}

void RoomPlayer::SetSocialPicture(const std::string& SocialId) {
  auto address = PictureAddress(SocialId);
  if (!address) {
    engine::log::Warning("RoomPlayer: a social id that is not one was refused");
    return;
  }
  picture = *address;
}

}  // namespace ironrace
