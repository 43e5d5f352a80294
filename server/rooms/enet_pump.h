// One turn of a relay's ENet loop, shared by the room server and the benchmark's bare relay so the
// two are compared on the same loop.
//
// Every enet_host_service call walks all of the host's peer slots twice (to send before and after
// reading the socket) and every flush walks them once more: with a couple of thousand peers the walks
// cost as much as the packets. So a turn waits on the socket itself, where a wait costs nothing, and
// services the host only when something arrived (or the wait ran out, for ENet's own timers). The
// events of a read are all handled before anything is sent; then, when more is already waiting, the
// next service sends this batch's answers on its way to reading the next batch (two walks a batch),
// and otherwise one flush sends them at once (three walks a quiet wake-up). Under heavy load a read
// is followed by a short gathering pause, so that each walk serves more packets (see kGather).
#pragma once

#include <enet/enet.h>
#include <poll.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace ironrace::rooms {

// True when a datagram waits on the host's socket, after waiting up to `wait` for one.
inline bool SocketReadable(const ENetHost* host, std::chrono::microseconds wait) {
  pollfd p{};
  p.fd = host->socket;
  p.events = POLLIN;
  const auto us = wait.count() < 0 ? 0 : wait.count();
  const timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  return ppoll(&p, 1, &ts, nullptr) > 0 && (p.revents & (POLLIN | POLLERR)) != 0;
}

// Under load, reads closer together than kGather only buy more walks: after a read of at least
// kBusyBatch events the turn sends the answers at once and lets the next batch gather until kGather
// after that read began (a datagram so waits at most that long; at 1000 rooms of two streaming peers
// it cuts the relay's CPU a packet by about a third). Lightly loaded, every datagram is answered as
// soon as it is handled.
inline constexpr int kBusyBatch = 8;
inline constexpr std::chrono::microseconds kGather{400};

// Waits up to `wait` for the socket, then hands every event that arrived to `onEvent` (which owns
// a received packet and destroys it) and sends what it queued. Stops after about `maxEvents` events
// so a flood cannot hold the caller's loop for long. Returns the number of events handled.
template <class OnEvent>
int PumpHost(ENetHost* host, std::chrono::microseconds wait, OnEvent&& onEvent, int maxEvents = 4096) {
  SocketReadable(host, wait);  // whether or not anything came, ENet's timers are due a service
  int handled = 0;
  for (;;) {
    // ENet sends a reliable bandwidth-limit command to every connected peer at its next throttle
    // tick (once a second) after any peer connects or leaves: with thousands connected and players
    // coming and going, a send to every one of them in one walk, each second, which holds the
    // socket unread for tens of milliseconds and overflows it. A host of unlimited bandwidth has
    // nothing to tell: its connect already said "unlimited", and the command would say it again.
    if (host->incomingBandwidth == 0 && host->outgoingBandwidth == 0) host->recalculateBandwidthLimits = 0;
    const auto began = std::chrono::steady_clock::now();
    ENetEvent ev;
    // Sends what the last batch queued, reads what waits (at most 256 datagrams), runs pings,
    // resends and timeouts.
    int got = enet_host_service(host, &ev, 0);
    int batch = 0;
    while (got > 0) {
      onEvent(ev);
      ++batch;
      got = enet_host_check_events(host, &ev);
    }
    handled += batch;
    if (batch == 0) break;  // that service sent all there was
    if (got >= 0 && handled < maxEvents) {
      if (batch >= kBusyBatch) {
        enet_host_flush(host);
        std::this_thread::sleep_until(began + kGather);
        if (SocketReadable(host, std::chrono::microseconds(0))) continue;
        break;
      }
      if (SocketReadable(host, std::chrono::microseconds(0))) continue;
    }
    enet_host_flush(host);
    break;
  }
  return handled;
}

}  // namespace ironrace::rooms
