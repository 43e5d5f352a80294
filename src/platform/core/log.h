// The engine log: information, warning and error, on spdlog. Tests read it through LogCapture.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);
// Silences the console (tests, benchmarks); captures still see every line.
void SetConsole(bool enabled);
// Sends console lines at `minimum` and above to standard error and drops the others, so that standard
// output carries only what the program prints itself (the one result line of a headless battle).
void SetConsoleToStandardError(LogLevel minimum);
}  // namespace log

struct LogLine {
  LogLevel level;
  std::string text;
};

// Collects every line logged while it lives, from any thread.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<LogLine> lines() const;
  bool Contains(std::string_view text) const;  // any line containing `text`
  int Count(std::string_view text) const;
  void Clear();
  void Add(LogLevel level, std::string_view text);

 private:
  mutable std::mutex mu_;
  std::vector<LogLine> lines_;
};

}  // namespace engine
