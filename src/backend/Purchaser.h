// Sells hard-currency packs through the store: registers the packs, fetches their localized prices,
// starts a purchase and has the backend credit the bought hard currency, once per store receipt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/services/purchases.h"

namespace ironrace {

class Purchaser : public engine::Component, public engine::PurchaseListener {
 public:
  // The store of this device, set by the session before the first purchaser starts.
  static inline engine::PurchaseService* Store = nullptr;
  // Set once the store is ready; kept for the whole run.
  static inline engine::PurchaseService* m_StoreController = nullptr;
  static inline bool m_StoreExtensionProvider = false;
  static inline Purchaser* Instance = nullptr;

  std::vector<std::string> HCProductID = {"ironrace.gems.80", "ironrace.gems.500", "ironrace.gems.1200",
                                          "ironrace.gems.2500", "ironrace.gems.6500"};
  std::vector<int> HCAmount = {80, 500, 1200, 2500, 6500};
  using GetPrices = std::function<void(const std::vector<std::string>& prices)>;
  GetPrices OnGetPrices;
  std::vector<std::string> Prices;
  std::function<void()> purchaseComplete;

  void InitializePurchasing();
  bool IsInitialized() const { return m_StoreController && m_StoreExtensionProvider; }
  void GetAllPrices(GetPrices getPrices);
  void BuyHC(int Index, std::function<void()> onComplete);
  void BuyProductID(const std::string& productId);
  void RestorePurchases();

  void OnInitialized() override;
  void OnInitializeFailed(const std::string& reason) override;
  void ProcessPurchase(const engine::PurchaseReceipt& purchase) override;
  void OnPurchaseFailed(const engine::StoreProduct& product, const std::string& reason) override;

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine WaitForPrices();
  void FillPrices();
};

}  // namespace ironrace
