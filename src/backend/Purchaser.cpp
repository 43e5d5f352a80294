/*
 * Connects the store, the backend and the player's hard currency. Start hands the pack ids to the
 * store, and OnInitialized publishes the store as the static controller that IsInitialized, the
 * price list and the purchase calls depend on. A purchase comes back through ProcessPurchase,
 * which has the backend redeem the receipt, confirms it to the store and then adds the credited
 * amount to the balance.
 */
#include "backend/Purchaser.h"

#include "backend/BackendManager.h"
#include "platform/core/log.h"
#include "profile/GameManager.h"

namespace ironrace {

namespace log = engine::log;

void Purchaser::Start() {
  Instance = this;
  if (!m_StoreController) InitializePurchasing();
}

// Clears Instance only if it still points here, so a purchaser that has since taken it over in
// Start is kept.
void Purchaser::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Purchaser::InitializePurchasing() {
  if (IsInitialized() || !Store) return;
  Store->Initialize(HCProductID, this);
  StartRoutine(WaitForPrices());
}

// Polls every 0.2 seconds, since OnInitialized only sets the controller and wakes nobody; then
// hands the prices to whoever GetAllPrices left waiting.
engine::Routine Purchaser::WaitForPrices() {
  while (!m_StoreController) co_await engine::WaitSeconds(0.2f);
  FillPrices();
  if (OnGetPrices) OnGetPrices(Prices);
}

// Needs m_StoreController to be set. A product the store doesn't know gets an empty string, so
// Prices[i] still belongs to HCProductID[i].
void Purchaser::FillPrices() {
  Prices.clear();
  for (const auto& id : HCProductID) {
    const engine::StoreProduct* p = m_StoreController->Product(id);
    Prices.push_back(p ? p->localizedPrice : "");
  }
}

void Purchaser::GetAllPrices(GetPrices getPrices) {
  if (IsInitialized()) {
    FillPrices();
    if (getPrices) getPrices(Prices);
  } else {
    // There is one slot, so a later caller replaces an earlier one that is still waiting.
    OnGetPrices = std::move(getPrices);
  }
}

void Purchaser::BuyHC(int Index, std::function<void()> onComplete) {
  // The index is a position in HCProductID: 1 buys "ironrace.gems.500".
  if (Index >= 0 && Index < static_cast<int>(HCProductID.size())) BuyProductID(HCProductID[Index]);
  purchaseComplete = std::move(onComplete);
}

void Purchaser::BuyProductID(const std::string& productId) {
  if (!IsInitialized()) {
    log::Info("BuyProductID FAIL. Not initialized.");
    return;
  }
  const engine::StoreProduct* product = m_StoreController->Product(productId);
  if (!product || !product->availableToPurchase) {
    log::Info("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
    return;
  }
  log::Info("Purchasing product asychronously: '" + productId + "'");
  m_StoreController->Purchase(productId);
}

void Purchaser::RestorePurchases() {
  if (!IsInitialized()) {
    log::Info("RestorePurchases FAIL. Not initialized.");
    return;
  }
  log::Info("RestorePurchases FAIL. Not supported on this platform. Current = Desktop");
}

void Purchaser::OnInitialized() {
  log::Info("OnInitialized: PASS");
  m_StoreController = Store;
  m_StoreExtensionProvider = true;
}

void Purchaser::OnInitializeFailed(const std::string& reason) {
  log::Info("OnInitializeFailed InitializationFailureReason:" + reason);
}

void Purchaser::ProcessPurchase(const engine::PurchaseReceipt& purchase) {
  for (std::size_t i = 0; i < HCProductID.size() && i < HCAmount.size(); ++i) {
    if (HCProductID[i] != purchase.productId) continue;
    log::Info("ProcessPurchase: PASS. Product: '" + purchase.productId + "'");
    BackendManager* bm = BackendManager::instance;
    // Returning without a confirmation leaves the purchase pending at the store.
    if (!bm || !bm->Service()) return;
    // The backend credits the pack once per receipt; the store hears the purchase was handled only then,
    // so a purchase the backend did not take is offered again rather than lost.
    bm->Service()->RedeemPurchase(
        purchase.productId, purchase.transactionId, purchase.receipt,
        [this, alive = Alive(), purchase](int credited) {
          // Comes before the alive check: the controller is static and outlives this component, so
          // a redeemed purchase is confirmed even after a scene change.
          if (m_StoreController) m_StoreController->ConfirmPendingPurchase(purchase);
          if (alive.expired() || credited <= 0) return;
          if (GameManager* gm = GameManager::Instance) {
            gm->SetHardCurrency(gm->HardCurrency() + credited);
            gm->OnCurrencyChanged.Raise();
          }
          if (purchaseComplete) purchaseComplete();
        },
        [](const engine::BackendError& e) { log::Error("ProcessPurchase: FAIL. " + e.message); });
    return;
  }
  if (m_StoreController) m_StoreController->ConfirmPendingPurchase(purchase);  // no pack of ours
}

void Purchaser::OnPurchaseFailed(const engine::StoreProduct& product, const std::string& reason) {
  log::Info("OnPurchaseFailed: FAIL. Product: '" + product.id + "', PurchaseFailureReason: " + reason);
}

}  // namespace ironrace
