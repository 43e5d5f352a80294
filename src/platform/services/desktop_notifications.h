// Local notifications on the desktop: the schedule is kept in a JSON file (so it outlives the run like a
// phone's), and a notification that falls due is shown as a log line. Attached to an engine, it checks
// the schedule at most once a second.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/services/notifications.h"

namespace engine {

class DesktopNotifications : public NotificationService, public EngineSystem {
 public:
  using Clock = std::function<std::chrono::sys_seconds()>;
  struct Pending {
    std::string title;
    std::string text;
    std::string colour;
    std::string smallIcon;
    std::chrono::sys_seconds fireAt;
  };

  // An empty path keeps the schedule in memory only. A missing or unreadable file starts empty (the
  // latter is reported in the log). The file is read at the first use of the schedule, so a service that
  // is replaced before it is used reads and reports nothing.
  explicit DesktopNotifications(std::filesystem::path file = {}, Clock clock = {});
  ~DesktopNotifications() override;

  void Schedule(const LocalNotification& notification) override;
  void CancelAll() override;

  const std::vector<Pending>& pending() const {
    Load();
    return pending_;
  }
  // Shows every notification that is due, drops it from the schedule and returns it.
  std::vector<Pending> DeliverDue();

  // Checks the schedule from the engine's frame until detached or destroyed.
  void Attach(Engine& engine);
  void Detach();
  void BeforeUpdate() override;

 private:
  std::chrono::sys_seconds Now() const;
  void Load() const;  // once; later calls return at once
  void Save() const;

  std::filesystem::path file_;
  Clock clock_;
  mutable bool loaded_ = false;
  mutable std::vector<Pending> pending_;
  Engine* engine_ = nullptr;
  std::chrono::steady_clock::time_point lastCheck_{};
};

}  // namespace engine
