/*
 * Starts ENet once per process, however often it is asked, and shuts it down at exit.
 */
#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

#include "platform/services/room_wire.h"

namespace engine::wire {

void InitTransportOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    enet_initialize();
    std::atexit(enet_deinitialize);
  });
}

}  // namespace engine::wire
