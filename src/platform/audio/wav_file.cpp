/*
 * Builds the whole WAV image in memory, a 44-byte header followed by interleaved 16-bit samples,
 * and only then opens the file and writes it in one call. Multi-byte numbers are emitted low byte
 * first by hand, so the result does not depend on the host's byte order.
 */
#include "platform/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace engine {

bool WriteWav(const AudioClip& clip, const std::filesystem::path& file, std::string& error) {
  const std::size_t frames =
      clip.silent() ? static_cast<std::size_t>(clip.duration * static_cast<float>(clip.sampleRate)) : clip.frames();
  const auto channels = static_cast<uint16_t>(AudioClip::kChannels);
  const auto dataBytes = static_cast<uint32_t>(frames * channels * 2);
  std::vector<char> out;
  out.reserve(44 + dataBytes);
  auto tag = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
  const auto rate = static_cast<uint32_t>(clip.sampleRate);
  // The RIFF size counts what follows its own field: 44 header bytes less the first 8, plus the
  // data.
  tag("RIFF"); u32(36 + dataBytes); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(channels); u32(rate); u32(rate * channels * 2); u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  tag("data"); u32(dataBytes);
  for (std::size_t i = 0; i < frames * channels; ++i) {
    const float s = clip.silent() ? 0.0f : clip.samples[i];
    const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 sends 1.0 to 32767 and -1.0 to -32767, so both ends fit.
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))));
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  if (f) f.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!f) {
    error = file.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace engine
