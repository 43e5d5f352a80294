/*
 * Simulates in-app purchases and rewarded video on the desktop, with the outcome of each request
 * picked by a settings string. Both services keep the listener given to Initialize and report
 * through it. Results go through Engine::Post, so the caller has returned before they arrive,
 * while a video's OnStart is called directly from Show. A completed purchase carries a receipt
 * signed with HMAC-SHA256. Posted work holds a weak reference to the service's alive_ token and
 * does nothing once the service is destroyed.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/purchases.h"
#include "platform/services/video_ads.h"

namespace engine {

namespace {

class DesktopStore : public PurchaseService {
 public:
  DesktopStore(Engine& e, std::map<std::string, std::string> prices, std::string key)
      : engine_(e), prices_(std::move(prices)), key_(std::move(key)) {}

  void Initialize(const std::vector<std::string>& productIds, PurchaseListener* listener) override {
    listener_ = listener;
    Later([this, productIds] {
      if (Settings::Shared().GetString("DesktopStoreInit") == "fail") {
        if (listener_) listener_->OnInitializeFailed("NoProductsAvailable");
        return;
      }
      // An id without a configured price is still listed, with an empty price and a false flag;
      // for a priced id the flag is true.
      for (const auto& id : productIds) {
        auto it = prices_.find(id);
        products_[id] = StoreProduct{id, it == prices_.end() ? "" : it->second, it != prices_.end()};
      }
      if (listener_) listener_->OnInitialized();
    });
  }
  const StoreProduct* Product(const std::string& id) const override {
    // Product finds nothing until the work posted by Initialize has filled products_.
    auto it = products_.find(id);
    return it == products_.end() ? nullptr : &it->second;
  }
  void Purchase(const std::string& productId) override {
    Later([this, productId] {
      // The product is looked up when the posted work runs, not when Purchase is called.
      const StoreProduct* p = Product(productId);
      if (!listener_ || !p) return;
      const std::string outcome = Settings::Shared().GetString("DesktopStoreOutcome", "complete");
      if (outcome == "cancel") return listener_->OnPurchaseFailed(*p, "UserCancelled");
      if (outcome == "fail") return listener_->OnPurchaseFailed(*p, "PaymentDeclined");
      std::random_device rd;
      const std::string transaction = "desktop-" + std::to_string(rd()) + std::to_string(rd());
      listener_->ProcessPurchase({productId, transaction, SignDesktopReceipt(key_, productId, transaction)});
    });
  }
  void ConfirmPendingPurchase(const PurchaseReceipt&) override {}

 private:
  void Later(std::function<void()> fn) {
    // The lambda holds a weak_ptr, because a shared one would itself keep the token alive and the
    // check would always pass.
    engine_.Post([alive = std::weak_ptr<char>(alive_), fn = std::move(fn)] {
      if (!alive.expired()) fn();
    });
  }
  Engine& engine_;
  std::map<std::string, std::string> prices_;
  std::string key_;
  std::map<std::string, StoreProduct> products_;
  PurchaseListener* listener_ = nullptr;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

class DesktopVideoAds : public VideoAdService {
 public:
  explicit DesktopVideoAds(Engine& e) : engine_(e) {}
  void Initialize(const std::string&, VideoAdListener* listener) override { listener_ = listener; }
  bool IsReady(const std::string&) const override {
    return listener_ && Settings::Shared().GetString("DesktopVideoOutcome", "finished") != "unready";
  }
  void Show(const std::string& placement) override {
    if (!IsReady(placement)) return;
    listener_->OnStart(placement);
    engine_.Post([this, alive = std::weak_ptr<char>(alive_), placement] {
      if (alive.expired() || !listener_) return;
      // The setting is read again at the end of the video, and a value other than "skipped" or
      // "failed" counts as finished.
      const std::string outcome = Settings::Shared().GetString("DesktopVideoOutcome", "finished");
      listener_->OnFinish(placement, outcome == "skipped"  ? ShowResult::Skipped
                                     : outcome == "failed" ? ShowResult::Failed
                                                           : ShowResult::Finished);
    });
  }

 private:
  Engine& engine_;
  VideoAdListener* listener_ = nullptr;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace

// The signed text is the product id, a dot and the transaction id, so a verifier must join them
// the same way.
std::string SignDesktopReceipt(const std::string& key, const std::string& productId, const std::string& transactionId) {
  const std::string data = productId + "." + transactionId;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), md, &len);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // High half of the byte first: 0x3f becomes "3f", and the 32 bytes of SHA-256 give 64
  // characters.
  for (unsigned i = 0; i < len; ++i) out += kHex[md[i] >> 4], out += kHex[md[i] & 0xf];
  return out;
}

std::unique_ptr<PurchaseService> MakeDesktopStore(Engine& engine, std::map<std::string, std::string> prices,
                                                  std::string receiptKey) {
  return std::make_unique<DesktopStore>(engine, std::move(prices), std::move(receiptKey));
}

std::unique_ptr<VideoAdService> MakeDesktopVideoAds(Engine& engine) { return std::make_unique<DesktopVideoAds>(engine); }

}  // namespace engine
