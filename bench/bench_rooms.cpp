// The room service under battle load: rooms of two peers, each peer streaming its state at 20 Hz,
// through one ironrace-rooms. Reports the relay latency (p50, p99, in microseconds, from one peer's send
// to the other peer's receipt) and the server's CPU share, beside a bare ENet relay that forwards the
// same packets without decoding or checking anything: the ratio is what the service's checks cost.
#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "rooms/RoomServer.h"

namespace {

namespace wire = engine::wire;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int32_t MicrosSince(Clock::time_point t0) {
  return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
}

// Forwards every packet of peer 2k to peer 2k+1 and back, as it came: the least a relay can do.
class BareRelay {
 public:
  BareRelay() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    host_ = enet_host_create(&a, 4095, wire::kChannelCount, 0, 0);
    port = host_->address.port;
  }
  ~BareRelay() { enet_host_destroy(host_); }
  void Run(const std::atomic<bool>& stop) {
    ENetEvent ev;
    while (!stop) {
      int got = enet_host_service(host_, &ev, 5);
      while (got > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
          ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(next_++));
          peers_.push_back(ev.peer);
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          const auto i = reinterpret_cast<uintptr_t>(ev.peer->data);
          if ((i ^ 1) < peers_.size()) {
            ENetPacket* p = enet_packet_create(ev.packet->data, ev.packet->dataLength, 0);
            enet_peer_send(peers_[i ^ 1], ev.channelID, p);
          }
          enet_packet_destroy(ev.packet);
        }
        got = enet_host_check_events(host_, &ev);
      }
      enet_host_flush(host_);
    }
  }
  uint16_t port = 0;

 private:
  ENetHost* host_ = nullptr;
  std::vector<ENetPeer*> peers_;
  uintptr_t next_ = 0;
};

struct LoadResult {
  std::vector<int32_t> latencies;
  uint64_t sent = 0;
};

// 2 × rooms peers on one client host; for the room service each pair joins one room and owns one
// networked object, for the bare relay the pairs are fixed by connection order.
LoadResult Drive(uint16_t port, int rooms, double seconds, bool roomService) {
  const int peers = rooms * 2;
  ENetHost* host = enet_host_create(nullptr, static_cast<size_t>(peers), wire::kChannelCount, 0, 0);
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  std::vector<ENetPeer*> ps;
  std::vector<int> actor(static_cast<size_t>(peers), 0);
  auto send = [&](int i, const wire::Message& m, uint8_t ch, bool reliable) {
    auto b = wire::Encode(m);
    enet_peer_send(ps[static_cast<size_t>(i)], ch, enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
  };
  LoadResult r;
  ENetEvent ev;
  int connected = 0, ready = 0;
  const auto t0 = Clock::now();
  auto handle = [&](const ENetEvent& e) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
    if (e.type != ENET_EVENT_TYPE_RECEIVE) return;
    const int i = static_cast<int>(reinterpret_cast<uintptr_t>(e.peer->data));
    std::string err;
    auto m = wire::Decode(e.packet->data, e.packet->dataLength, err);
    enet_packet_destroy(e.packet);
    if (!m) return;
    if (auto* j = std::get_if<wire::Joined>(&*m)) {
      actor[static_cast<size_t>(i)] = j->actor;
      send(i, wire::Instantiate{{j->actor * wire::kViewsPerActor + 1, 0, "NetworkData", {}, {1, 0, 0, 0}, 0, {}}}, 0, true);
      ++ready;
    }
    const engine::RoomArgs* values = nullptr;
    if (auto* s = std::get_if<wire::StateFrom>(&*m)) values = &s->values;
    if (auto* s = std::get_if<wire::State>(&*m)) values = &s->values;  // the bare relay hands it over as sent
    if (values && !values->empty())
      if (auto* t = std::get_if<int>(&(*values)[0])) r.latencies.push_back(MicrosSince(t0) - *t);
  };
  // Connect one at a time: the bare relay pairs peers by the order they arrive.
  for (int i = 0; i < peers; ++i) {
    ps.push_back(enet_host_connect(host, &a, wire::kChannelCount, 0));
    ps.back()->data = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
    while (connected <= i && enet_host_service(host, &ev, 50) >= 0) handle(ev);
    if (roomService) {
      send(i, wire::Hello{wire::kProtocolVersion, "p"}, 0, true);
      if (i % 2 == 0) send(i, wire::CreateRoom{"r" + std::to_string(i / 2), 2, false, {}}, 0, true);
    }
  }
  if (roomService) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    // Every room first, then its second player.
    while (ready < rooms && Clock::now() < until)
      if (enet_host_service(host, &ev, 5) > 0) handle(ev);
    for (int i = 1; i < peers; i += 2) send(i, wire::JoinRoom{"r" + std::to_string(i / 2)}, 0, true);
    while (ready < peers && Clock::now() < until)
      if (enet_host_service(host, &ev, 5) > 0) handle(ev);
    if (ready < peers) std::fprintf(stderr, "only %d of %d peers ready\n", ready, peers);
  } else {
    for (int i = 0; i < peers; ++i) actor[static_cast<size_t>(i)] = 1 + i % 2;
  }
  // The stream: every peer at 20 Hz, spread evenly over the 50 ms.
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  std::vector<Clock::time_point> due(static_cast<size_t>(peers));
  for (int i = 0; i < peers; ++i) due[static_cast<size_t>(i)] = start + std::chrono::microseconds(50000LL * i / peers);
  r.latencies.clear();
  while (Clock::now() < end) {
    const auto now = Clock::now();
    for (int i = 0; i < peers; ++i) {
      auto& d = due[static_cast<size_t>(i)];
      if (now < d) continue;
      d += std::chrono::milliseconds(50);
      const int view = actor[static_cast<size_t>(i)] * wire::kViewsPerActor + 1;
      send(i, wire::State{view, {MicrosSince(t0), engine::Vec3{1, 2, 3}, engine::Quat{1, 0, 0, 0}, 4.0f, 0.5f}},
           wire::kStateChannel, false);
      ++r.sent;
    }
    enet_host_flush(host);
    int got = enet_host_service(host, &ev, 0);
    while (got > 0) {
      handle(ev);
      got = enet_host_check_events(host, &ev);
    }
  }
  enet_host_destroy(host);
  return r;
}

void Report(benchmark::State& state, LoadResult& r, double serverCpu, double seconds) {
  auto& l = r.latencies;
  std::sort(l.begin(), l.end());
  auto pct = [&](double p) { return l.empty() ? 0.0 : static_cast<double>(l[static_cast<size_t>(p * static_cast<double>(l.size() - 1))]); };
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
  state.counters["server_cpu_pct"] = 100.0 * serverCpu / seconds;
  state.counters["relayed_per_s"] = static_cast<double>(l.size()) / seconds;
  state.counters["delivered_pct"] = r.sent ? 100.0 * static_cast<double>(l.size()) / static_cast<double>(r.sent) : 0;
}

constexpr double kSeconds = 3.0;

void BM_RoomServiceRelay(benchmark::State& state) {
  engine::log::SetConsole(false);
  const int rooms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ironrace::rooms::ServerConfig config;
    config.maxClients = 4095;
    config.maxRooms = 4000;
    config.logLevel = engine::LogLevel::Error;
    ironrace::rooms::RoomServer server(config);
    std::string error;
    if (!server.Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    double cpu = 0;
    std::thread t([&] {
      double from = -1;
      while (!stop) {
        if (measuring && from < 0) from = ThreadCpuSeconds();
        server.Service(5);
      }
      cpu = from < 0 ? 0 : ThreadCpuSeconds() - from;
    });
    // The server's CPU counts from the stream's start (setup excluded) by a flag the driver sets.
    LoadResult r;
    std::thread driver([&] { r = Drive(server.Port(), rooms, kSeconds, true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + rooms));
    measuring = true;
    driver.join();
    stop = true;
    t.join();
    Report(state, r, cpu, kSeconds);
    state.counters["refused"] = static_cast<double>(server.stats().refused);
    state.counters["rooms"] = static_cast<double>(server.RoomCount());
  }
}

void BM_BareEnetRelay(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BareRelay relay;
    std::atomic<bool> stop{false};
    double cpu = 0;
    std::thread t([&] {
      double from = ThreadCpuSeconds();
      relay.Run(stop);
      cpu = ThreadCpuSeconds() - from;
    });
    LoadResult r = Drive(relay.port, rooms, kSeconds, false);
    stop = true;
    t.join();
    Report(state, r, cpu, kSeconds);
  }
}

}  // namespace

BENCHMARK(BM_RoomServiceRelay)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareEnetRelay)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  enet_initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  enet_deinitialize();
  return 0;
}
