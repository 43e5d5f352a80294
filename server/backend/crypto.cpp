/*
 * Random bytes, SHA-256 digests and HMACs from OpenSSL all leave here as lowercase hex through one
 * helper, and a library failure throws, so callers get no partial result.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace ironrace::backend {

namespace {
std::string Hex(const unsigned char* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    // The high four bits come first: 0x3f gives '3', then 'f'.
    out[2 * i] = kDigits[p[i] >> 4];
    out[2 * i + 1] = kDigits[p[i] & 0xf];
  }
  return out;
}
}  // namespace

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("random source failed");
  return Hex(buf.data(), buf.size());
}

std::string Sha256Hex(std::string_view data) {
  // Every request hashes its ticket: the digest is looked up once and each thread keeps its context,
  // where a one-shot digest looks the algorithm up and makes a context every time.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
  // Freed when its thread ends.
  struct Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
  };
  thread_local Context context;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The init restarts the reused context, so nothing of the thread's previous digest carries over.
  if (!sha256 || !context.ctx || EVP_DigestInit_ex2(context.ctx, sha256, nullptr) != 1 ||
      EVP_DigestUpdate(context.ctx, data.data(), data.size()) != 1 || EVP_DigestFinal_ex(context.ctx, md, &len) != 1)
    throw std::runtime_error("sha256 failed");
  // Only the first `len` bytes of `md` are filled: 32 for SHA-256, so 64 characters.
  return Hex(md, len);
}

std::string HmacSha256Hex(std::string_view key, std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), md, &len))
    throw std::runtime_error("hmac failed");
  return Hex(md, len);
}

// Sizes must match first, because CRYPTO_memcmp reads `a.size()` bytes from both; its time does
// not reveal where the contents differ.
bool SameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace ironrace::backend
