// The real `ironrace` binary, run in a data directory of its own with standard output and standard
// error kept apart.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/gl_window.h"
#include "support/engine_fixture.h"
#include "support/gl_display.h"

// The process's environment, a null-terminated array of NAME=value strings. POSIX leaves its
// declaration to the program that uses it.
extern char** environ;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One run's result. An exit code of -1 means that the fork or the wait failed; both texts are then
// empty, so a test that looks for a message still fails.
struct Ran {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing output file looks the same
// as an empty one.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the binary as a child process and collects what it leaves behind. The two directories
// belong to one test: files put there by WriteStored stay for its later runs, while the captured
// streams are overwritten by each run.
class CommandLineTest : public ::testing::Test {
 protected:
  testsupport::TempDir data;  // the runs' XDG_DATA_HOME, where settings and notifications live
  testsupport::TempDir streams;

  // Must come before the Run that is to read the file; an existing file of that name is replaced.
  void WriteStored(const char* name, const std::string& text) {
    std::filesystem::create_directories(data.path() / "ironrace");
    std::ofstream(data.path() / "ironrace" / name) << text;
  }

  // `unset`: environment variables the run does not get (DISPLAY, to run without a screen).
  Ran Run(std::vector<std::string> args, const std::vector<std::string>& unset = {}) {
    // execve searches no PATH, so argv[0] must be the binary's full location or one relative to
    // the working directory.
    args.insert(args.begin(), IRONRACE_BINARY);
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not be changed or moved from here
    // until execve.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is built before the fork, so the child only redirects and executes.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path().string()};
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      // The caller's own XDG_DATA_HOME is left out, so the one placed first is the only one the
      // child sees and the user's real settings stay out of the run.
      bool keep = v.rfind("XDG_DATA_HOME=", 0) != 0;
      // The name is compared together with its "=" and at the start of the entry: unsetting
      // DISPLAY drops "DISPLAY=:0" but keeps "WAYLAND_DISPLAY=...".
      for (const auto& name : unset) keep = keep && v.rfind(name + "=", 0) != 0;
      if (keep) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto outPath = streams.path() / "out", errPath = streams.path() / "err";

    const pid_t pid = fork();
    if (pid == 0) {
      // O_TRUNC empties what an earlier run of the same test wrote, so a shorter output has no old
      // tail.
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // _exit and not exit: the child is a copy of the test process and must not run its exit
      // handlers or flush its copied buffers.
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      // Reached only when execve fails, since on success it does not return. 126 and 127 tell a
      // failed redirection from a failed start.
      _exit(127);
    }
    Ran ran;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return ran;
    // A run killed by a signal gets 128 plus the signal's number, as in a shell: an abort, signal
    // 6, reads as 134 and cannot pass for exit code 0.
    ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.out = ReadFile(outPath);
    ran.err = ReadFile(errPath);
    return ran;
  }

  // A battle whose standard output must be exactly its one JSON result line.
  Ran Battle(const std::string& route, const std::string& seed) {
    Ran ran = Run({"--headless", "--battle", "--mode", "training", "--route", route, "--seed", seed});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a Ran.
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    // One newline and a text that parses as a whole together leave no room for a stray message
    // beside the result.
    EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
    EXPECT_TRUE(nlohmann::json::accept(ran.out)) << ran.out;
    return ran;
  }
};

TEST_F(CommandLineTest, ABadNumberIsRefusedNamingTheFlagAndTheValue) {
  struct Case {
    const char* flag;
    const char* value;
    const char* message;
  };
  // The largest seed is 2^64 - 1, and the next case is one more, which no 64-bit number holds. The
  // loadout cases show that kinds are case-sensitive and that two commas in a row make an empty
  // kind, which is refused as unknown.
  const Case cases[] = {
      {"--seed", "-1", "--seed: -1 is out of range 0 to 18446744073709551615"},
      {"--seed", "18446744073709551616", "--seed: 18446744073709551616 is out of range 0 to 18446744073709551615"},
      {"--seed", "", "--seed: an empty value is not a number"},
      {"--seed", "0x10", "--seed: 0x10 is not a number"},
      {"--seed", "7 ", "--seed: 7  is not a number"},
      {"--route", "abc", "--route: abc is not a number"},
      {"--route", "1001", "--route: 1001 is out of range 0 to 1000"},
      {"--route", "-1", "--route: -1 is out of range 0 to 1000"},
      {"--frames", "12frames", "--frames: 12frames is not a number"},
      {"--loadout", "Heal,Foo", "--loadout: unknown power-up kind \"Foo\""},
      {"--ai-loadout", "heal", "--ai-loadout: unknown power-up kind \"heal\""},
      {"--loadout", "Heal,,Armor", "--loadout: unknown power-up kind \"\""},
      {"--loadout", "Heal,Heal,Heal,Heal,Heal,Heal,Heal", "--loadout: a loadout holds at most 6 kinds (found 7)"},
      {"--card-level", "0", "--card-level: 0 is out of range 1 to 100"},
      {"--difficulty", "2", "--difficulty: 2 is out of range 0.0 to 1.5"},
      {"--difficulty", "nan", "--difficulty: nan is not a number"},
  };
  for (const auto& c : cases) {
    // The quotes make the empty value and the trailing space of "7 " visible in a failure.
    SCOPED_TRACE(std::string(c.flag) + " '" + c.value + "'");
    const Ran ran = Run({"--headless", "--battle", c.flag, c.value});
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_THAT(ran.err, HasSubstr(c.message));
    EXPECT_EQ(ran.out, "");
  }
}

TEST_F(CommandLineTest, TheLoadoutsOfABattleAreWhatItsLineCounts) {
  const Ran ran = Run({"--headless", "--battle", "--route", "1", "--loadout", "Heal,Armor", "--ai-loadout", "Plasma",
                       "--card-level", "3", "--difficulty", "0.5"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const auto j = nlohmann::json::parse(ran.out);
  std::vector<std::string> player, opponent;
  // The kinds are the keys of the object and the values their counts, so the keys alone tell which
  // loadout was in play.
  for (auto& [k, v] : j["powerUps"]["player"].items()) player.push_back(k);
  for (auto& [k, v] : j["powerUps"]["opponent"].items()) opponent.push_back(k);
  EXPECT_THAT(player, ::testing::UnorderedElementsAre("Heal", "Armor"));
  EXPECT_THAT(opponent, ::testing::ElementsAre("Plasma"));
  EXPECT_GT(j["powerUps"]["opponent"]["Plasma"].get<int>(), 0);
  // No power-ups at all: an empty loadout.
  const Ran none = Run({"--headless", "--battle", "--route", "1", "--loadout", "", "--ai-loadout", ""});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  const auto n = nlohmann::json::parse(none.out);
  EXPECT_TRUE(n["powerUps"]["player"].empty());
  EXPECT_EQ(n["result"]["skills"], 0);
}

TEST_F(CommandLineTest, OnlineFlagsAreCheckedBeforeAnythingConnects) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Room numbers fail by length or by a letter. Ports fail on both sides of the valid range, 0
  // below 1 and 70000 above 65535. The friends case with a well-formed address gets past that
  // check and fails on the room it lacks.
  const Case cases[] = {
      {{"--mode", "friends", "--room", "42"}, "42 is not a four-digit room number"},
      {{"--mode", "friends", "--room", "12a4"}, "12a4 is not a four-digit room number"},
      {{"--mode", "friends", "--room", "12345"}, "12345 is not a four-digit room number"},
      {{"--mode", "multi", "--rooms", "nohostport"}, "--rooms nohostport is not HOST:PORT"},
      {{"--mode", "multi", "--rooms", "127.0.0.1:0"}, "is not HOST:PORT"},
      {{"--mode", "multi", "--rooms", "127.0.0.1:70000"}, "is not HOST:PORT"},
      {{"--mode", "friends", "--rooms", "127.0.0.1:9"}, "a friends battle needs the room's number"},
      {{"--mode", "multi", "--name", "a,b"}, "without a comma"},
      {{"--mode", "online"}, "online"},
  };
  for (const auto& c : cases) {
    // The last case has just two arguments, so args[3] is read only where it exists.
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 3 ? c.args[3] : ""));
    std::vector<std::string> args = {"--headless", "--battle"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ran ran = Run(args);
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_THAT(ran.err, HasSubstr(c.message));
    EXPECT_EQ(ran.out, "");
  }
}

TEST_F(CommandLineTest, ASeedIsReadAsADecimalWholeNumber) {
  const Ran ten = Battle("3", "10");
  // Octal 010 is 8. If seeds 8 and 10 gave the same line, the next check could not tell the two
  // readings apart.
  EXPECT_NE(Battle("3", "8").out, ten.out);  // so that octal 010 would show
  EXPECT_EQ(Battle("3", "010").out, ten.out);
  // The ends of the ranges are accepted: the lowest route, and the largest seed, one below the
  // value refused as out of range.
  Battle("0", "18446744073709551615");
}

TEST_F(CommandLineTest, ABattleReportsCorruptFilesOnStandardErrorAndKeepsItsLine) {
  // The baseline has to run before the corrupt files are written, with the same route and seed as
  // the second run.
  const Ran clean = Battle("3", "7");
  EXPECT_EQ(clean.err, "");

  // This file is valid JSON with numbers too large for a 32-bit integer, so the complaint is about
  // single keys. The notifications file does not parse at all and is reported as a whole.
  WriteStored("settings.json", R"({"Music": 1e300, "SFX": 9999999999, "Language": "English"})");
  WriteStored("notifications.json", "{ not json");
  const Ran corrupt = Battle("3", "7");
  EXPECT_EQ(corrupt.out, clean.out);  // the corrupt values read as their defaults
  EXPECT_THAT(corrupt.err, HasSubstr("Settings: ignoring key 'Music'"));
  EXPECT_THAT(corrupt.err, HasSubstr("Settings: ignoring key 'SFX'"));
  EXPECT_THAT(corrupt.err, HasSubstr("notifications.json is unreadable"));
}

TEST_F(CommandLineTest, PlainHeadlessReportsAnUnreadableScheduleOnce) {
  WriteStored("notifications.json", "{ not json");
  const Ran ran = Run({"--headless", "--frames", "3"});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  // Both streams are joined, so a second report counts whichever stream it went to.
  const std::string all = ran.out + ran.err;
  int count = 0;
  // Each search starts one character past the last find; starting at the find itself would loop
  // forever.
  for (auto at = all.find("is unreadable"); at != std::string::npos; at = all.find("is unreadable", at + 1)) ++count;
  EXPECT_EQ(count, 1) << all;
  EXPECT_THAT(all, Not(HasSubstr("[error]")));
}

TEST_F(CommandLineTest, WritesOneSoundAsAWavFileByCodeOrClipName) {
  struct Case {
    const char* name;
    int exitCode;
    const char* said;  // on standard output when written, else on standard error
  } cases[] = {
      {"explosion", 0, "explosion, 1.20 s"},  // a battle code
      {"Coins", 0, "coins, "},                 // a menu code
      {"bullet", 0, "bullet_1, "},             // a variant row: its first clip
      {"menu_music", 0, "menu_music, "},       // a clip name
      {"NoSuchSound", 1, "no sound code or clip is called \"NoSuchSound\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = streams.path() / (std::string(c.name) + ".wav");
    const Ran ran = Run({"--write-sound", c.name, file.string()});
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    // The message is looked for on the stream that fits the outcome, so a success reported on
    // standard error fails too.
    EXPECT_THAT(c.exitCode == 0 ? ran.out : ran.err, HasSubstr(c.said));
    if (c.exitCode == 0) {
      // A WAV file begins with the four letters RIFF.
      EXPECT_EQ(ReadFile(file).substr(0, 4), "RIFF");
    }
  }
  // The sound exists but the directory does not, so this failure comes from writing and not from
  // looking up the name.
  const Ran unwritable = Run({"--write-sound", "Coins", (streams.path() / "no-dir" / "x.wav").string()});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_THAT(unwritable.err, HasSubstr("cannot be written"));
}

// Neither route nor mode is given; the result line has to show route 0 and training by itself.
TEST_F(CommandLineTest, TheTutorialBattleIsPlayedToTheMenuWithItsPagesAnswered) {
  const Ran ran = Run({"--headless", "--battle", "--tutorial", "--seed", "4"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const auto line = nlohmann::json::parse(ran.out);
  EXPECT_EQ(line["route"], 0);
  EXPECT_EQ(line["mode"], "training");
  EXPECT_EQ(line["tutorial"]["menu"], true);
  EXPECT_GE(line["tutorial"]["pages"].get<int>(), 7);
  EXPECT_EQ(Run({"--headless", "--battle", "--tutorial", "--seed", "4"}).out, ran.out) << "a seed replays it";
}

TEST_F(CommandLineTest, TheWidgetTreeIsWrittenAtTheAskedFrame) {
  const auto file = streams.path() / "ui.json";
  const Ran ran = Run({"--battle", "--ui-dump", file.string(), "--frames", "150", "--seed", "2"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.out, "") << "the tree goes to its file, not to the result line";
  const auto tree = nlohmann::json::parse(ReadFile(file));
  EXPECT_EQ(tree["name"], "Canvas");
  // Starts false, so a tree without a VSScreen fails the test as well as one where it is inactive.
  bool versusShown = false;
  for (const auto& c : tree["children"])
    if (c["name"] == "VSScreen") versusShown = c["active"];
  EXPECT_TRUE(versusShown) << "frame 150 (2.5 s) is on the versus screen";

  const Ran unwritable = Run({"--battle", "--ui-dump", (streams.path() / "no-dir" / "ui.json").string()});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_THAT(unwritable.err, HasSubstr("cannot write"));
}

}  // namespace

TEST_F(CommandLineTest, AScreenshotWritesThatFrameAsPngAndExits) {
  REQUIRE_TEST_DISPLAY();
  const std::string file = (streams.path() / "shot.png").string();
  const Ran ran = Run({"--battle", "--route", "1", "--seed", "3", "--offscreen", "--width", "320", "--height", "180",
                       "--screenshot", file, "--frames", "30"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_THAT(ran.err, HasSubstr("Frame 30 written to " + file));
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  std::string error;
  // Decoding the file proves it a complete PNG, and its size shows that the width and height flags
  // took effect.
  ASSERT_TRUE(engine::ReadPngFile(file, w, h, px, error)) << error;
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);

  const Ran bad = Run({"--battle", "--offscreen", "--screenshot", (streams.path() / "no" / "x.png").string(), "--frames", "2"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, HasSubstr("x.png: cannot be written"));
}

TEST_F(CommandLineTest, WithoutADisplayTheBattleSaysSoInOneLineAndPlaysHeadless) {
  // Both variables go, because either an X11 or a Wayland display could still open a window.
  const Ran windowless = Run({"--battle", "--route", "2", "--seed", "4"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_EQ(windowless.exitCode, 0) << windowless.err;
  EXPECT_EQ(std::count(windowless.err.begin(), windowless.err.end(), '\n'), 1) << windowless.err;
  EXPECT_THAT(windowless.err, HasSubstr("no display"));
  EXPECT_THAT(windowless.err, HasSubstr("playing the battle headless"));
  // The same battle as the headless one of the same flags, line for line.
  EXPECT_EQ(windowless.out, Battle("2", "4").out);
}
