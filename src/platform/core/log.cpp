/*
 * Delivers each message first to the registered captures and then, if the console switch and
 * minimum level allow it, to spdlog's default logger. A capture adds itself to the shared list on
 * construction and leaves it on destruction, under the same mutex that guards delivery, so its
 * destructor waits for a delivery in progress.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace engine {

namespace {
std::mutex g_mu;
std::vector<LogCapture*> g_captures;
std::atomic<bool> g_console{true};
std::atomic<LogLevel> g_consoleMinimum{LogLevel::Info};
}  // namespace

namespace log {
void Write(LogLevel level, std::string_view message) {
  {
    // Add takes the capture's own mutex inside this one, so the lock order is g_mu, then mu_. Code
    // that holds mu_ must not log.
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto* c : g_captures) c->Add(level, message);
  }
  // Compares enumerators by their order of severity: with a minimum of Warning, an Info line stops
  // here, though the captures already have it.
  if (!g_console || level < g_consoleMinimum) return;
  switch (level) {
    // The message goes in as an argument, so braces in it are not parsed as a format.
    case LogLevel::Info: spdlog::info("{}", message); break;
    case LogLevel::Warning: spdlog::warn("{}", message); break;
    case LogLevel::Error: spdlog::error("{}", message); break;
  }
}
void Info(std::string_view m) { Write(LogLevel::Info, m); }
void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
void Error(std::string_view m) { Write(LogLevel::Error, m); }
void SetConsole(bool enabled) { g_console = enabled; }
void SetConsoleToStandardError(LogLevel minimum) {
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
  g_consoleMinimum = minimum;
  g_console = true;
}
}  // namespace log

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_captures.push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> lock(g_mu);
  std::erase(g_captures, this);
}

void LogCapture::Add(LogLevel level, std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

int LogCapture::Count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mu_);
  // Counts lines, not occurrences: a line holding the text twice adds one.
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.clear();
}

}  // namespace engine
