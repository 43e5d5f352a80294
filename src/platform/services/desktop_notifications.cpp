/*
 * Keeps a list of timed notifications, mirrored in a JSON file so that it outlives the process,
 * and writes each one to the log when it falls due. Public operations load the file on first use,
 * change the list and save it. Once attached to an engine, the object is called before updates and
 * delivers what is due.
 */
#include "platform/services/desktop_notifications.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace engine {

DesktopNotifications::DesktopNotifications(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(std::move(clock)) {}

// Unregisters from the engine, which would otherwise keep a pointer to a destroyed system. An
// attached engine must therefore still be alive here.
DesktopNotifications::~DesktopNotifications() { Detach(); }

std::chrono::sys_seconds DesktopNotifications::Now() const {
  if (clock_) return clock_();
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

void DesktopNotifications::Schedule(const LocalNotification& n) {
  // Must come before the change: saving an unloaded list would overwrite the entries stored by an
  // earlier run.
  Load();
  const auto delay = n.delay < std::chrono::seconds(0) ? std::chrono::seconds(0) : n.delay;
  // The due time is stored as an absolute time, so time spent with the program closed counts. At
  // 1000 with a delay of 60 it is 1060; a negative delay is due at once.
  pending_.push_back({n.title, n.text, n.colour, n.smallIcon, Now() + delay});
  log::Info("Notification scheduled in " + std::to_string(delay.count()) + " s: " + n.title);
  Save();
}

void DesktopNotifications::CancelAll() {
  Load();
  if (!pending_.empty()) log::Info("Notifications cancelled: " + std::to_string(pending_.size()));
  pending_.clear();
  Save();
}

std::vector<DesktopNotifications::Pending> DesktopNotifications::DeliverDue() {
  Load();
  const auto now = Now();
  std::vector<Pending> due;
  // An entry due exactly now is delivered. Results keep the order of scheduling, not of due time.
  std::erase_if(pending_, [&](const Pending& p) {
    if (p.fireAt > now) return false;
    due.push_back(p);
    return true;
  });
  for (const auto& p : due) log::Info("Notification: " + p.title + " - " + p.text);
  if (!due.empty()) Save();
  return due;
}

void DesktopNotifications::Attach(Engine& engine) {
  // Leaves the earlier engine first, so attaching twice does not register twice.
  Detach();
  engine_ = &engine;
  engine.AddSystem(this);
}

void DesktopNotifications::Detach() {
  if (engine_) engine_->RemoveSystem(this);
  engine_ = nullptr;
}

void DesktopNotifications::BeforeUpdate() {
  // The steady clock limits checks to one a second even if the system time jumps; due times use
  // Now() instead.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCheck_ < std::chrono::seconds(1)) return;
  lastCheck_ = now;
  DeliverDue();
}

void DesktopNotifications::Load() const {
  if (loaded_) return;
  // Set before reading, so a missing or bad file is not tried again.
  loaded_ = true;
  if (file_.empty()) return;
  std::ifstream in(file_);
  if (!in) return;
  try {
    const auto j = nlohmann::json::parse(in);
    // Filled apart from pending_, so an entry that throws halfway leaves no partial list.
    std::vector<Pending> loaded;
    for (const auto& e : j.at("pending")) {
      // The schedule is written in whole seconds; casting a float such as 1e300 to them is undefined.
      const auto& fireAt = e.at("fireAt");
      if (!fireAt.is_number_integer())
        throw std::invalid_argument("fireAt " + fireAt.dump() + " is not a whole number of seconds");
      loaded.push_back({e.at("title").get<std::string>(), e.at("text").get<std::string>(),
                        e.value("colour", std::string("#FFFFFF")), e.value("smallIcon", std::string()),
                        std::chrono::sys_seconds(std::chrono::seconds(fireAt.get<long long>()))});
    }
    pending_ = std::move(loaded);
  } catch (const std::exception& ex) {
    log::Warning("Notification schedule " + file_.string() + " is unreadable, starting empty: " + ex.what());
    pending_.clear();
  }
}

void DesktopNotifications::Save() const {
  // Without a path the schedule lives in memory only.
  if (file_.empty()) return;
  // An explicit array, so that an empty schedule is written as [] and not null, which Load can
  // iterate.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : pending_)
    list.push_back({{"title", p.title},
                    {"text", p.text},
                    {"colour", p.colour},
                    {"smallIcon", p.smallIcon},
                    {"fireAt", p.fireAt.time_since_epoch().count()}});
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Written through a temporary file and a rename so a crash never leaves half a schedule.
  const auto tmp = std::filesystem::path(file_.string() + ".tmp");
  {
    // The enclosing block closes the stream, flushing it before the rename.
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) {
      log::Warning("Cannot write the notification schedule " + tmp.string());
      return;
    }
    out << nlohmann::json{{"pending", list}}.dump(2);
  }
  std::filesystem::rename(tmp, file_, ec);
  if (ec) log::Warning("Cannot store the notification schedule " + file_.string() + ": " + ec.message());
}

}  // namespace engine
