// Two headless games play one online battle through a real room service on loopback and agree on who
// won; a ranked search with nobody to meet falls back to the AI and says so.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "rooms/RoomServer.h"

namespace {

class RunningServer {
 public:
  RunningServer() : server_({}) {
    std::string error;
    EXPECT_TRUE(server_.Start(error)) << error;
    thread_ = std::thread([this] { server_.Run(stop_); });
  }
  ~RunningServer() {
    stop_ = true;
    thread_.join();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }

 private:
  ironrace::rooms::RoomServer server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The one result line of a headless battle.
nlohmann::json Play(const std::string& args) {
  const std::string cmd = std::string(IRONRACE_BIN) + " --headless --battle " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  auto j = nlohmann::json::parse(out, nullptr, false);
  return j.is_discarded() ? nlohmann::json{{"unparsed", out}} : j;
}

TEST(OnlineBattle, TwoGamesPlayEachOtherAndAgreeOnWhoWon) {
  RunningServer server;
  // At 6 game seconds a real one, the second game must find the first's room within 2 real seconds
  // (the 12 s of the ranked search), however busy the machine is when both start.
  const std::string common = "--rooms " + server.Address() + " --speed 6 ";
  auto a = std::async(std::launch::async, [&] { return Play("--mode multi --seed 3 --name Ann " + common); });
  auto b = std::async(std::launch::async, [&] { return Play("--mode multi --seed 4 --name Bob " + common); });
  const auto ja = a.get(), jb = b.get();
  ASSERT_TRUE(ja.contains("winner")) << ja.dump();
  ASSERT_TRUE(jb.contains("winner")) << jb.dump();
  EXPECT_EQ(ja["opponentName"], "Bob");
  EXPECT_EQ(jb["opponentName"], "Ann");
  EXPECT_EQ(ja["mode"], "multi");
  EXPECT_EQ(ja["fallback"], false);
  EXPECT_EQ(ja["route"], jb["route"]) << "both play the room's route";
  EXPECT_NE(ja["winner"], "none");
  EXPECT_EQ(ja["winner"] == "player", jb["winner"] == "opponent") << ja.dump() << "\n" << jb.dump();
  // Each side saw the other's progress through the stream: the loser saw the winner reach the finish,
  // the winner saw the loser move (how far depends on the power-ups both fired).
  const auto& winner = ja["winner"] == "player" ? ja : jb;
  const auto& loser = ja["winner"] == "player" ? jb : ja;
  EXPECT_GT(loser["opponent"]["progress"].get<double>(), 0.9) << loser.dump();
  EXPECT_GT(winner["opponent"]["progress"].get<double>(), 0.05) << winner.dump();
}

TEST(OnlineBattle, FriendsMeetByNumberAndALonelyRankedSearchFallsBackToTheAI) {
  RunningServer server;
  const std::string common = "--rooms " + server.Address() + " --speed 8 ";
  auto a = std::async(std::launch::async, [&] { return Play("--mode friends --room 0420 --seed 5 --name Ann " + common); });
  auto b = std::async(std::launch::async, [&] { return Play("--mode friends --room 0420 --seed 6 --name Bob " + common); });
  auto c = std::async(std::launch::async, [&] { return Play("--mode multi --seed 7 --name Cy " + common); });
  const auto ja = a.get(), jb = b.get(), jc = c.get();
  ASSERT_TRUE(ja.contains("winner")) << ja.dump();
  EXPECT_EQ(ja["mode"], "friends");
  EXPECT_EQ(ja["opponentName"], "Bob");
  EXPECT_EQ(ja["winner"] == "player", jb["winner"] == "opponent");
  ASSERT_TRUE(jc.contains("winner")) << jc.dump();
  EXPECT_EQ(jc["mode"], "fakemulti");
  EXPECT_EQ(jc["fallback"], true);
  EXPECT_NE(jc["winner"], "none");
}

}  // namespace
