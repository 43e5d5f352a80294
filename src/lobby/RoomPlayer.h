// RoomPlayer: one player of a lobby room, a name and a picture from the social network's public
// profile-picture endpoint.
#pragma once

#include <optional>
#include <string>

#include "platform/core/object.h"
#include "profile/Player.h"

namespace ironrace {

class RoomPlayer : public engine::Component {
 public:
  std::string Name;         // the name shown
  std::string picture;      // address of the picture shown; empty until one is set

  // Takes a profile record and changes nothing on screen.
  void SetPlayer(const Player& player);
  // Shows the picture of this social-network id (its address; the fetch belongs to the web picture
  // service). An id that is not a plain social-network id leaves the picture unchanged.
  void SetSocialPicture(const std::string& SocialId);

  // "/" + id + "/picture?width=210&height=210", or nullopt when the id could change the address
  // beyond its own path segment (anything but letters, digits, '.', '_' and '-', or too long).
  static std::optional<std::string> PictureAddress(const std::string& socialId);
};

}  // namespace ironrace
