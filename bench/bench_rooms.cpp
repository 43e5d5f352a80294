// The room service under battle load: rooms of two peers, each peer streaming its state at 20 Hz,
// through one ironrace-rooms. Reports the relay latency (from one peer's send to the other peer's
// receipt, in microseconds), what was lost, and the server's CPU share, beside a bare ENet relay that
// forwards the same packets on the same loop without decoding or checking anything: the difference is
// what the service's checks cost.
//
// What keeps the figures the server's: the server thread has a core of its own and the load comes
// from driver threads on other cores, which sleep on their sockets between sends instead of spinning
// (a spinning driver on a shared core is preempted for milliseconds, which reads as relay latency).
// The clock is steady (monotonic); every state sent is either received within the stream or the
// drain after it, and counted in the percentiles however late, or reported lost. The server's CPU is
// its thread's time over the stream's wall time, both read by the server thread itself.
//
// The load is a population of phones, not a lockstep: each client streams on a random phase of its
// own, its ENet timers run at moments of its own, and a client served late never catches up in a
// burst. What shows that it stayed so: the busiest millisecond's arrivals beside the 99th
// percentile's (arrivals_*_per_ms, 40 a millisecond on average at 1000 rooms), how late the drivers
// sent (send_late_p99_us), the busiest driver's CPU, and the datagrams the kernel dropped for full
// socket buffers during the stream (udp_rcvbuf_drops, machine-wide).
//
// Cores: --server_cpu=N --driver_cpus=LIST (as "8-14" or "8,10-12") place the threads; without them
// the least busy core this process may use serves and the next ones drive. --realtime schedules the
// measuring threads first-in-first-out, for a shared machine whose builds would preempt them.
#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "rooms/RoomServer.h"
#include "rooms/enet_pump.h"

namespace {

namespace wire = engine::wire;
using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady);
using std::chrono::microseconds;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long ThreadInvoluntarySwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nivcsw;
}

int32_t MicrosSince(Clock::time_point t0) {
  return static_cast<int32_t>(std::chrono::duration_cast<microseconds>(Clock::now() - t0).count());
}

// Peer slots of both relays: the 2000 peers of 1000 rooms and some spare.
constexpr std::size_t kPeerSlots = 2100;
constexpr double kSeconds = 3.0;
// How long after the stream a driver still waits for states in flight.
constexpr auto kDrain = std::chrono::milliseconds(300);

// Forwards every packet of peer 2k to peer 2k+1 and back, as it came: the least a relay can do, on
// the same loop as the service.
class BareRelay {
 public:
  BareRelay() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    host_ = enet_host_create(&a, kPeerSlots, wire::kChannelCount, 0, 0);
    if (host_) port = host_->address.port;
  }
  ~BareRelay() {
    if (host_) enet_host_destroy(host_);
  }
  void Service(uint32_t waitMs) {
    ironrace::rooms::PumpHost(host_, std::chrono::milliseconds(waitMs), [this](ENetEvent& ev) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        // Each driver peer passes its index with its connect: 2k and 2k+1 are partners.
        if (ev.data >= peers_.size()) peers_.resize(ev.data + 1, nullptr);
        peers_[ev.data] = ev.peer;
        ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(ev.data));
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        const auto i = reinterpret_cast<uintptr_t>(ev.peer->data);
        if ((i ^ 1) < peers_.size() && peers_[i ^ 1]) {
          ENetPacket* p = enet_packet_create(ev.packet->data, ev.packet->dataLength,
                                             ev.packet->flags & ENET_PACKET_FLAG_RELIABLE);
          if (enet_peer_send(peers_[i ^ 1], ev.channelID, p) != 0) enet_packet_destroy(p);
        }
        enet_packet_destroy(ev.packet);
      }
    });
  }
  uint16_t port = 0;

 private:
  ENetHost* host_ = nullptr;
  std::vector<ENetPeer*> peers_;
};

// A driver's clients, each with an ENet host and so a socket of its own, as players have: the relay
// sends to as many sockets as it has clients, and no client waits behind another's datagrams.
class Clients {
 public:
  static constexpr microseconds kPollInterval{50};
  explicit Clients(int count) : epoll_(epoll_create1(EPOLL_CLOEXEC)) {
    for (int i = 0; i < count; ++i) {
      ENetHost* h = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = static_cast<uint64_t>(i);
      if (!h || epoll_ctl(epoll_, EPOLL_CTL_ADD, h->socket, &ev) != 0) {
        // A driver cannot leave its barrier half set up: the run ends here, saying why.
        std::fprintf(stderr, "bench_rooms: cannot open client socket %d of %d (the open-files limit?)\n", i + 1, count);
        std::exit(2);
      }
      hosts_.push_back(h);
    }
  }
  ~Clients() {
    for (ENetHost* h : hosts_) enet_host_destroy(h);
    close(epoll_);
  }
  ENetHost* operator[](std::size_t i) const { return hosts_[i]; }
  // Sleeps up to `wait` (at most kPollInterval), then hands what came to `onEvent` and sends what it
  // queued; every client is also serviced once each 100 ms, for ENet's own timers, each at its own
  // moment (a sweep of all at once would send their pings and acks to the relay in one burst, as no
  // population of phones does, and hold the driver's receipts behind it). The sleep is a timer, not a
  // wait on the sockets: a relay's send to a client asleep on its socket pays in its own system call
  // for waking the client's thread (an interrupt to another core, dear in a virtual machine), a cost
  // no remote player's device puts on a real server. So the relay's CPU stays its own, and a receipt
  // is seen at most kPollInterval late (which counts against the relay).
  template <class OnEvent>
  void Pump(microseconds wait, OnEvent&& onEvent) {
    const auto us = std::clamp<int64_t>(wait.count(), 0, kPollInterval.count());
    if (us > 0) {
      const timespec ts{0, static_cast<long>(us) * 1000};
      clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
    }
    epoll_event evs[64];
    int n = 0;
    do {
      n = epoll_wait(epoll_, evs, 64, 0);
      for (int k = 0; k < n; ++k) Service(hosts_[evs[k].data.u64], onEvent);
    } while (n == 64);
    // The clients whose turn came since the last call, round and round.
    const auto now = Clock::now();
    const auto due = static_cast<std::size_t>(static_cast<double>(hosts_.size()) *
                                              std::chrono::duration<double>(now - swept_).count() / kSweep.count());
    if (due > 0) {
      swept_ += std::chrono::duration_cast<Clock::duration>(kSweep * static_cast<double>(due) /
                                                            static_cast<double>(hosts_.size()));
      if (due >= hosts_.size()) swept_ = now;  // a long stall: everyone once, then on again from here
      for (std::size_t k = 0; k < std::min(due, hosts_.size()); ++k) {
        Service(hosts_[cursor_], onEvent);
        cursor_ = (cursor_ + 1) % hosts_.size();
      }
    }
  }

 private:
  template <class OnEvent>
  static void Service(ENetHost* h, OnEvent& onEvent) {
    ENetEvent ev;
    int got = enet_host_service(h, &ev, 0);
    bool any = false;
    while (got > 0) {
      onEvent(ev);
      any = true;
      got = enet_host_check_events(h, &ev);
    }
    if (any) enet_host_flush(h);
  }
  static constexpr std::chrono::duration<double> kSweep{0.1};
  std::vector<ENetHost*> hosts_;
  int epoll_;
  Clock::time_point swept_ = Clock::now();
  std::size_t cursor_ = 0;
};

// A client that connects and leaves again every kEvery, round and round (port 0: none).
class Churn {
 public:
  static constexpr auto kEvery = std::chrono::milliseconds(50);
  explicit Churn(uint16_t port) {
    if (port == 0) return;
    host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    address_.port = port;
    enet_address_set_host_ip(&address_, "127.0.0.1");
  }
  ~Churn() {
    if (host_) enet_host_destroy(host_);
  }
  void Step() {
    if (!host_) return;
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) peer_ = nullptr, connected_ = false;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    const auto now = Clock::now();
    if (now < next_) return;
    next_ = now + kEvery;
    if (!peer_) {
      // The bare relay pairs peers by this index: the last slot has no partner.
      peer_ = enet_host_connect(host_, &address_, wire::kChannelCount, static_cast<uint32_t>(kPeerSlots - 1));
    } else if (connected_) {
      enet_peer_disconnect(peer_, wire::kByeCode);
    }
    enet_host_flush(host_);
  }

 private:
  ENetHost* host_ = nullptr;
  ENetAddress address_{};
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  Clock::time_point next_ = Clock::now();
};

// ---- Cores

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

struct Cores {
  int server = -1;
  std::vector<int> drivers;
};

// Without flags: the server alone on the least busy core this process may use, up to four drivers
// on the next least busy ones. With one core only the drivers share it (the context says so).
Cores PlanCores() {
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
  if (cpus.size() == 1) k.drivers.push_back(cpus[0]);
  for (std::size_t i = 1; i < cpus.size() && i <= 4; ++i) k.drivers.push_back(cpus[i]);
  return k;
}

// "8-14" or "8,10-12"; false on anything else.
bool ParseCpuList(const std::string& text, std::vector<int>& out) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    int lo = 0, hi = 0;
    char tail = 0;
    if (std::sscanf(part.c_str(), "%d-%d%c", &lo, &hi, &tail) == 2) {
    } else if (std::sscanf(part.c_str(), "%d%c", &lo, &tail) == 1) {
      hi = lo;
    } else {
      return false;
    }
    if (lo < 0 || hi < lo || hi >= CPU_SETSIZE) return false;
    for (int c = lo; c <= hi; ++c) out.push_back(c);
    at = comma + 1;
  }
  return !out.empty();
}

Cores g_cores;

std::string CoresText(const std::vector<int>& cpus) {
  std::string s;
  for (int c : cpus) {
    if (!s.empty()) s += ',';
    s += std::to_string(c);
  }
  return s;
}

// With --realtime the measuring threads run first-in-first-out above all ordinary work on their
// cores, as on cores of their own. Safe because none of them spins: each sleeps on its socket.
std::atomic<bool> g_realtime{false};

// Pins the calling thread to `cpu` and, where allowed, raises its share over other work on that core
// (a shared machine's builds would otherwise preempt it for milliseconds, which reads as latency).
void PinThisThread(int cpu) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20);  // refused without the right: then as it is
  if (g_realtime) {
    sched_param sp{};
    sp.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) != 0 && g_realtime.exchange(false))
      std::fprintf(stderr, "bench_rooms: --realtime refused, measuring at ordinary priority\n");
  }
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// ---- The load

// The stream's start, set once every driver has its peers ready; the server thread reads it too.
struct Stream {
  Clock::time_point t0 = Clock::now();  // the epoch of the states' time stamps
  Clock::time_point start;
  std::atomic<bool> started{false};
  // States sent in each millisecond of the stream, by all drivers: how bunched the arrivals are.
  static constexpr int kBins = static_cast<int>(kSeconds * 1000);
  std::vector<std::atomic<uint32_t>> sentPerMs = std::vector<std::atomic<uint32_t>>(kBins);
  Clock::time_point End() const {
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSeconds));
  }
  void CountSend(Clock::time_point now) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    if (ms >= 0 && ms < kBins) sentPerMs[static_cast<size_t>(ms)].fetch_add(1, std::memory_order_relaxed);
  }
};

struct LoadResult {
  std::vector<int32_t> latencies;
  std::vector<int32_t> sendLateness;  // how long after its due time each state left its driver
  uint64_t sent = 0;
  double driverCpuPct = 0;            // the busiest driver's thread over the stream
};

// Machine-wide datagrams the kernel dropped for a full socket buffer (other work counts too).
uint64_t UdpReceiveBufferErrors() {
  uint64_t errors = 0;
  std::FILE* f = std::fopen("/proc/net/snmp", "r");
  if (!f) return 0;
  char head[1024], values[1024];
  while (std::fgets(head, sizeof head, f) && std::fgets(values, sizeof values, f)) {
    if (std::strncmp(head, "Udp:", 4) != 0) continue;
    // The fifth number after "Udp:" is RcvbufErrors.
    unsigned long long v[5] = {};
    if (std::sscanf(values, "Udp: %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) errors = v[4];
    break;
  }
  std::fclose(f);
  return errors;
}

struct StartStream {
  Stream* stream;
  void operator()() noexcept {
    stream->start = Clock::now();
    stream->started.store(true, std::memory_order_release);
  }
};
using Barrier = std::barrier<StartStream>;

// Rooms [firstRoom, firstRoom + rooms) from one driver thread: 2 peers a room. For the room service each
// pair joins one room and owns one networked object; the bare relay pairs peers 2k and 2k+1 by the
// index each passes with its connect.
LoadResult Drive(uint16_t port, int firstRoom, int rooms, bool roomService, Stream& stream,
                 Barrier& ready) {
  const int peers = rooms * 2;
  const int firstPeer = firstRoom * 2;
  Clients clients(peers);
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  std::vector<ENetPeer*> ps;
  std::vector<int> actor(static_cast<size_t>(peers), 0);
  // Queues `m`; `flush` sends it at once.
  auto send = [&](int i, const wire::Message& m, uint8_t ch, bool reliable, bool flush) {
    auto b = wire::Encode(m);
    ENetPeer* p = ps[static_cast<size_t>(i)];
    enet_peer_send(p, ch, enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
    if (flush) enet_host_flush(p->host);
  };
  auto roomName = [&](int i) {
    std::string name = "r";
    return name += std::to_string(firstRoom + i / 2);
  };
  LoadResult r;
  int connected = 0, acked = 0;
  auto handle = [&](ENetEvent& e) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
    if (e.type != ENET_EVENT_TYPE_RECEIVE) return;
    const int32_t now = MicrosSince(stream.t0);  // before the decoding: that is the driver's, not the relay's
    const int i = static_cast<int>(reinterpret_cast<uintptr_t>(e.peer->data));
    std::string err;
    auto m = wire::Decode(e.packet->data, e.packet->dataLength, err);
    enet_packet_destroy(e.packet);
    if (!m) return;
    if (auto* j = std::get_if<wire::Joined>(&*m)) {
      actor[static_cast<size_t>(i)] = j->actor;
      const int view = j->actor * wire::kViewsPerActor + 1;
      send(i, wire::Instantiate{{view, 0, "NetworkData", {}, {1, 0, 0, 0}, 0, {}}}, 0, true, false);
      // Its acknowledgement comes after the object exists on the server (one ordered channel): only
      // then may the peer stream, or its first states would be refused.
      send(i, wire::Call{view, "Ready", wire::CallTarget::Others, {}}, 0, true, false);
    }
    if (std::holds_alternative<wire::CallAck>(*m)) ++acked;
    const engine::RoomArgs* values = nullptr;
    if (auto* s = std::get_if<wire::StateFrom>(&*m)) values = &s->values;
    if (auto* s = std::get_if<wire::State>(&*m)) values = &s->values;  // the bare relay hands it over as sent
    if (values && !values->empty())
      if (auto* t = std::get_if<int>(&(*values)[0])) r.latencies.push_back(now - *t);
  };
  auto pump = [&](microseconds wait) { clients.Pump(wait, handle); };
  // One connect at a time: a burst of thousands overflows the server's socket buffer.
  const auto until = Clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < peers; ++i) {
    ps.push_back(enet_host_connect(clients[static_cast<size_t>(i)], &a, wire::kChannelCount,
                                   static_cast<uint32_t>(firstPeer + i)));
    ps.back()->data = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
    enet_host_flush(clients[static_cast<size_t>(i)]);
    while (connected <= i && Clock::now() < until) pump(microseconds(5000));
  }
  if (roomService) {
    for (int i = 0; i < peers; ++i) {
      send(i, wire::Hello{wire::kProtocolVersion, "p"}, 0, true, i % 2 == 1);
      if (i % 2 == 0) send(i, wire::CreateRoom{roomName(i), 2, false, {}}, 0, true, true);
    }
    // Every room first, then its second player.
    while (acked < rooms && Clock::now() < until) pump(microseconds(5000));
    for (int i = 1; i < peers; i += 2) send(i, wire::JoinRoom{roomName(i)}, 0, true, true);
    while (acked < peers && Clock::now() < until) pump(microseconds(5000));
    if (acked < peers) std::fprintf(stderr, "only %d of %d peers ready\n", acked, peers);
  } else {
    for (int i = 0; i < peers; ++i) actor[static_cast<size_t>(i)] = 1 + i % 2;
  }
  // ENet keeps a peer alive with pings timed from the last reliable exchange, on both ends. Set up
  // in bulk, every peer would have had its last one in the same few milliseconds and so ping with
  // all the others for the whole run; phones that joined at unrelated moments do not. So each peer
  // sends one reliable message at a random moment of the half second before the stream (the bare
  // relay forwards it as it came), and the pings on both ends spread out with it.
  std::mt19937 random(static_cast<uint32_t>(firstPeer) + 1);
  {
    constexpr auto kSettle = std::chrono::milliseconds(500);
    std::uniform_int_distribution<int64_t> at(0, std::chrono::duration_cast<microseconds>(kSettle).count() - 1);
    std::vector<std::pair<Clock::time_point, int>> settle;
    const auto from = Clock::now();
    for (int i = 0; i < peers; ++i) settle.emplace_back(from + microseconds(at(random)), i);
    std::sort(settle.begin(), settle.end());
    for (auto& [when, i] : settle) {
      while (Clock::now() < when) pump(std::chrono::duration_cast<microseconds>(when - Clock::now()));
      const int view = actor[static_cast<size_t>(i)] * wire::kViewsPerActor + 1;
      send(i, wire::Call{view, "Settle", wire::CallTarget::Others, {}}, 0, true, true);
    }
  }
  // Serviced, so that the server does not time them out, while the other drivers finish setting up.
  (void)ready.arrive();
  while (!stream.started.load(std::memory_order_acquire)) pump(microseconds(1000));
  // The stream: every peer at 20 Hz on a phase of its own, drawn at random once and kept, as phones
  // that joined at unrelated moments do. A peer its driver serves late sends one state then and keeps
  // its phase: a phone that stalled sends its latest state, never the ones it missed in a burst.
  const auto end = stream.End();
  constexpr auto kPeriod = std::chrono::milliseconds(50);
  std::vector<Clock::time_point> due(static_cast<size_t>(peers));
  std::uniform_int_distribution<int64_t> phase(0, std::chrono::duration_cast<microseconds>(kPeriod).count() - 1);
  for (int i = 0; i < peers; ++i) due[static_cast<size_t>(i)] = stream.start + microseconds(phase(random));
  // Peers in the order they fall due, round and round.
  std::vector<int> order(static_cast<size_t>(peers));
  for (int i = 0; i < peers; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int x, int y) { return due[static_cast<size_t>(x)] < due[static_cast<size_t>(y)]; });
  r.latencies.clear();
  r.latencies.reserve(static_cast<size_t>(20 * kSeconds * peers) + 64);
  r.sendLateness.reserve(r.latencies.capacity());
  // Players come and go while others race: with 1000 rooms of two-minute battles some 17 connect
  // and 17 leave each second. The first driver keeps one more client coming and going, 10 of each
  // a second, unmeasured.
  Churn churn(firstRoom == 0 ? port : 0);
  const double cpu0 = ThreadCpuSeconds();
  std::size_t next = 0;
  for (;;) {
    if (Clock::now() >= end) break;
    churn.Step();
    for (;;) {
      const int i = order[next];
      auto& d = due[static_cast<size_t>(i)];
      const auto now = Clock::now();
      if (d > now) break;
      const int view = actor[static_cast<size_t>(i)] * wire::kViewsPerActor + 1;
      send(i, wire::State{view, {MicrosSince(stream.t0), engine::Vec3{1, 2, 3}, engine::Quat{1, 0, 0, 0}, 4.0f, 0.5f}},
           wire::kStateChannel, false, true);
      ++r.sent;
      stream.CountSend(now);
      r.sendLateness.push_back(static_cast<int32_t>(std::chrono::duration_cast<microseconds>(now - d).count()));
      do d += kPeriod; while (d <= now);
      next = (next + 1) % order.size();
    }
    pump(std::chrono::duration_cast<microseconds>(std::min(due[static_cast<size_t>(order[next])], end) - Clock::now()));
  }
  r.driverCpuPct = 100.0 * (ThreadCpuSeconds() - cpu0) / kSeconds;
  // What is still on its way is counted when it comes, however late, until the drain ends.
  const auto drained = Clock::now() + kDrain;
  while (r.latencies.size() < r.sent && Clock::now() < drained) pump(microseconds(1000));
  return r;
}

// Runs the drivers on their cores, rooms split evenly between them, and merges what they measured.
LoadResult DriveAll(uint16_t port, int rooms, bool roomService, Stream& stream) {
  const auto& cpus = g_cores.drivers;
  const int threads = static_cast<int>(std::min<std::size_t>(cpus.empty() ? 1 : cpus.size(), static_cast<std::size_t>(rooms)));
  Barrier ready(threads, StartStream{&stream});
  std::vector<LoadResult> parts(static_cast<size_t>(threads));
  std::vector<std::thread> ts;
  for (int k = 0; k < threads; ++k) {
    const int first = rooms * k / threads, last = rooms * (k + 1) / threads;
    ts.emplace_back([&, k, first, last] {
      if (!cpus.empty()) PinThisThread(cpus[static_cast<size_t>(k)]);
      parts[static_cast<size_t>(k)] = Drive(port, first, last - first, roomService, stream, ready);
    });
  }
  for (auto& t : ts) t.join();
  LoadResult all;
  for (auto& p : parts) {
    all.sent += p.sent;
    all.latencies.insert(all.latencies.end(), p.latencies.begin(), p.latencies.end());
    all.sendLateness.insert(all.sendLateness.end(), p.sendLateness.begin(), p.sendLateness.end());
    all.driverCpuPct = std::max(all.driverCpuPct, p.driverCpuPct);
  }
  return all;
}

// What the server thread measured of itself over the stream.
struct ServerLoad {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  uint64_t rcvbufDrops = 0;  // machine-wide, over the stream
  long preempted = 0;  // involuntary context switches: something else took the server's core
};

// The server's thread: pinned to its own core; its CPU and wall time read from the stream's start to
// its end, setup and drain excluded.
template <class Service>
ServerLoad ServeAndMeasure(std::atomic<bool>& stop, const Stream& stream, Service service) {
  PinThisThread(g_cores.server);
  pthread_setname_np(pthread_self(), "relay-server");
  ServerLoad load;
  double cpu0 = -1;
  long switches0 = 0;
  Clock::time_point wall0;
  bool done = false;
  while (!stop.load(std::memory_order_relaxed)) {
    service();
    if (done) continue;
    if (cpu0 < 0) {
      if (!stream.started.load(std::memory_order_acquire)) continue;
      cpu0 = ThreadCpuSeconds();
      switches0 = ThreadInvoluntarySwitches();
      load.rcvbufDrops = UdpReceiveBufferErrors();
      wall0 = Clock::now();
    }
    const auto now = Clock::now();
    if (now >= stream.End()) {
      load.cpuSeconds = ThreadCpuSeconds() - cpu0;
      load.preempted = ThreadInvoluntarySwitches() - switches0;
      load.rcvbufDrops = UdpReceiveBufferErrors() - load.rcvbufDrops;
      load.wallSeconds = std::chrono::duration<double>(now - wall0).count();
      done = true;
    }
  }
  return load;
}

double Percentile(std::vector<int32_t>& v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))]);
}

void Report(benchmark::State& state, LoadResult& r, const ServerLoad& server, const Stream& stream) {
  auto& l = r.latencies;
  auto pct = [&](double p) { return Percentile(l, p); };
  std::vector<int32_t> perMs;
  for (auto& n : stream.sentPerMs) perMs.push_back(static_cast<int32_t>(n.load()));
  state.counters["arrivals_p99_per_ms"] = Percentile(perMs, 0.99);
  state.counters["arrivals_max_per_ms"] = perMs.empty() ? 0.0 : static_cast<double>(perMs.back());
  state.counters["send_late_p99_us"] = Percentile(r.sendLateness, 0.99);
  state.counters["driver_cpu_pct"] = r.driverCpuPct;
  state.counters["udp_rcvbuf_drops"] = static_cast<double>(server.rcvbufDrops);
  const double lost = r.sent > l.size() ? static_cast<double>(r.sent - l.size()) : 0.0;
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
  state.counters["p999_us"] = pct(0.999);
  state.counters["max_us"] = l.empty() ? 0.0 : static_cast<double>(l.back());
  state.counters["sent"] = static_cast<double>(r.sent);
  state.counters["lost_pct"] = r.sent ? 100.0 * lost / static_cast<double>(r.sent) : 0.0;
  state.counters["server_cpu_pct"] = server.wallSeconds > 0 ? 100.0 * server.cpuSeconds / server.wallSeconds : 0.0;
  state.counters["server_cpu_us_per_pkt"] = l.empty() ? 0.0 : 1e6 * server.cpuSeconds / static_cast<double>(l.size());
  state.counters["server_preempted"] = static_cast<double>(server.preempted);
}

void BM_RoomServiceRelay(benchmark::State& state) {
  engine::log::SetConsole(false);
  const int rooms = static_cast<int>(state.range(0));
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
    Stream stream;
    ServerLoad load;
    std::thread t([&] { load = ServeAndMeasure(stop, stream, [&] { server.Service(5); }); });
    LoadResult r = DriveAll(server.Port(), rooms, true, stream);
    stop = true;
    t.join();
    Report(state, r, load, stream);
    state.counters["refused"] = static_cast<double>(server.stats().refused);
    state.counters["rooms"] = static_cast<double>(server.RoomCount());
  }
}

void BM_BareEnetRelay(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BareRelay relay;
    if (relay.port == 0) {
      state.SkipWithError("cannot listen on loopback");
      return;
    }
    std::atomic<bool> stop{false};
    Stream stream;
    ServerLoad load;
    std::thread t([&] { load = ServeAndMeasure(stop, stream, [&] { relay.Service(5); }); });
    LoadResult r = DriveAll(relay.port, rooms, false, stream);
    stop = true;
    t.join();
    Report(state, r, load, stream);
  }
}

// Takes --server_cpu=N and --driver_cpus=LIST out of argv. False, with a message, on a bad value or
// a driver on the server's core.
bool TakeCoreFlags(int& argc, char** argv) {
  int server = -1;
  std::vector<int> drivers;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--server_cpu=", 13) == 0) {
      std::vector<int> one;
      if (!ParseCpuList(a + 13, one) || one.size() != 1) {
        std::fprintf(stderr, "bench_rooms: --server_cpu takes one cpu number\n");
        return false;
      }
      server = one[0];
    } else if (std::strncmp(a, "--driver_cpus=", 14) == 0) {
      if (!ParseCpuList(a + 14, drivers)) {
        std::fprintf(stderr, "bench_rooms: --driver_cpus takes a list such as 8-14 or 8,10-12\n");
        return false;
      }
    } else if (std::strcmp(a, "--realtime") == 0) {
      g_realtime = true;

    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if ((server < 0) != drivers.empty()) {
    std::fprintf(stderr, "bench_rooms: give --server_cpu and --driver_cpus together\n");
    return false;
  }
  if (server < 0) {
    g_cores = PlanCores();
  } else {
    if (std::count(drivers.begin(), drivers.end(), server)) {
      std::fprintf(stderr, "bench_rooms: a driver on the server's cpu would be measured as the server\n");
      return false;
    }
    g_cores.server = server;
    g_cores.drivers = drivers;
  }
  return true;
}

std::string LoadAverage() {
  char text[128] = {};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
  }
  std::string s = text;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace

BENCHMARK(BM_RoomServiceRelay)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareEnetRelay)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (!TakeCoreFlags(argc, argv)) return 2;
  // A socket for each of 2000 clients.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  enet_initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("server_cpu", std::to_string(g_cores.server));
  benchmark::AddCustomContext("driver_cpus", CoresText(g_cores.drivers));
  if (std::count(g_cores.drivers.begin(), g_cores.drivers.end(), g_cores.server))
    benchmark::AddCustomContext("warning", "drivers share the server's core: the latency is not the server's alone");
  benchmark::AddCustomContext("loadavg_at_start", LoadAverage());
  benchmark::AddCustomContext("scheduling", g_realtime ? "SCHED_FIFO (--realtime)" : "ordinary, nice -20 where allowed");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  enet_deinitialize();
  return 0;
}
