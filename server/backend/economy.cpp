/*
 * Applies the game's server-side rules to a player's account: currency, trophies, card upgrades,
 * chest countdowns and what chests contain. The constructor turns the content tables into numbers
 * and rows that the later calls use. Run takes a function name with JSON arguments and passes them
 * to one handler, which reads its arguments through Args, changes the given Account in place and
 * returns an Outcome. Battle rewards, purchases and opened chests all hand out items through
 * GrantItem, and the last two share GrantChest. A handler that refuses does so before it changes a
 * balance or an item, but Run has by then already cleared the prepaid hard currency.
 */
#include "economy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <set>

#include "crypto.h"

namespace ironrace::backend {

namespace {

// The position in this list is the chest type used throughout: it indexes the drop weights, names
// the entries under ChestPrices and Chests, and sets the waiting time in UnlockSeconds. Reordering
// the names would change all of these together.
constexpr std::array<const char*, 4> kBoxTypes = {"Silver", "Gold", "Epic", "Legendary"};
// GameFinished appends one of these to the arena and box type to build a catalog id, so a spelling
// that differs from the catalog means no chest is granted.
constexpr std::array<const char*, 3> kChestKinds = {"_Attack_Chest", "_Defense_Chest", "_Versus_Chest"};
// The position is the card rarity, 0 to 3, by which UpgradeItem picks its table from upgrades_.
constexpr std::array<const char*, 4> kUpgradeKeys = {"CommonUpgrades", "RareUpgrades", "EpicUpgrades",
                                                    "LegendaryUpgrades"};
// How long the client's own hard-currency deduction stays good for the chest it opens next.
constexpr int64_t kPrepaidSeconds = 300;

// A malformed argument: thrown by the readers below, answered 400.
struct BadArgument {
  // Text for the player's client; Run puts the function name in front of it and sends it with the
  // 400.
  std::string message;
};

// The argument object of one function: exactly the keys named, each of its type.
class Args {
 public:
  // Only a reference to the JSON is kept, so the reader must not outlive the arguments it was
  // built from.
  Args(const nlohmann::json& j, std::initializer_list<const char*> keys) : j_(j) {
    if (!j.is_object()) throw BadArgument{"the arguments must be an object"};
    // Unknown keys are looked for first, so a misspelled key is reported as unexpected rather than
    // as the missing one.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
        throw BadArgument{"unexpected argument \"" + it.key() + "\""};
    for (const char* k : keys)
      if (!j.contains(k)) throw BadArgument{std::string("missing argument \"") + k + "\""};
  }
  // Both bounds are inclusive. `hi` must not be negative, because it is cast to unsigned below,
  // and must be under the int64_t maximum, because hi + 1 is formed.
  int64_t Int(const char* key, int64_t lo, int64_t hi) const {
    const auto& v = j_.at(key);
    if (!v.is_number_integer()) throw BadArgument{std::string("\"") + key + "\" must be a whole number"};
    // An unsigned value above the int64_t range would turn negative when read as signed. Anything
    // unsigned above `hi` therefore becomes hi + 1, which the range check below is sure to refuse:
    // with hi = 100, an input of 2^63 is treated as 101.
    const auto n = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi) ? hi + 1 : v.get<int64_t>();
    if (n < lo || n > hi)
      throw BadArgument{std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " + std::to_string(hi)};
    return n;
  }
  // Infinite and NaN values are refused here because UpdateCountdown converts the result to an
  // integer, which is undefined for them.
  double Number(const char* key) const {
    const auto& v = j_.at(key);
    if (!v.is_number() || !std::isfinite(v.get<double>())) throw BadArgument{std::string("\"") + key + "\" must be a number"};
    return v.get<double>();
  }
  bool Bool(const char* key) const {
    const auto& v = j_.at(key);
    if (!v.is_boolean()) throw BadArgument{std::string("\"") + key + "\" must be true or false"};
    return v.get<bool>();
  }
  std::string Text(const char* key) const {
    const auto& v = j_.at(key);
    // get_ref looks at the stored string without copying it, so an overlong text is refused before
    // a copy is made.
    if (!v.is_string() || v.get_ref<const std::string&>().size() > 128)
      throw BadArgument{std::string("\"") + key + "\" must be a text of at most 128 bytes"};
    return v.get<std::string>();
  }

 private:
  const nlohmann::json& j_;
};

// Reads one whole number from a catalog item's custom data, which is JSON text. Both 2 and "2" are
// accepted; a missing key, another type or unreadable text gives no value, and each caller picks
// its own fallback.
std::optional<int> FlatInt(const std::string& customData, const char* key) {
  // With exceptions turned off, malformed text parses to a discarded value, which is not an object
  // and so ends at the next line.
  auto j = nlohmann::json::parse(customData, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<int>();
  if (it->is_string()) {
    try {
      return std::stoi(it->get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// Reads a whole number from a player's own copy of an item, whose custom data is a map of texts,
// unlike the JSON text FlatInt reads from the catalog.
std::optional<int64_t> InstanceInt(const engine::ItemInstance& item, const char* key) {
  if (!item.CustomData) return std::nullopt;
  auto it = item.CustomData->find(key);
  if (it == item.CustomData->end()) return std::nullopt;
  try {
    std::size_t used = 0;
    long long v = std::stoll(it->second, &used);
    // stoll stops at the first character that is not a digit, so "12x" would pass as 12 without
    // this check.
    if (used != it->second.size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Draws from a [lo, hi] pair with both ends included: [10, 20] can give 10 or 20. Anything but a
// two-element array gives 0, and a reversed or equal pair gives its first number, since the
// distribution needs lo <= hi.
int RandomIn(std::mt19937_64& rng, const nlohmann::json& range) {
  if (!range.is_array() || range.size() != 2) return 0;
  const int lo = range[0].get<int>(), hi = range[1].get<int>();
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Gives an index from 0 to n - 1. `n` must be at least 1, so callers make sure that the list they
// pick from is not empty.
int Pick(std::mt19937_64& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

// Index drawn by the weights; -1 when every weight is zero.
int Weighted(std::mt19937_64& rng, const std::vector<int>& weights) {
  // Negative weights count as zero, both in this sum and in the walk below; the two must agree or
  // the walk could run past the end.
  int total = 0;
  for (int w : weights) total += std::max(0, w);
  if (total <= 0) return -1;
  int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
  // Walks the weights until the drawn number is used up. With {70, 20, 10, 0} and a draw of 75,
  // the first step leaves 5 and the second goes below zero, so index 1 is returned. A zero weight
  // subtracts nothing and can never be chosen.
  for (std::size_t i = 0; i < weights.size(); ++i) {
    pick -= std::max(0, weights[i]);
    if (pick < 0) return static_cast<int>(i);
  }
  return static_cast<int>(weights.size()) - 1;
}

// Reads a counter that the account keeps as text, such as Experience; a missing or unreadable one
// counts as 0.
int64_t TextInt(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  if (it == m.end()) return 0;
  try {
    return std::stoll(it->second);
  } catch (const std::exception&) {
    return 0;
  }
}

// Title data holds each table as JSON text of an object with the rows under "array". A missing key
// or malformed text gives an empty array, so the callers can loop over the result without a check.
nlohmann::json ParsedArray(const engine::BackendContent& content, const char* key) {
  auto it = content.titleData.find(key);
  if (it == content.titleData.end()) return nlohmann::json::array();
  auto j = nlohmann::json::parse(it->second, nullptr, false);
  return j.is_object() ? j.value("array", nlohmann::json::array()) : nlohmann::json::array();
}

Outcome NotEnough(const char* what) { return Outcome::Refuse(409, "insufficient_funds", std::string("Not enough ") + what); }

}  // namespace

// Type 0 waits 3 hours, type 1 waits 6, type 2 waits 9 and type 3 waits 12. The 3LL makes the
// arithmetic 64-bit.
int64_t UnlockSeconds(int type) { return (3LL * type + 3) * 3600; }
// One gem for each full ten minutes left, rounded down: 10800 seconds are 180 minutes and cost 18,
// while 1199 seconds are 19 minutes and cost 1.
int64_t EarlyOpenPrice(int64_t secondsLeft) { return secondsLeft <= 0 ? 0 : (secondsLeft / 60) / 10; }

Economy::Economy(const engine::BackendContent& content) : content_(content), economy_(content.economy) {
  // The raw rows are kept beside the numbers taken from them below, because GrantChest still reads
  // each row's CardPool. Both lists have the same order, so one arena index fits either.
  arenaRanks_ = ParsedArray(content, "ArenaRanks");
  for (const auto& r : arenaRanks_)
    arenas_.push_back({r.value("RankStartingScore", int64_t{0}), r.value("RankRange", int64_t{0}),
                       r.value("GoldReward", int64_t{0}), r.value("ExperienceReward", int64_t{0})});
  static const nlohmann::json kNone = nlohmann::json::object();
  const auto section = economy_.find("Battle");
  // `b` is a reference, so the fallback has to be an object that stays alive; the static empty one
  // also makes each lookup below take its default when the section is missing.
  const nlohmann::json& b = section != economy_.end() && section->is_object() ? *section : kNone;
  battle_.loseFactor = b.value("LoseRewardFactor", 0.25);
  battle_.aiFactor = b.value("AIGameRewardFactor", 0.5);
  battle_.winPoints = b.value("WinPoints", int64_t{0});
  battle_.losePoints = b.value("LosePoints", int64_t{0});
  const auto weights = b.value("ChestWeights", nlohmann::json::object());
  // Weights are stored in the order of kBoxTypes, so the index Weighted returns in GameFinished is
  // itself the box type. A type left out of the content gets weight 0 and is never drawn.
  for (const char* t : kBoxTypes) battle_.chestWeights.push_back(weights.value(t, 0));
  for (int r = 0; r < 4; ++r) upgrades_[r] = ParsedArray(content, kUpgradeKeys[r]);
  maxNameLength_ = economy_.value("MaxDisplayNameLength", 25);
}

// Scans the whole catalog and returns a pointer into content_, or null for an unknown id. Nothing
// is copied, so the result is valid only as long as the catalog is unchanged.
const engine::CatalogItem* Economy::Find(const std::string& itemId) const {
  for (const auto& c : content_.catalog)
    if (c.ItemId == itemId) return &c;
  return nullptr;
}

int Economy::ChestType(const engine::CatalogItem& chest) const {
  // A missing rarity counts as 0, and the clamp keeps the result a valid index into kBoxTypes.
  return std::clamp(FlatInt(chest.CustomData, "Rarity").value_or(0), 0, 3);
}

// Each arena covers its start but not its end: one starting at 100 with range 100 holds 100 to
// 199. Trophies at or above the end of the last arena stay in it, and a number that fits no arena
// gives index 0, as does an empty list, so callers must check the list size before indexing.
int Economy::ArenaIndexFor(int64_t trophies) const {
  int index = 0;
  for (std::size_t i = 0; i < arenas_.size(); ++i) {
    const int64_t start = arenas_[i].start, end = start + arenas_[i].range;
    if (start <= trophies && trophies < end) index = static_cast<int>(i);
    if (trophies >= end && i + 1 == arenas_.size()) index = static_cast<int>(i);
  }
  return index;
}

// Adds to the player's items and returns the instance, or null when the catalog lacks the id. The
// pointer leads into a.items, so use it before the next grant or removal, which may invalidate it.
engine::ItemInstance* Economy::GrantItem(Account& a, const std::string& itemId, int count, std::mt19937_64&) const {
  const engine::CatalogItem* item = Find(itemId);
  if (!item) return nullptr;
  // Chests are never stacked, because each instance carries its own slot and countdown in its
  // custom data.
  if (item->ItemClass != kChestClass) {
    // A card stacks onto the player's own copy, which a record of the chests alone does not hold.
    if (a.itemsRead != ItemsRead::All) throw std::logic_error("a card granted to a record read without its cards");
    for (auto& i : a.items) {
      if (i.ItemId == item->ItemId) {
        i.RemainingUses = i.RemainingUses.value_or(0) + count;
        return &i;
      }
    }
  }
  engine::ItemInstance inst;
  // Eight random bytes make a 16-character id, by which later calls name this instance.
  inst.ItemInstanceId = RandomHex(8);
  inst.ItemId = item->ItemId;
  inst.ItemClass = item->ItemClass;
  inst.DisplayName = item->DisplayName;
  // A chest gets no use count; for cards and fragments this field is the number the player owns.
  if (item->ItemClass != kChestClass) inst.RemainingUses = count;
  a.items.push_back(std::move(inst));
  return &a.items.back();
}

// Needs a record with itemsRead set to All, since GrantItem throws when a card is granted to a
// record of chests alone.
void Economy::SetUpNewAccount(Account& a, std::mt19937_64& rng) const {
  const auto start = economy_.value("NewAccount", nlohmann::json::object());
  a.currency["SC"] = start.value("SoftCurrency", 0);
  a.currency["HC"] = start.value("HardCurrency", 0);
  a.statistics["Points"] = 0;
  a.statistics["AIMatches"] = 0;
  a.userData["Experience"] = "0";
  a.userData["MatchesWon"] = "0";
  a.userData["Tutorial"] = "0";
  // The loadout exists before the first inventory read, since reading the owned cards consults it.
  nlohmann::json abilities = nlohmann::json::array();
  for (const auto& id : start.value("Cards", nlohmann::json::array())) {
    // An id missing from the catalog is skipped. Cards after the sixth loadout entry are still
    // granted, but do not enter the loadout.
    auto* card = GrantItem(a, id.get<std::string>(), 1, rng);
    if (card && abilities.size() < 6) abilities.push_back(card->ItemInstanceId);
  }
  while (abilities.size() < 6) abilities.push_back("");
  a.userData["Loadout"] = nlohmann::json{{"Abilities", abilities}}.dump();
  // The first chest is given Index 0, so GameFinished sees that slot as taken and puts the next
  // one elsewhere.
  if (start.contains("Chest"))
    if (auto* box = GrantItem(a, start["Chest"].get<std::string>(), 1, rng))
      box->CustomData = std::map<std::string, std::string>{{"Index", "0"}};
}

namespace {
// The cloud functions, with the items each reads: the cards only where a function finds, grants or
// upgrades one; the others are given a record with the chests alone.
const std::map<std::string, ItemsRead, std::less<>> kFunctions = {
    {"gameStarted", ItemsRead::Chests},
    {"gameFinished", ItemsRead::Chests},
    {"addCurrency", ItemsRead::Chests},
    {"deductCurrency", ItemsRead::Chests},
    {"upgradeItem", ItemsRead::All},
    {"activateContainerCountdown", ItemsRead::Chests},
    {"updateContainerCountdown", ItemsRead::Chests},
    {"openContainer", ItemsRead::All},
    {"buyContainer", ItemsRead::All},
    {"updatePointsStatistics", ItemsRead::Chests},
};
}  // namespace

// Must list the same names that Run handles; a name added to only one of the two is either unknown
// here or answered 404 there.
bool Economy::Knows(const std::string& name) const { return kFunctions.count(name) > 0; }

// An unknown name asks for all items, the choice with which GrantItem cannot fail for want of
// cards.
ItemsRead Economy::ItemsFor(const std::string& name) const {
  auto it = kFunctions.find(name);
  return it == kFunctions.end() ? ItemsRead::All : it->second;
}

// Handlers read their arguments before they touch balances or items, so a BadArgument caught below
// leaves those as they were.
Outcome Economy::Run(Account& a, const std::string& name, const nlohmann::json& args, int64_t now,
                     std::mt19937_64& rng) const {
  try {
    // A hard-currency deduction pays only for the chest opened right after it.
    const int64_t prepaid = a.prepaidHC;
    // Cleared before any handler runs, so every call in between ends the prepayment. Only
    // openContainer gets the old amount back, and deductCurrency may then set a new one.
    a.prepaidHC = 0;
    if (name == "gameStarted") {
      Args in(args, {"PlayerSR", "OpponentSR"});
      // The values are checked for type and range only; the results are not used.
      in.Int("PlayerSR", 0, INT32_MAX), in.Int("OpponentSR", 0, INT32_MAX);
      return Outcome::Ok({{"Points", a.statistics["Points"]}});
    }
    if (name == "gameFinished") return GameFinished(a, args, rng);
    if (name == "addCurrency") return AddCurrency(a, args);
    if (name == "deductCurrency") return DeductCurrency(a, args, now);
    if (name == "upgradeItem") return UpgradeItem(a, args);
    if (name == "activateContainerCountdown") return StartCountdown(a, args, now);
    if (name == "updateContainerCountdown") return UpdateCountdown(a, args, now);
    if (name == "openContainer") {
      a.prepaidHC = prepaid;
      return OpenContainer(a, args, now, rng);
    }
    if (name == "buyContainer") return BuyContainer(a, args, rng);
    if (name == "updatePointsStatistics") {
      // Trophies are counted by the server from the battles it booked; the client's count is only read.
      Args in(args, {"Trophies"});
      in.Int("Trophies", 0, INT32_MAX);
      return Outcome::Ok({{"Points", a.statistics["Points"]}});
    }
  } catch (const BadArgument& bad) {
    return Outcome::Refuse(400, "bad_request", name + ": " + bad.message);
  }
  return Outcome::Refuse(404, "unknown_function", "Unknown cloud function " + name);
}

Outcome Economy::GameFinished(Account& a, const nlohmann::json& args, std::mt19937_64& rng) const {
  Args in(args, {"AIGame", "PlayerWon", "PlayerSR", "OpponentSR"});
  const bool aiGame = in.Bool("AIGame");
  const bool won = in.Bool("PlayerWon");
  in.Int("PlayerSR", 0, INT32_MAX), in.Int("OpponentSR", 0, INT32_MAX);
  // The numbers were read from the content at start: this runs inside the transaction, where every
  // lookup holds up the requests queued behind.
  int64_t& points = a.statistics["Points"];
  // The arena is taken from the trophies before this battle changes them, and it decides both the
  // reward and the chest's arena.
  const int arena = ArenaIndexFor(points);
  const Arena none{};
  const Arena& rank = arena < static_cast<int>(arenas_.size()) ? arenas_[arena] : none;
  // The factors multiply. With the default values, a lost game against the AI pays 0.25 * 0.5 =
  // 0.125 of the rank's reward, so 100 gold becomes 12 after the fraction is cut off.
  double factor = won ? 1.0 : battle_.loseFactor;
  if (aiGame) factor *= battle_.aiFactor;
  const int64_t gold = static_cast<int64_t>(rank.gold * factor);
  const int64_t experience = static_cast<int64_t>(rank.experience * factor);
  int64_t delta = 0;
  // A loss takes at most what the player has: with 5 trophies and a loss of 20, delta is -5 and
  // the total stops at 0. Games against the AI leave trophies alone.
  if (!aiGame) delta = won ? battle_.winPoints : -std::min<int64_t>(points, battle_.losePoints);
  points += delta;
  if (aiGame) a.statistics["AIMatches"] += 1;
  a.currency["SC"] += gold;
  a.userData["Experience"] = std::to_string(TextInt(a.userData, "Experience") + experience);
  if (won) a.userData["MatchesWon"] = std::to_string(TextInt(a.userData, "MatchesWon") + 1);

  std::string boxId = "EMPTY";
  if (won && !aiGame) {
    // Finds the lowest slot not in use: with chests at 0, 1 and 3 the new one goes to 2. Only
    // slots 0 to 3 exist, so with all four taken no chest is granted and BoxType stays "EMPTY".
    std::set<int64_t> used;
    for (const auto& i : a.items)
      if (i.ItemClass == kChestClass)
        if (auto idx = InstanceInt(i, "Index")) used.insert(*idx);
    int slot = 0;
    while (used.count(slot)) ++slot;
    const int type = Weighted(rng, battle_.chestWeights);
    if (slot < 4 && type >= 0) {
      char id[64];
      // The arena index is 0-based and the id 1-based: index 0 with a silver box can give
      // "Arena_01_Silver_Attack_Chest".
      std::snprintf(id, sizeof id, "Arena_%02d_%s%s", arena + 1, kBoxTypes[type], kChestKinds[Pick(rng, 3)]);
      if (auto* box = GrantItem(a, id, 1, rng)) {
        box->CustomData = std::map<std::string, std::string>{{"Index", std::to_string(slot)}};
        boxId = id;
      }
    }
  }
  return Outcome::Ok({{"BoxType", boxId}, {"Experience", experience}, {"Gold", gold}, {"Points", delta}});
}

Outcome Economy::AddCurrency(Account& a, const nlohmann::json& args) const {
  Args in(args, {"CurrencyType", "Amount"});
  const std::string code = in.Text("CurrencyType");
  if (code != "SC" && code != "HC") return Outcome::Refuse(400, "bad_request", "Unknown currency " + code);
  const int64_t amount = in.Int("Amount", 0, INT32_MAX);
  // What the game's own flows can grant a player in one day (content/economy.json, "AddCurrencyDailyLimit").
  const int64_t limit = economy_.value("AddCurrencyDailyLimit", nlohmann::json::object()).value(code, int64_t{0});
  // Counts per currency. A request that would pass the limit is refused whole: with a limit of 500
  // and 450 used, 60 is refused and 50 is accepted.
  int64_t& used = a.today["addCurrency:" + code];
  if (used + amount > limit)
    return Outcome::Refuse(429, "limit_reached", "No more " + code + " can be added today (limit " + std::to_string(limit) + ")");
  used += amount;
  a.currency[code] += amount;
  return Outcome::Ok({{"Balance", a.currency[code]}});
}

Outcome Economy::DeductCurrency(Account& a, const nlohmann::json& args, int64_t now) const {
  Args in(args, {"CurrencyType", "Amount"});
  const std::string code = in.Text("CurrencyType");
  if (code != "SC" && code != "HC") return Outcome::Refuse(400, "bad_request", "Unknown currency " + code);
  const int64_t amount = in.Int("Amount", 0, INT32_MAX);
  int64_t& balance = a.currency[code];
  if (balance < amount) return NotEnough(code == "SC" ? "gold" : "gems");
  balance -= amount;
  // Remembers the deduction for OpenContainer, which sets it against the price of opening early.
  // Gold is not remembered, since early opening is paid in gems only.
  if (code == "HC") a.prepaidHC = amount, a.prepaidAt = now;
  return Outcome::Ok({{"Balance", balance}});
}

Outcome Economy::UpgradeItem(Account& a, const nlohmann::json& args) const {
  Args in(args, {"ItemInstanceId"});
  engine::ItemInstance* card = a.FindItem(in.Text("ItemInstanceId"));
  if (!card || card->ItemClass != "Card") return Outcome::Refuse(404, "not_found", "Card not found");
  const engine::CatalogItem* info = Find(card->ItemId);
  const int rarity = info ? FlatInt(info->CustomData, "Rarity").value_or(-1) : -1;
  if (rarity < 0 || rarity > 3) return Outcome::Refuse(409, "not_upgradable", "This card cannot be upgraded");
  const auto& table = upgrades_[rarity];
  // A card that was never upgraded has no Level entry and counts as level 1.
  const int64_t level = InstanceInt(*card, "Level").value_or(1);
  // The table's last row is the top level: no upgrade from there.
  if (level < 1 || level >= static_cast<int64_t>(table.size()))
    return Outcome::Refuse(409, "top_level", "The card is at its top level");
  // Row 0 holds the cost of going from level 1 to 2. With a table of 10 rows, level 9 reads row 8
  // to reach 10, and level 10 was refused above.
  const auto& row = table[level - 1];
  const int64_t gold = row.value("GoldCost", 0), fragments = row.value("FragmentCost", 0),
                duplicates = row.value("DuplicateCost", 0);
  engine::ItemInstance* fragment = nullptr;
  // Fragments are matched by rarity rather than by card, so one kind serves all cards of that
  // rarity.
  for (auto& i : a.items)
    if (i.ItemClass == "Fragment")
      if (const auto* f = Find(i.ItemId); f && FlatInt(f->CustomData, "Rarity") == rarity) fragment = &i;
  const int64_t fragmentsOwned = fragment ? fragment->RemainingUses.value_or(0) : 0;
  const int64_t copies = card->RemainingUses.value_or(0);
  if (a.currency["SC"] < gold) return NotEnough("gold");
  if (fragmentsOwned < fragments) return NotEnough("fragments");
  // One copy must remain as the card itself: a cost of 4 duplicates needs 5 copies owned.
  if (duplicates > 0 && copies - 1 < duplicates) return NotEnough("copies of the card");
  a.currency["SC"] -= gold;
  if (fragment && fragments > 0) fragment->RemainingUses = static_cast<int>(fragmentsOwned - fragments);
  card->RemainingUses = static_cast<int>(copies - std::max<int64_t>(0, duplicates));
  if (!card->CustomData) card->CustomData.emplace();
  (*card->CustomData)["Level"] = std::to_string(level + 1);
  return Outcome::Ok({{"Level", level + 1}});
}

Outcome Economy::StartCountdown(Account& a, const nlohmann::json& args, int64_t now) const {
  Args in(args, {"ContainerInstanceId"});
  engine::ItemInstance* box = a.FindItem(in.Text("ContainerInstanceId"));
  if (!box || box->ItemClass != kChestClass) return Outcome::Refuse(404, "not_found", "Chest not found");
  // Returning the first start makes a repeated call harmless; setting the date again would restart
  // the wait.
  if (auto started = InstanceInt(*box, "UnlockDate")) return Outcome::Ok(*started);  // already running
  if (!box->CustomData) box->CustomData.emplace();
  (*box->CustomData)["UnlockDate"] = std::to_string(now);
  return Outcome::Ok(now);
}

Outcome Economy::UpdateCountdown(Account& a, const nlohmann::json& args, int64_t now) const {
  Args in(args, {"ContainerInstanceId", "TimeStamp"});
  engine::ItemInstance* box = a.FindItem(in.Text("ContainerInstanceId"));
  const double stamp = in.Number("TimeStamp");
  if (!box || box->ItemClass != kChestClass) return Outcome::Refuse(404, "not_found", "Chest not found");
  const auto started = InstanceInt(*box, "UnlockDate");
  // A value here also proves that the chest has custom data, which the write at the end relies on.
  if (!started) return Outcome::Refuse(409, "not_started", "The chest's countdown has not started");
  // A video moves the start one hour earlier: never later, never more than an hour a call, and only as
  // often a day as videos are offered.
  const int64_t moved = static_cast<int64_t>(std::floor(stamp));
  if (moved > *started || moved < *started - 3600 || moved > now)
    return Outcome::Refuse(400, "bad_request", "The countdown can move at most one hour earlier");
  const int64_t perDay = economy_.value("ChestSpeedUpsPerDay", 0);
  int64_t& used = a.today["chestSpeedUp"];
  if (used >= perDay) return Outcome::Refuse(429, "limit_reached", "No more chest speed-ups today");
  ++used;
  (*box->CustomData)["UnlockDate"] = std::to_string(moved);
  return Outcome::Ok({{"UnlockDate", moved}});
}

Outcome Economy::OpenContainer(Account& a, const nlohmann::json& args, int64_t now, std::mt19937_64& rng) const {
  Args in(args, {"ContainerInstanceId", "OpenWIthHC"});
  const std::string id = in.Text("ContainerInstanceId");
  const bool withHC = in.Bool("OpenWIthHC");
  // A deduction made up to 300 seconds ago, inclusive, still counts; an older one is treated as
  // zero.
  const int64_t prepaid = now - a.prepaidAt <= kPrepaidSeconds ? a.prepaidHC : 0;
  a.prepaidHC = 0;
  engine::ItemInstance* box = a.FindItem(id);
  if (!box || box->ItemClass != kChestClass) return Outcome::Refuse(404, "not_found", "Chest not found");
  const engine::CatalogItem* chest = Find(box->ItemId);
  if (!chest) return Outcome::Refuse(404, "not_found", "Chest not in the catalog");
  const int type = ChestType(*chest);
  const auto started = InstanceInt(*box, "UnlockDate");
  // A chest whose countdown never started has its full time left, so it can be opened early at the
  // full price.
  const int64_t left = started ? *started + UnlockSeconds(type) - now : UnlockSeconds(type);
  if (left > 0) {
    if (!withHC) return Outcome::Refuse(409, "not_ready", "The chest is not ready yet");
    // Opening early costs the server's price once: paid by the client's deduction just before this
    // call when there was one (any excess goes back), else taken here.
    const int64_t price = EarlyOpenPrice(left);
    int64_t& hc = a.currency["HC"];
    // With a price of 18, a prepaid 20 returns 2 to the balance, while a prepaid 10 takes 8 more.
    // The player pays 18 in total either way.
    if (prepaid >= price) {
      hc += prepaid - price;
    } else {
      if (hc + prepaid < price) return NotEnough("gems");
      hc -= price - prepaid;
    }
  } else if (prepaid > 0) {
    a.currency["HC"] += prepaid;  // ready meanwhile: the deduction was not needed
  }
  const engine::CatalogItem chestCopy = *chest;
  // `box` points into a.items and must not be used after this. The chest goes before its contents
  // are granted, so the same instance cannot be opened again.
  std::erase_if(a.items, [&](const engine::ItemInstance& i) { return i.ItemInstanceId == id; });
  return Outcome::Ok(GrantChest(a, chestCopy, rng));
}

// Gives no price for an unknown id, for an item that is not a chest, or for a type without an
// entry in ChestPrices; BuyContainer answers all three with 404.
std::optional<std::pair<std::string, int64_t>> Economy::StorePrice(const std::string& itemId) const {
  const engine::CatalogItem* item = Find(itemId);
  if (!item || item->ItemClass != kChestClass) return std::nullopt;
  const auto prices = economy_.value("ChestPrices", nlohmann::json::object());
  const char* type = kBoxTypes[ChestType(*item)];
  if (!prices.contains(type)) return std::nullopt;
  return std::pair<std::string, int64_t>{"HC", prices[type].get<int64_t>()};
}

int64_t Economy::PackHardCurrency(const std::string& productId) const {
  const auto packs = economy_.value("HardCurrencyPacks", nlohmann::json::object());
  auto it = packs.find(productId);
  // An unknown product and an amount that is not a whole number both give 0.
  return it != packs.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

Outcome Economy::BuyContainer(Account& a, const nlohmann::json& args, std::mt19937_64& rng) const {
  Args in(args, {"ContainerId", "Amount"});
  const std::string id = in.Text("ContainerId");
  const int64_t offered = in.Int("Amount", 0, INT32_MAX);
  const auto price = StorePrice(id);
  if (!price) return Outcome::Refuse(404, "not_found", "Chest not found");
  // The server's price, never more than the player agreed to pay.
  if (offered < price->second) return Outcome::Refuse(409, "price_changed", "The price of this chest has changed");
  if (a.currency["HC"] < price->second) return NotEnough("gems");
  // The stored price is charged, not the offer: an offer of 100 for a chest at 80 costs 80.
  a.currency["HC"] -= price->second;
  // Find cannot return null here, because StorePrice has already found the same id.
  return Outcome::Ok(GrantChest(a, *Find(id), rng));
}

// Draws the contents first, gathers them by item id and only then grants them. Card grants need a
// record read with all items, which kFunctions asks for on behalf of both functions that end here.
nlohmann::json Economy::GrantChest(Account& a, const engine::CatalogItem& chest, std::mt19937_64& rng) const {
  const int type = ChestType(chest);
  const int arena = std::max(1, FlatInt(chest.CustomData, "Arena").value_or(1));
  const auto rules =
      economy_.value("Chests", nlohmann::json::object()).value(kBoxTypes[type], nlohmann::json::object());
  std::vector<int> weights = rules.value("RarityWeights", std::vector<int>{1, 0, 0, 0});
  // The code below indexes four rarities, so a shorter list is filled with zeros and a longer one
  // is cut.
  weights.resize(4, 0);

  // Cards opened in this arena and every arena before it.
  std::vector<const engine::CatalogItem*> pool[4];
  std::set<std::string> seen;
  for (int i = 0; i < arena && i < static_cast<int>(arenaRanks_.size()); ++i) {
    for (const auto& id : arenaRanks_[i].value("CardPool", nlohmann::json::array())) {
      const auto* c = Find(id.get<std::string>());
      // `seen` keeps a card listed in several arenas from entering the pool twice, which would
      // double its chance within its rarity.
      if (!c || c->ItemClass != "Card" || !seen.insert(c->ItemId).second) continue;
      pool[std::clamp(FlatInt(c->CustomData, "Rarity").value_or(0), 0, 3)].push_back(c);
    }
  }
  std::map<std::string, int> granted;
  const int cards = rules.value("Cards", 0);
  for (int n = 0; n < cards; ++n) {
    // Rarities without a card in the pool lose their weight, so the draw falls on the others and
    // Pick never gets an empty list. When no rarity is left, Weighted returns -1 and the loop ends
    // without cards.
    std::vector<int> w = weights;
    for (int r = 0; r < 4; ++r)
      if (pool[r].empty()) w[r] = 0;
    const int r = Weighted(rng, w);
    if (r < 0) break;
    granted[pool[r][Pick(rng, static_cast<int>(pool[r].size()))]->ItemId] += 1;
  }
  const int fragments = rules.contains("Fragments") ? RandomIn(rng, rules["Fragments"]) : 0;
  if (fragments > 0) {
    // Fragments exist here for rarities 0 to 2 only. The whole amount goes to one kind, drawn with
    // the first three card weights after kinds missing from the catalog are set to zero.
    std::vector<const engine::CatalogItem*> kinds(3, nullptr);
    for (const auto& c : content_.catalog)
      if (c.ItemClass == "Fragment")
        if (auto r = FlatInt(c.CustomData, "Rarity"); r && *r >= 0 && *r < 3) kinds[*r] = &c;
    std::vector<int> w(weights.begin(), weights.begin() + 3);
    for (int r = 0; r < 3; ++r)
      if (!kinds[r]) w[r] = 0;
    if (int r = Weighted(rng, w); r >= 0) granted[kinds[r]->ItemId] += fragments;
  }
  nlohmann::json items = nlohmann::json::array();
  for (const auto& [id, count] : granted) {
    // Works on a copy, because the instance in the account holds the player's total: a card owned
    // 3 times and drawn twice is stored as 5 but reported as 2.
    engine::ItemInstance copy = *GrantItem(a, id, count, rng);
    copy.RemainingUses = count;  // what this chest gave
    items.push_back(copy);
  }
  const int gold = rules.contains("Gold") ? RandomIn(rng, rules["Gold"]) : 0;
  const int gems = rules.contains("Gems") ? RandomIn(rng, rules["Gems"]) : 0;
  a.currency["SC"] += gold;
  a.currency["HC"] += gems;
  nlohmann::json currency = nlohmann::json::object();
  if (gold > 0) currency["SC"] = gold;
  if (gems > 0) currency["HC"] = gems;
  return {{"GrantedItems", items}, {"VirtualCurrency", currency}};
}

}  // namespace ironrace::backend
