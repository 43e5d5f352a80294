// libFuzzer target for the room service's message decoder: whatever bytes arrive, decoding either
// refuses them or yields a message that encodes and decodes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/room_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto m = engine::wire::Decode(data, size, error);
  if (m) {
    auto again = engine::wire::Decode(engine::wire::Encode(*m), error);
    if (!again || again->index() != m->index()) std::abort();
  }
  return 0;
}
