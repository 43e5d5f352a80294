// The store of the phone platform as the game sees it: consumable products by id with localized prices,
// asynchronous purchases that end in a receipt, and the confirmation that a purchase was handled. The
// desktop implementation behaves like a real store: answers arrive on a later frame, and the outcome of a
// purchase is chosen by a stored setting so that failures can be provoked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

struct StoreProduct {
  std::string id;
  std::string localizedPrice;
  bool availableToPurchase = false;
};

// A purchase the store made: the backend credits it once per transaction after checking the receipt.
struct PurchaseReceipt {
  std::string productId;
  std::string transactionId;
  std::string receipt;
};

class PurchaseListener {
 public:
  virtual ~PurchaseListener() = default;
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(const std::string& reason) = 0;
  virtual void ProcessPurchase(const PurchaseReceipt& purchase) = 0;
  virtual void OnPurchaseFailed(const StoreProduct& product, const std::string& reason) = 0;
};

class PurchaseService {
 public:
  virtual ~PurchaseService() = default;
  // Registers the consumable products; the listener hears OnInitialized or OnInitializeFailed later.
  virtual void Initialize(const std::vector<std::string>& productIds, PurchaseListener* listener) = 0;
  // Null before initialization or for an unknown id.
  virtual const StoreProduct* Product(const std::string& id) const = 0;
  virtual void Purchase(const std::string& productId) = 0;
  // The game handled the purchase; the store stops offering it again.
  virtual void ConfirmPendingPurchase(const PurchaseReceipt& purchase) = 0;
};

// The desktop store. `prices`: product id -> localized price text; `receiptKey` signs receipts (the key
// the backend checks them with). The stored setting "DesktopStoreOutcome" picks the outcome of a
// purchase: "complete" (the default), "cancel" or "fail"; "DesktopStoreInit" = "fail" fails the start.
std::unique_ptr<PurchaseService> MakeDesktopStore(Engine& engine, std::map<std::string, std::string> prices,
                                                  std::string receiptKey);

// A receipt as the desktop store signs it: HMAC-SHA-256 of "<product>.<transaction>" under the key.
std::string SignDesktopReceipt(const std::string& key, const std::string& productId, const std::string& transactionId);

}  // namespace engine
