// Local notifications of the device: schedule one with a title, a text and a delay; cancel all.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace engine {

struct LocalNotification {
  std::string title;
  std::string text;
  std::chrono::seconds delay{0};     // from the moment it is scheduled; negative counts as 0
  std::string colour = "#FFFFFF";
  std::string smallIcon = "icon_notification";
};

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual void Schedule(const LocalNotification& notification) = 0;
  virtual void CancelAll() = 0;
};

}  // namespace engine
