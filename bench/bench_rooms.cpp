// The room service under battle load: rooms of two peers, each peer streaming its state at 20 Hz,
// through one ironrace-rooms. Reports the relay latency (p50, p99, in microseconds, from one peer's send
// to the other peer's receipt) and the server's CPU share, beside a bare ENet relay that forwards the
// same packets without decoding or checking anything: the ratio is what the service's checks cost.
// The server runs on a core of its own and the load comes from several driver threads on other cores,
// so what is measured is the server (its CPU counts from the stream's start, setup excluded).
#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <atomic>
#include <barrier>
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

// Peer slots of both relays: the 2000 peers of 1000 rooms and some spare.
constexpr std::size_t kPeerSlots = 2100;

// Forwards every packet of peer 2k to peer 2k+1 and back, as it came: the least a relay can do.
class BareRelay {
 public:
  BareRelay() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    host_ = enet_host_create(&a, kPeerSlots, wire::kChannelCount, 0, 0);
    port = host_->address.port;
  }
  ~BareRelay() { enet_host_destroy(host_); }
  void Service(uint32_t waitMs) {
    ENetEvent ev;
    int got = enet_host_service(host_, &ev, waitMs);
    while (got > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        // Each driver peer passes its index with its connect: 2k and 2k+1 are partners.
        if (ev.data >= peers_.size()) peers_.resize(ev.data + 1, nullptr);
        peers_[ev.data] = ev.peer;
        ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(ev.data));
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        const auto i = reinterpret_cast<uintptr_t>(ev.peer->data);
        if ((i ^ 1) < peers_.size() && peers_[i ^ 1]) {
          ENetPacket* p = enet_packet_create(ev.packet->data, ev.packet->dataLength, 0);
          enet_peer_send(peers_[i ^ 1], ev.channelID, p);
        }
        enet_packet_destroy(ev.packet);
      }
      got = enet_host_check_events(host_, &ev);
    }
    enet_host_flush(host_);
  }
  uint16_t port = 0;

 private:
  ENetHost* host_ = nullptr;
  std::vector<ENetPeer*> peers_;
};

struct LoadResult {
  std::vector<int32_t> latencies;
  uint64_t sent = 0;
};

// Busy jiffies of each cpu since boot, from /proc/stat (empty where it cannot be read).
std::map<int, uint64_t> BusyJiffies() {
  std::map<int, uint64_t> busy;
  std::FILE* f = std::fopen("/proc/stat", "r");
  if (!f) return busy;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    int cpu = 0;
    unsigned long long v[8] = {};
    if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) == 9)
      busy[cpu] = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];  // all but idle and iowait
  }
  std::fclose(f);
  return busy;
}

// Cores for the measurement: the server alone on the least busy core this process may use (other
// work on the machine would otherwise show up as the server's latency), the drivers on the next least
// busy ones, so the figures are the server's and not the load generator's. With too few cores the
// drivers share what is left (or the server's core when there is only one). `taskset` narrows the
// choice.
struct Cores {
  int server = -1;
  std::vector<int> drivers;
};

Cores PlanCores(std::size_t wantDrivers) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
  Cores k;
  if (cpus.empty()) return k;
  const auto before = BusyJiffies();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto after = BusyJiffies();
  auto load = [&](int c) {
    auto a = after.find(c), b = before.find(c);
    return a == after.end() || b == before.end() ? uint64_t{0} : a->second - b->second;
  };
  std::stable_sort(cpus.begin(), cpus.end(), [&](int x, int y) { return load(x) < load(y); });
  k.server = cpus[0];
  for (std::size_t i = 0; i < wantDrivers; ++i)
    k.drivers.push_back(cpus.size() > 1 ? cpus[1 + i % (cpus.size() - 1)] : cpus[0]);
  return k;
}

// Pins the calling thread to `cpu` and, where allowed, raises its share over other work on that core
// (a shared machine's builds would otherwise preempt it for milliseconds, which reads as latency).
void PinThisThread(int cpu) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20);  // refused without the right: then as it is
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

constexpr std::size_t kDriverThreads = 4;

// What the driver threads share: the common clock, a barrier after setup (its completion starts the
// server's CPU count and the stream), and the stream's start.
struct Run {
  explicit Run(std::ptrdiff_t threads, std::atomic<bool>& measuring)
      : ready(threads, Completion{this, &measuring}) {}
  struct Completion {
    Run* run;
    std::atomic<bool>* measuring;
    void operator()() noexcept {
      run->start = Clock::now();
      measuring->store(true);
    }
  };
  Clock::time_point t0 = Clock::now();
  Clock::time_point start;
  std::barrier<Completion> ready;
};

// Rooms [firstRoom, firstRoom + rooms) on one client host: 2 peers a room. For the room service each
// pair joins one room and owns one networked object; the bare relay pairs peers 2k and 2k+1 by the
// index each passes with its connect.
LoadResult Drive(uint16_t port, int firstRoom, int rooms, int allRooms, double seconds, bool roomService, Run& run) {
  const int peers = rooms * 2;
  const int firstPeer = firstRoom * 2;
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
  auto roomName = [&](int i) { return "r" + std::to_string(firstRoom + i / 2); };
  LoadResult r;
  ENetEvent ev;
  int connected = 0, ready = 0;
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
      const int view = j->actor * wire::kViewsPerActor + 1;
      send(i, wire::Instantiate{{view, 0, "NetworkData", {}, {1, 0, 0, 0}, 0, {}}}, 0, true);
      // Its acknowledgement comes after the object exists on the server (one ordered channel): only
      // then may the peer stream, or its first states would be refused.
      send(i, wire::Call{view, "Ready", wire::CallTarget::Others, {}}, 0, true);
    }
    if (std::holds_alternative<wire::CallAck>(*m)) ++ready;
    const engine::RoomArgs* values = nullptr;
    if (auto* s = std::get_if<wire::StateFrom>(&*m)) values = &s->values;
    if (auto* s = std::get_if<wire::State>(&*m)) values = &s->values;  // the bare relay hands it over as sent
    if (values && !values->empty())
      if (auto* t = std::get_if<int>(&(*values)[0])) r.latencies.push_back(MicrosSince(run.t0) - *t);
  };
  // One connect at a time: a burst of thousands overflows the server's socket buffer.
  const auto until = Clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < peers; ++i) {
    ps.push_back(enet_host_connect(host, &a, wire::kChannelCount, static_cast<uint32_t>(firstPeer + i)));
    ps.back()->data = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
    while (connected <= i && Clock::now() < until)
      if (enet_host_service(host, &ev, 5) > 0) handle(ev);
  }
  if (roomService) {
    for (int i = 0; i < peers; ++i) {
      send(i, wire::Hello{wire::kProtocolVersion, "p"}, 0, true);
      if (i % 2 == 0) send(i, wire::CreateRoom{roomName(i), 2, false, {}}, 0, true);
    }
    // Every room first, then its second player.
    while (ready < rooms && Clock::now() < until)
      if (enet_host_service(host, &ev, 5) > 0) handle(ev);
    for (int i = 1; i < peers; i += 2) send(i, wire::JoinRoom{roomName(i)}, 0, true);
    while (ready < peers && Clock::now() < until)
      if (enet_host_service(host, &ev, 5) > 0) handle(ev);
    if (ready < peers) std::fprintf(stderr, "only %d of %d peers ready\n", ready, peers);
  } else {
    for (int i = 0; i < peers; ++i) actor[static_cast<size_t>(i)] = 1 + i % 2;
  }
  // Keep the peers alive while the other drivers finish their setup.
  run.ready.arrive_and_wait();
  // The stream: every peer at 20 Hz, all drivers' peers spread evenly over the 50 ms.
  const auto start = run.start;
  const auto end = start + std::chrono::duration<double>(seconds);
  std::vector<Clock::time_point> due(static_cast<size_t>(peers));
  for (int i = 0; i < peers; ++i)
    due[static_cast<size_t>(i)] = start + std::chrono::microseconds(50000LL * (firstPeer + i) / (allRooms * 2));
  r.latencies.clear();
  r.latencies.reserve(static_cast<size_t>(20 * seconds * peers) + 64);
  while (Clock::now() < end) {
    const auto now = Clock::now();
    for (int i = 0; i < peers; ++i) {
      auto& d = due[static_cast<size_t>(i)];
      if (now < d) continue;
      d += std::chrono::milliseconds(50);
      const int view = actor[static_cast<size_t>(i)] * wire::kViewsPerActor + 1;
      send(i, wire::State{view, {MicrosSince(run.t0), engine::Vec3{1, 2, 3}, engine::Quat{1, 0, 0, 0}, 4.0f, 0.5f}},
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

// Runs the drivers on their cores, rooms split evenly between them, and merges what they measured.
LoadResult DriveAll(uint16_t port, int rooms, double seconds, bool roomService, const Cores& cores,
                    std::atomic<bool>& measuring) {
  const int threads = static_cast<int>(std::min<std::size_t>(cores.drivers.empty() ? 1 : cores.drivers.size(),
                                                             static_cast<std::size_t>(rooms)));
  Run run(threads, measuring);
  std::vector<LoadResult> parts(static_cast<size_t>(threads));
  std::vector<std::thread> ts;
  for (int k = 0; k < threads; ++k) {
    const int first = rooms * k / threads, last = rooms * (k + 1) / threads;
    ts.emplace_back([&, k, first, last] {
      if (!cores.drivers.empty()) PinThisThread(cores.drivers[static_cast<size_t>(k)]);
      parts[static_cast<size_t>(k)] = Drive(port, first, last - first, rooms, seconds, roomService, run);
    });
  }
  for (auto& t : ts) t.join();
  LoadResult all;
  for (auto& p : parts) {
    all.sent += p.sent;
    all.latencies.insert(all.latencies.end(), p.latencies.begin(), p.latencies.end());
  }
  return all;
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

// The server's thread: pinned to its own core, its CPU counted from the stream's start (setup
// excluded) by the flag the drivers' barrier sets.
template <class Service>
double ServeAndMeasure(const Cores& cores, std::atomic<bool>& stop, std::atomic<bool>& measuring, Service service) {
  PinThisThread(cores.server);
  pthread_setname_np(pthread_self(), "relay-server");
  double from = -1;
  while (!stop) {
    if (measuring && from < 0) from = ThreadCpuSeconds();
    service();
  }
  return from < 0 ? 0 : ThreadCpuSeconds() - from;
}

void BM_RoomServiceRelay(benchmark::State& state) {
  engine::log::SetConsole(false);
  const int rooms = static_cast<int>(state.range(0));
  const Cores cores = PlanCores(kDriverThreads);
  for (auto _ : state) {
    ironrace::rooms::ServerConfig config;
    // Sized to the load, as an operator would: ENet walks every peer slot on each service.
    config.maxClients = kPeerSlots;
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
    std::thread t([&] { cpu = ServeAndMeasure(cores, stop, measuring, [&] { server.Service(5); }); });
    LoadResult r = DriveAll(server.Port(), rooms, kSeconds, true, cores, measuring);
    stop = true;
    t.join();
    Report(state, r, cpu, kSeconds);
    state.counters["refused"] = static_cast<double>(server.stats().refused);
    state.counters["rooms"] = static_cast<double>(server.RoomCount());
    state.counters["server_core"] = cores.server;
  }
}

void BM_BareEnetRelay(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  const Cores cores = PlanCores(kDriverThreads);
  for (auto _ : state) {
    BareRelay relay;
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    double cpu = 0;
    std::thread t([&] { cpu = ServeAndMeasure(cores, stop, measuring, [&] { relay.Service(5); }); });
    LoadResult r = DriveAll(relay.port, rooms, kSeconds, false, cores, measuring);
    stop = true;
    t.join();
    Report(state, r, cpu, kSeconds);
    state.counters["server_core"] = cores.server;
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
