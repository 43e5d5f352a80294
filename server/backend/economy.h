// The economy's rules, the server's own: starter accounts, battle rewards, currencies and their daily
// limits, card upgrades, chest countdowns on the server's clock, chest opening and buying. Every rule
// works on an Account copy; the caller stores it only when the rule succeeded.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account.h"
#include "platform/services/content_files.h"

namespace ironrace::backend {

// A refusal: HTTP status, a short code and a text a player can read.
struct Refusal {
  int status = 400;
  std::string code;
  std::string message;
};

struct Outcome {
  nlohmann::json value;
  std::optional<Refusal> refusal;
  static Outcome Ok(nlohmann::json v) { return {std::move(v), std::nullopt}; }
  static Outcome Refuse(int status, std::string code, std::string message) {
    return {nullptr, Refusal{status, std::move(code), std::move(message)}};
  }
};

class Economy {
 public:
  explicit Economy(const engine::BackendContent& content);

  // Cards, currencies, loadout, tutorial stage 0 and the first chest of a new account.
  void SetUpNewAccount(Account& a, std::mt19937_64& rng) const;
  // Runs the cloud function `name` with its argument object (keys exactly those of the function).
  Outcome Run(Account& a, const std::string& name, const nlohmann::json& args, int64_t now, std::mt19937_64& rng) const;
  bool Knows(const std::string& name) const;
  // The items the function `name` reads (see ItemsRead).
  ItemsRead ItemsFor(const std::string& name) const;

  // The server's price of a catalog item in the store, if it is sold: {currency, price}.
  std::optional<std::pair<std::string, int64_t>> StorePrice(const std::string& itemId) const;
  // Grants one catalog item (cards and fragments stack; every chest is its own instance).
  engine::ItemInstance* GrantItem(Account& a, const std::string& itemId, int count, std::mt19937_64& rng) const;

  int maxDisplayNameLength() const { return maxNameLength_; }
  // Hard currency of a store product ("HardCurrencyPacks"); 0 for an unknown product.
  int64_t PackHardCurrency(const std::string& productId) const;

 private:
  Outcome GameFinished(Account& a, const nlohmann::json& args, std::mt19937_64& rng) const;
  Outcome AddCurrency(Account& a, const nlohmann::json& args) const;
  Outcome DeductCurrency(Account& a, const nlohmann::json& args, int64_t now) const;
  Outcome UpgradeItem(Account& a, const nlohmann::json& args) const;
  Outcome StartCountdown(Account& a, const nlohmann::json& args, int64_t now) const;
  Outcome UpdateCountdown(Account& a, const nlohmann::json& args, int64_t now) const;
  Outcome OpenContainer(Account& a, const nlohmann::json& args, int64_t now, std::mt19937_64& rng) const;
  Outcome BuyContainer(Account& a, const nlohmann::json& args, std::mt19937_64& rng) const;
  nlohmann::json GrantChest(Account& a, const engine::CatalogItem& chest, std::mt19937_64& rng) const;
  const engine::CatalogItem* Find(const std::string& itemId) const;
  int ArenaIndexFor(int64_t trophies) const;
  int ChestType(const engine::CatalogItem& chest) const;

  const engine::BackendContent& content_;
  nlohmann::json economy_;
  nlohmann::json arenaRanks_ = nlohmann::json::array();
  // The numbers of a battle's booking, read once.
  struct Arena {
    int64_t start = 0, range = 0;
    int64_t gold = 0, experience = 0;
  };
  std::vector<Arena> arenas_;
  struct {
    double loseFactor = 0.25, aiFactor = 0.5;
    int64_t winPoints = 0, losePoints = 0;
    std::vector<int> chestWeights;
  } battle_;
  nlohmann::json upgrades_[4];
  int maxNameLength_ = 25;
};

// The early-open price of a chest: one hard currency per whole ten minutes left.
int64_t EarlyOpenPrice(int64_t secondsLeft);
// Unlock duration of a chest of type 0..3: (3 * type + 3) hours.
int64_t UnlockSeconds(int type);

}  // namespace ironrace::backend
