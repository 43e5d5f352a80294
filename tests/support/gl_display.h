// A display for tests that open GL windows: each test process starts its own Xvfb (which picks a free
// display number itself, so parallel tests never collide) and draws with Mesa's software renderer, so
// pictures are the same on every machine. IRONRACE_TEST_DISPLAY=:N uses that display instead.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class XvfbServer {
 public:
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Start(std::string& error) {
    if (!display_.empty()) return true;
    if (const char* d = std::getenv("IRONRACE_TEST_DISPLAY"); d && *d) {
      display_ = d;
    } else {
      int fds[2];
      if (pipe(fds) != 0) return Fail("no pipe for Xvfb", error);
      pid_ = fork();
      if (pid_ == 0) {
        // The server ends with the test, also when the test is killed (a timeout, a crash).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(fds[1]);
      if (pid_ < 0) return Fail("Xvfb cannot be started", error);
      // Xvfb writes the display number it took once it accepts clients.
      std::string number;
      pollfd p{fds[0], POLLIN, 0};
      char c = 0;
      while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(fds[0]);
      if (number.empty())
        return Fail("Xvfb did not start (scripts/install-deps.sh installs it with package xvfb)", error);
      display_ = ":" + number;
    }
    setenv("DISPLAY", display_.c_str(), 1);
    // The same rasteriser everywhere: Mesa's llvmpipe, whatever GPU the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
  }

  const std::string& display() const { return display_; }

 private:
  bool Fail(const std::string& why, std::string& error) {
    error = why;
    return false;
  }
  pid_t pid_ = -1;
  std::string display_;
};

// Starts the test display once per process; false with `error` when there is none.
inline bool EnsureTestDisplay(std::string& error) {
  static XvfbServer server;
  return server.Start(error);
}

}  // namespace testsupport

// In a test: gives up with the reason when no display can be had (a failure, not a skip: CI must draw).
#define REQUIRE_TEST_DISPLAY()                                        \
  do {                                                                \
    std::string display_error_;                                       \
    ASSERT_TRUE(testsupport::EnsureTestDisplay(display_error_)) << display_error_; \
  } while (0)
