/*
 * Plays the backend service inside the process, with accounts kept in memory and rules read from
 * the supplied content. A request does its work at once on the caller's thread, and only its
 * answer is posted, through Deliver. Reads pass through Answer, simple writes through AnswerDone,
 * and cloud functions through RunCloudFunction, which works on a copy of the account and keeps it
 * only on success. Apart from the logins, operations need a signed-in account, which a login
 * selects by setting current_. A provoked failure takes precedence over the other checks and is
 * used up by the request it fails.
 */
#include "platform/services/local_backend.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

namespace {
constexpr const char* kNotSignedIn = "Not signed in";
// The order matters: the index is the chest's rarity number, and the names serve both as keys in
// the economy rules and as parts of chest item ids.
constexpr std::array<const char*, 4> kBoxTypes = {"Silver", "Gold", "Epic", "Legendary"};
constexpr std::array<const char*, 3> kChestKinds = {"_Attack_Chest", "_Defense_Chest", "_Versus_Chest"};

// The flat custom data of chests and fragments ({"Rarity":1,"Arena":3}) as ints.
std::optional<int> FlatInt(const std::string& customData, const char* key) {
  // Bad JSON, a missing key and text that is not a number all end as nullopt, so callers can
  // supply a default with value_or.
  try {
    auto j = nlohmann::json::parse(customData);
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int>();
    // Numbers written as text are accepted too: "3" gives 3.
    if (it->is_string()) return std::stoi(it->get<std::string>());
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Reads a number from an instance's own data, where values are text.
std::optional<int> InstanceInt(const ItemInstance& item, const char* key) {
  if (!item.CustomData) return std::nullopt;
  auto it = item.CustomData->find(key);
  if (it == item.CustomData->end()) return std::nullopt;
  try {
    std::size_t used = 0;
    long long v = std::stoll(it->second, &used);
    // The whole text must be the number: "12" is accepted, while "12x" stops after two characters
    // and is refused.
    if (used != it->second.size()) return std::nullopt;
    return static_cast<int>(v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Letters in a UTF-8 text; nullopt when the text is no valid UTF-8.
std::optional<std::size_t> Utf8Letters(const std::string& text) {
  // Counts sequences, not bytes: "é" takes two bytes and counts as one letter.
  std::size_t letters = 0;
  for (std::size_t i = 0; i < text.size(); ++letters) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0x41 is 1, 0xC3 is 2 (0xC3 >> 5 is 6), 0xE2 is 3
    // and 0xF0 is 4. A continuation byte such as 0x80 cannot start a letter and gives 0.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The second test refuses a letter cut off at the end of the text and keeps the loop below
    // within bounds.
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // Every following byte must have the form 10xxxxxx.
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    i += length;
  }
  return letters;
}

// Draws from an inclusive [low, high] pair. Range excludes its upper end, hence the + 1: [10, 20]
// calls Range(10, 21) and can give 20. Anything but a two-element array gives 0.
int RandomIn(Random& rng, const nlohmann::json& range) {
  if (!range.is_array() || range.size() != 2) return 0;
  const int lo = range[0].get<int>(), hi = range[1].get<int>();
  return rng.Range(lo, hi + 1);
}

// Index drawn by the weights; -1 when every weight is zero.
int Weighted(Random& rng, const std::vector<int>& weights) {
  // Negative weights count as zero, here and in the loop below; the two must agree or the draw
  // would not match the total.
  int total = 0;
  for (int w : weights) total += std::max(0, w);
  if (total <= 0) return -1;
  // With weights 70, 20, 0, 10 the total is 100. A pick of 75 becomes 5 after the first weight and
  // -15 after the second, so index 1 is drawn. A weight of zero never turns the pick negative and
  // so is never drawn.
  int pick = rng.Range(0, total);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    pick -= std::max(0, weights[i]);
    if (pick < 0) return static_cast<int>(i);
  }
  return static_cast<int>(weights.size()) - 1;
}
}  // namespace

LocalBackend::LocalBackend(Engine& engine, BackendContent content, Clock clock)
    : engine_(engine), content_(std::move(content)), clock_(std::move(clock)) {}

LocalBackend::~LocalBackend() = default;

// A supplied clock replaces the system clock, which lets chest countdowns run on a controlled
// time.
std::chrono::sys_seconds LocalBackend::Now() const {
  if (clock_) return clock_();
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Erasing is the test: the first matching request removes the entry and fails, and the next one
// runs normally.
bool LocalBackend::TakeProvoked(const std::string& operation) { return provoked_.erase(operation) > 0; }

void LocalBackend::Deliver(std::function<void()> fn) {
  // Answers never run inside the request, and never after the backend is gone.
  engine_.Post([alive = std::weak_ptr<char>(alive_), fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

// For operations that only read. The provoked failure is tested first, so it is used up even when
// nobody is signed in.
template <class T>
void LocalBackend::Answer(const std::string& operation, std::function<T()> compute, BackendOk<T> ok,
                          BackendFail fail) {
  std::optional<std::string> error;
  if (TakeProvoked(operation))
    error = "Provoked failure of " + operation;
  else if (!Current())
    error = kNotSignedIn;
  if (error) {
    Deliver([fail, e = *error] {
      if (fail) fail(BackendError{e});
    });
    return;
  }
  // compute runs here, while the capture is built, and not when the answer is delivered. The
  // caller therefore gets the state as of the request, even if a write follows before delivery.
  Deliver([ok, v = compute()] {
    if (ok) ok(v);
  });
}

// For operations that change the account. apply works on the live account with nothing to undo it,
// so it must finish its checks before its first change.
void LocalBackend::AnswerDone(const std::string& operation, std::function<std::optional<std::string>()> apply,
                              BackendDone ok, BackendFail fail) {
  std::optional<std::string> error;
  if (TakeProvoked(operation))
    error = "Provoked failure of " + operation;
  else if (!Current())
    error = kNotSignedIn;
  else
    error = apply();
  Deliver([ok, fail, error] {
    if (error) {
      if (fail) fail(BackendError{*error});
    } else if (ok) {
      ok();
    }
  });
}

// Null when current_ names no account. Answer and AnswerDone test this first, so the functions
// they run can dereference the result directly.
LocalBackend::Account* LocalBackend::Current() {
  auto it = accounts_.find(current_);
  return it == accounts_.end() ? nullptr : &it->second;
}

const LocalBackend::Account* LocalBackend::CurrentAccount() const {
  auto it = accounts_.find(current_);
  return it == accounts_.end() ? nullptr : &it->second;
}

// The pointer refers into content_.catalog and is null for an unknown id.
const CatalogItem* LocalBackend::FindCatalog(const std::string& itemId) const {
  for (const auto& c : content_.catalog)
    if (c.ItemId == itemId) return &c;
  return nullptr;
}

// Treat the pointer as stale once an item has been added to or erased from the account.
ItemInstance* LocalBackend::FindInstance(Account& a, const std::string& instanceId) {
  for (auto& i : a.items)
    if (i.ItemInstanceId == instanceId) return &i;
  return nullptr;
}

// --- sign-in ---

LocalBackend::Account& LocalBackend::NewAccount(const std::string& key) {
  char id[32];
  // Numbered by the count of accounts, so the first is LOCAL00000001. This stays unique as long as
  // accounts are never removed.
  std::snprintf(id, sizeof id, "LOCAL%08zu", accounts_.size() + 1);
  Account& a = accounts_[id];
  a.id = id;
  loginKeys_[key] = id;
  // value() returns a temporary, and binding it to a const reference keeps it alive to the end of
  // the function.
  const auto& start = content_.economy.value("NewAccount", nlohmann::json::object());
  a.currency["SC"] = start.value("SoftCurrency", 0);
  a.currency["HC"] = start.value("HardCurrency", 0);
  a.statistics["Points"] = 0;
  a.statistics["AIMatches"] = 0;
  a.userData["Experience"] = "0";
  a.userData["MatchesWon"] = "0";
  a.userData["Tutorial"] = "0";
  // A new player starts with cards in the loadout, since reading the owned cards consults it.
  nlohmann::json abilities = nlohmann::json::array();
  // Card ids that are not in the catalog are skipped. The first six grants fill the loadout and
  // the rest are merely owned: eight cards give six filled slots, four cards give four filled and
  // two blank ones.
  for (const auto& id : start.value("Cards", nlohmann::json::array())) {
    const CatalogItem* c = FindCatalog(id.get<std::string>());
    if (!c) continue;
    ItemInstance& inst = GrantItem(a, *c, 1);
    if (abilities.size() < 6) abilities.push_back(inst.ItemInstanceId);
  }
  while (abilities.size() < 6) abilities.push_back("");
  // User data values are text, so the loadout is stored as serialized JSON.
  a.userData["Loadout"] = nlohmann::json{{"Abilities", abilities}}.dump();
  if (start.contains("Chest")) {
    if (const CatalogItem* chest = FindCatalog(start["Chest"].get<std::string>())) {
      ItemInstance& box = GrantItem(a, *chest, 1);
      // The starting chest takes slot 0, in the same numbering GameFinished uses to look for a
      // free slot.
      box.CustomData = std::map<std::string, std::string>{{"Index", "0"}};
    }
  }
  return a;
}

// Shared by the three sign-in methods. A failed sign-in leaves current_ alone, so a player who was
// signed in before remains so.
void LocalBackend::Login(const std::string& key, bool createAccount, BackendOk<LoginResult> ok, BackendFail fail,
                         const std::string& operation) {
  std::optional<std::string> error;
  LoginResult result;
  if (TakeProvoked(operation)) {
    error = "Provoked failure of " + operation;
  } else if (key.empty()) {
    error = "Missing sign-in id";
  } else if (auto it = loginKeys_.find(key); it != loginKeys_.end()) {
    current_ = it->second;
    result.PlayerId = current_;
  } else if (!createAccount) {
    error = "User not found";
  } else {
    // NewAccount registers the key as well, so the next sign-in with it finds this account.
    current_ = NewAccount(key).id;
    result.PlayerId = current_;
    result.NewlyCreated = true;
  }
  Deliver([ok, fail, error, result] {
    if (error) {
      if (fail) fail(BackendError{*error});
    } else if (ok) {
      ok(result);
    }
  });
}

// The prefix keeps the kinds of sign-in apart: the same text used as a device id and as an iOS
// player id leads to two accounts.
void LocalBackend::LoginWithDeviceId(const std::string& deviceId, bool createAccount, BackendOk<LoginResult> ok,
                                     BackendFail fail) {
  Login("device:" + deviceId, createAccount, std::move(ok), std::move(fail), "LoginWithDeviceId");
}

// The code itself is the identity here: the same code finds the same account again, and another
// code is another player. The title id is ignored.
void LocalBackend::LoginWithGameServicesCode(const std::string&, const std::string& serverAuthCode, bool createAccount,
                                             BackendOk<LoginResult> ok, BackendFail fail) {
  Login("services:" + serverAuthCode, createAccount, std::move(ok), std::move(fail), "LoginWithGameServicesCode");
}

void LocalBackend::LoginWithIosGameServicesId(const std::string&, const std::string& playerId, bool createAccount,
                                              BackendOk<LoginResult> ok, BackendFail fail) {
  Login("ios:" + playerId, createAccount, std::move(ok), std::move(fail), "LoginWithIosGameServicesId");
}

// --- reads ---

void LocalBackend::GetAccountInfo(BackendOk<AccountInfo> ok, BackendFail fail) {
  Answer<AccountInfo>(
      "GetAccountInfo", [this] { return AccountInfo{Current()->id, Current()->displayName}; }, std::move(ok),
      std::move(fail));
}

// The data is the same for every player, yet Answer still demands a sign-in.
void LocalBackend::GetTitleData(BackendOk<std::map<std::string, std::string>> ok, BackendFail fail) {
  Answer<std::map<std::string, std::string>>(
      "GetTitleData", [this] { return content_.titleData; }, std::move(ok), std::move(fail));
}

void LocalBackend::GetCatalogItems(BackendOk<std::vector<CatalogItem>> ok, BackendFail fail) {
  Answer<std::vector<CatalogItem>>(
      "GetCatalogItems", [this] { return content_.catalog; }, std::move(ok), std::move(fail));
}

void LocalBackend::GetUserInventory(BackendOk<UserInventory> ok, BackendFail fail) {
  Answer<UserInventory>(
      "GetUserInventory", [this] { return UserInventory{Current()->items, Current()->currency}; }, std::move(ok),
      std::move(fail));
}

void LocalBackend::GetUserData(BackendOk<std::optional<std::map<std::string, UserDataRecord>>> ok,
                               BackendFail fail) {
  using Data = std::optional<std::map<std::string, UserDataRecord>>;
  Answer<Data>(
      "GetUserData",
      [this] {
        std::map<std::string, UserDataRecord> out;
        for (const auto& [k, v] : Current()->userData) out[k] = UserDataRecord{v};
        // The optional is always filled here, even when the map is empty.
        return Data(std::move(out));
      },
      std::move(ok), std::move(fail));
}

void LocalBackend::GetPlayerStatistics(BackendOk<std::vector<StatisticValue>> ok, BackendFail fail) {
  Answer<std::vector<StatisticValue>>(
      "GetPlayerStatistics",
      [this] {
        std::vector<StatisticValue> out;
        for (const auto& [k, v] : Current()->statistics) out.push_back({k, v});
        return out;
      },
      std::move(ok), std::move(fail));
}

// --- writes ---

void LocalBackend::UpdateUserData(const std::map<std::string, std::string>& data, BackendDone ok, BackendFail fail) {
  AnswerDone(
      "UpdateUserData",
      [this, data]() -> std::optional<std::string> {
        // The limit is in bytes, not letters.
        constexpr std::size_t kMaxValue = 10000;
        // The whole batch is checked before the first value is written, so one bad entry leaves
        // the user data untouched.
        for (const auto& [k, v] : data)
          if (k.empty() || v.size() > kMaxValue) return "Invalid user data entry \"" + k + "\"";
        // Merges into the existing data: keys that are not in the request keep their values.
        for (const auto& [k, v] : data) Current()->userData[k] = v;
        return std::nullopt;
      },
      std::move(ok), std::move(fail));
}

void LocalBackend::UpdateUserTitleDisplayName(const std::string& name, BackendDone ok, BackendFail fail) {
  AnswerDone(
      "UpdateUserTitleDisplayName",
      [this, name]() -> std::optional<std::string> {
        const int maxLen = content_.economy.value("MaxDisplayNameLength", 25);
        // Length is measured in letters: "Zoë" is four bytes but three letters, and so just long
        // enough.
        const auto letters = Utf8Letters(name);
        if (!letters) return "The name is not valid text";
        if (*letters < 3 || static_cast<int>(*letters) > maxLen)
          return "The name must have 3 to " + std::to_string(maxLen) + " characters";
        // Testing single bytes is enough, because the bytes of a multi-byte UTF-8 letter are all
        // 0x80 or above and cannot be mistaken for control characters.
        if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
          return "The name holds characters that are not allowed";
        // The player's own account is left out, so setting the current name again succeeds. The
        // comparison is exact, and names that differ in case are different names.
        for (const auto& [id, a] : accounts_)
          if (id != current_ && a.displayName == name) return "Name not available";
        Current()->displayName = name;
        return std::nullopt;
      },
      std::move(ok), std::move(fail));
}

void LocalBackend::PurchaseItem(const std::string& itemId, int price, const std::string& currency, BackendDone ok,
                                BackendFail fail) {
  AnswerDone(
      "PurchaseItem",
      [this, itemId, price, currency]() -> std::optional<std::string> {
        // The item, the currency and the balance are all checked before the deduction, because
        // AnswerDone cannot take a change back.
        const CatalogItem* item = FindCatalog(itemId);
        if (!item) return "Item not found: " + itemId;
        if (price < 0 || (currency != "SC" && currency != "HC")) return "Invalid price";
        int& balance = Current()->currency[currency];
        if (balance < price) return "Insufficient funds";
        balance -= price;
        GrantItem(*Current(), *item, 1);
        return std::nullopt;
      },
      std::move(ok), std::move(fail));
}

// --- leaderboards ---

std::vector<LeaderboardEntry> LocalBackend::Ranking(const std::string& statistic) const {
  // Accounts that have no value for the statistic are left out rather than ranked as zero.
  std::vector<LeaderboardEntry> rows;
  for (const auto& [id, a] : accounts_) {
    auto it = a.statistics.find(statistic);
    if (it == a.statistics.end()) continue;
    rows.push_back({id, a.displayName.value_or(""), it->second, 0});
  }
  // A stable sort keeps equal scores in the order of accounts_, so repeated requests list them
  // alike.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.StatValue > y.StatValue; });
  // Positions start at 0 and ties do not share one: scores 80, 50, 50 get 0, 1, 2.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Position = static_cast<int>(i);
  return rows;
}

void LocalBackend::GetLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                                  BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  Answer<std::vector<LeaderboardEntry>>(
      "GetLeaderboard",
      [this, statistic, startPosition, maxCount] {
        auto rows = Ranking(statistic);
        std::vector<LeaderboardEntry> out;
        // A start of 10 and a count of 5 give positions 10 to 14, or fewer where the ranking ends.
        // A count of zero gives an empty list.
        for (const auto& r : rows)
          if (r.Position >= startPosition && static_cast<int>(out.size()) < maxCount) out.push_back(r);
        return out;
      },
      std::move(ok), std::move(fail));
}

void LocalBackend::GetLeaderboardAroundPlayer(const std::string& statistic, int maxCount,
                                              BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  Answer<std::vector<LeaderboardEntry>>(
      "GetLeaderboardAroundPlayer",
      [this, statistic, maxCount] {
        auto rows = Ranking(statistic);
        // Stays 0 for a player who is not ranked, who then sees the top of the list.
        int me = 0;
        for (const auto& r : rows)
          if (r.PlayerId == current_) me = r.Position;
        // Puts the player near the middle: position 7 with a count of 5 starts at 5 and covers 5
        // to 9. Near the top the start is held at 0, so position 1 gets 0 to 4.
        const int first = std::max(0, me - maxCount / 2);
        std::vector<LeaderboardEntry> out;
        for (const auto& r : rows)
          if (r.Position >= first && static_cast<int>(out.size()) < maxCount) out.push_back(r);
        return out;
      },
      std::move(ok), std::move(fail));
}

void LocalBackend::GetFriendLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                                        BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  // Friends are not kept here: the list holds the player alone.
  Answer<std::vector<LeaderboardEntry>>(
      "GetFriendLeaderboard",
      [this, statistic, startPosition, maxCount] {
        std::vector<LeaderboardEntry> out;
        auto it = Current()->statistics.find(statistic);
        // The single row has position 0, so a page that starts later is empty.
        if (it != Current()->statistics.end() && startPosition <= 0 && maxCount > 0)
          out.push_back({current_, Current()->displayName.value_or(""), it->second, 0});
        return out;
      },
      std::move(ok), std::move(fail));
}

// --- cloud functions ---

void LocalBackend::ExecuteCloudFunction(const std::string& functionName, const nlohmann::json& argument,
                                        BackendOk<nlohmann::json> ok, BackendFail fail) {
  // The function has run by the time this method returns; only its outcome is posted. A provoked
  // failure is looked up under the cloud function's own name.
  Outcome outcome;
  if (TakeProvoked(functionName))
    outcome.error = "Provoked failure of " + functionName;
  else if (!Current())
    outcome.error = kNotSignedIn;
  else if (!argument.is_object())
    outcome.error = functionName + ": the argument must be an object";
  else
    outcome = RunCloudFunction(functionName, argument);
  Deliver([ok, fail, outcome] {
    if (outcome.error) {
      if (fail) fail(BackendError{*outcome.error});
    } else if (ok) {
      ok(outcome.value);
    }
  });
}

// Gives a cloud function all-or-nothing effect: it changes a copy, which replaces the account only
// when there is no error. The handlers may therefore return an error after a partial change.
// Random numbers drawn on the way are not given back.
LocalBackend::Outcome LocalBackend::RunCloudFunction(const std::string& name, const nlohmann::json& arg) {
  Account work = *Current();
  Outcome outcome = RunCloudFunction(work, name, arg);
  if (!outcome.error) *Current() = std::move(work);
  return outcome;
}

LocalBackend::Outcome LocalBackend::RunCloudFunction(Account& a, const std::string& name, const nlohmann::json& arg) {
  // The handlers read arguments with at() and get(), which throw on a missing key or a wrong type;
  // the catch below turns that into an error answer. Unreadable JSON in the content tables arrives
  // the same way.
  try {
    if (name == "gameStarted") return {nlohmann::json::object(), std::nullopt};
    if (name == "gameFinished") return GameFinished(a, arg);
    if (name == "addCurrency") return ChangeCurrency(a, arg, true);
    if (name == "deductCurrency") return ChangeCurrency(a, arg, false);
    if (name == "upgradeItem") return UpgradeItem(a, arg);
    if (name == "activateContainerCountdown") return StartCountdown(a, arg);
    if (name == "updateContainerCountdown") return UpdateCountdown(a, arg);
    if (name == "openContainer") return OpenContainer(a, arg);
    if (name == "buyContainer") return BuyContainer(a, arg);
    if (name == "updatePointsStatistics") {
      // Sets the count outright instead of adding to it, and a negative value becomes 0.
      a.statistics["Points"] = std::max(0, arg.at("Trophies").get<int>());
      return {nlohmann::json::object(), std::nullopt};
    }
  } catch (const nlohmann::json::exception& ex) {
    return {{}, name + ": malformed argument (" + ex.what() + ")"};
  }
  return {{}, "Unknown cloud function " + name};
}

// Title data values are text, so the ranks are parsed anew on each call. A missing or unreadable
// entry gives an empty array, which callers must allow for.
nlohmann::json LocalBackend::ArenaRanks() const {
  auto it = content_.titleData.find("ArenaRanks");
  if (it == content_.titleData.end()) return nlohmann::json::array();
  try {
    return nlohmann::json::parse(it->second).value("array", nlohmann::json::array());
  } catch (const nlohmann::json::exception&) {
    return nlohmann::json::array();
  }
}

int LocalBackend::ArenaIndexFor(int trophies) const {
  int index = 0;
  const auto ranks = ArenaRanks();
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    // Held in 64 bits so that the sum of start and range cannot overflow an int.
    const long long start = ranks[i].value("RankStartingScore", 0);
    const long long range = ranks[i].value("RankRange", 0);
    // The range excludes its end: a start of 100 with a range of 100 holds 100 to 199. When no
    // range matches, the index stays 0.
    if (start <= trophies && trophies < start + range) index = static_cast<int>(i);
  }
  return index;
}

LocalBackend::Outcome LocalBackend::GameFinished(Account& a, const nlohmann::json& arg) {
  const bool aiGame = arg.at("AIGame").get<bool>();
  const bool won = arg.at("PlayerWon").get<bool>();
  const auto& battle = content_.economy.value("Battle", nlohmann::json::object());
  // Trophies are the server's own count, not what the client reports.
  int& points = a.statistics["Points"];
  const auto ranks = ArenaRanks();
  // Taken before the points change below, so the rewards and the chest belong to the arena the
  // match was played in.
  const int arena = ArenaIndexFor(points);
  // With no ranks the index is 0 and out of range; the empty object then makes both rewards 0.
  const nlohmann::json rank = arena < static_cast<int>(ranks.size()) ? ranks[arena] : nlohmann::json::object();
  // The factors multiply: with the defaults a loss against the AI pays 0.25 * 0.5 = 0.125, so a
  // GoldReward of 100 becomes 12.5 and is cut to 12.
  float factor = won ? 1.0f : battle.value("LoseRewardFactor", 0.25f);
  if (aiGame) factor *= battle.value("AIGameRewardFactor", 0.5f);
  const int gold = static_cast<int>(rank.value("GoldReward", 0) * factor);
  const int experience = static_cast<int>(rank.value("ExperienceReward", 0) * factor);
  int delta = 0;
  // A loss takes no more than the player has: 5 points and a LosePoints of 8 give -5, so the count
  // ends at 0. Matches against the AI leave it unchanged.
  if (!aiGame) delta = won ? battle.value("WinPoints", 0) : -std::min(points, battle.value("LosePoints", 0));
  points += delta;
  if (aiGame) a.statistics["AIMatches"] += 1;
  a.currency["SC"] += gold;
  // Adds to a counter stored as text. A missing or unreadable value counts as 0 and is replaced by
  // the new sum.
  auto addText = [&](const char* key, int add) {
    int v = 0;
    try {
      v = std::stoi(a.userData[key]);
    } catch (const std::exception&) {
    }
    a.userData[key] = std::to_string(v + add);
  };
  addText("Experience", experience);
  if (won) addText("MatchesWon", 1);

  // Reported when no chest is given: after a loss, an AI match, with full slots, with no usable
  // weights or when the drawn chest is not in the catalog.
  std::string boxId = "EMPTY";
  if (won && !aiGame) {
    std::set<int> used;
    for (const auto& i : a.items)
      if (i.ItemClass == "Box")
        if (auto idx = InstanceInt(i, "Index")) used.insert(*idx);
    // Finds the lowest free slot: with 0, 1 and 3 in use it stops at 2.
    int slot = 0;
    while (used.count(slot)) ++slot;
    const auto weights = battle.value("ChestWeights", nlohmann::json::object());
    std::vector<int> w;
    for (const char* t : kBoxTypes) w.push_back(weights.value(t, 0));
    const int type = Weighted(engine_.random(), w);
    // There are four slots, 0 to 3. With all of them in use the search ends at 4 and no chest is
    // given.
    if (slot < 4 && type >= 0) {
      char id[64];
      // Arena numbers in item ids start at 1: index 2 with type 1 and the first kind gives
      // "Arena_03_Gold_Attack_Chest".
      std::snprintf(id, sizeof id, "Arena_%02d_%s%s", arena + 1, kBoxTypes[type],
                    kChestKinds[engine_.random().Range(0, 3)]);
      if (const CatalogItem* chest = FindCatalog(id)) {
        ItemInstance& box = GrantItem(a, *chest, 1);
        box.CustomData = std::map<std::string, std::string>{{"Index", std::to_string(slot)}};
        boxId = id;
      }
    }
  }
  // "Points" is the change made by this match, not the new total.
  return {{{"BoxType", boxId}, {"Experience", experience}, {"Gold", gold}, {"Points", delta}}, std::nullopt};
}

// The amount is always passed as a positive number, and the add flag gives the direction.
LocalBackend::Outcome LocalBackend::ChangeCurrency(Account& a, const nlohmann::json& arg, bool add) {
  const std::string code = arg.at("CurrencyType").get<std::string>();
  const int amount = arg.at("Amount").get<int>();
  if (code != "SC" && code != "HC") return {{}, "Unknown currency " + code};
  if (amount < 0) return {{}, "The amount must not be negative"};
  int& balance = a.currency[code];
  if (add) {
    // Caps a single grant, not the resulting balance. A deduction needs no cap because the balance
    // itself limits it.
    if (amount > content_.economy.value("MaxCurrencyGrant", 100000)) return {{}, "Amount too large"};
    balance += amount;
  } else {
    if (balance < amount) return {{}, "Insufficient funds"};
    balance -= amount;
  }
  return {{{"Balance", balance}}, std::nullopt};
}

LocalBackend::Outcome LocalBackend::UpgradeItem(Account& a, const nlohmann::json& arg) {
  ItemInstance* card = FindInstance(a, arg.at("ItemInstanceId").get<std::string>());
  if (!card || card->ItemClass != "Card") return {{}, "Card not found"};
  const CatalogItem* info = FindCatalog(card->ItemId);
  // A card without a readable rarity is treated as common.
  const int rarity = info ? FlatInt(info->CustomData, "Rarity").value_or(0) : 0;
  static constexpr std::array<const char*, 4> kTables = {"CommonUpgrades", "RareUpgrades", "EpicUpgrades",
                                                        "LegendaryUpgrades"};
  if (rarity < 0 || rarity > 3) return {{}, "Card has no rarity"};
  auto tableText = content_.titleData.find(kTables[rarity]);
  if (tableText == content_.titleData.end()) return {{}, "No upgrade table"};
  const auto table = nlohmann::json::parse(tableText->second).value("array", nlohmann::json::array());
  // A card that was never upgraded has no "Level" entry and counts as level 1.
  const int level = InstanceInt(*card, "Level").value_or(1);
  // The table's last row is the top level: no upgrade from there.
  if (level < 1 || level >= static_cast<int>(table.size())) return {{}, "The card is at its top level"};
  // Row level - 1 holds the cost of going from that level to the next. With 10 rows, level 9 uses
  // row 8 and level 10 was refused above.
  const auto& row = table[level - 1];
  const int gold = row.value("GoldCost", 0), fragments = row.value("FragmentCost", 0),
            duplicates = row.value("DuplicateCost", 0);
  // Fragments are matched by rarity, not by card. Null means the player owns none, which counts as
  // 0 below.
  ItemInstance* fragment = nullptr;
  for (auto& i : a.items)
    if (i.ItemClass == "Fragment")
      if (const CatalogItem* f = FindCatalog(i.ItemId); f && FlatInt(f->CustomData, "Rarity") == rarity) fragment = &i;
  const int fragmentsOwned = fragment ? fragment->RemainingUses.value_or(0) : 0;
  const int copies = card->RemainingUses.value_or(0);
  if (a.currency["SC"] < gold) return {{}, "Not enough gold"};
  if (fragmentsOwned < fragments) return {{}, "Not enough fragments"};
  // One copy is the card itself and cannot be spent: 3 copies cover a cost of 2 and leave 1, but
  // not a cost of 3.
  if (duplicates > 0 && copies - 1 < duplicates) return {{}, "Not enough copies"};
  a.currency["SC"] -= gold;
  if (fragment && fragments > 0) fragment->RemainingUses = fragmentsOwned - fragments;
  card->RemainingUses = copies - std::max(0, duplicates);
  if (!card->CustomData) card->CustomData.emplace();
  (*card->CustomData)["Level"] = std::to_string(level + 1);
  return {{{"Level", level + 1}}, std::nullopt};
}

LocalBackend::Outcome LocalBackend::StartCountdown(Account& a, const nlohmann::json& arg) {
  ItemInstance* box = FindInstance(a, arg.at("ContainerInstanceId").get<std::string>());
  if (!box || box->ItemClass != "Box") return {{}, "Chest not found"};
  if (!box->CustomData) box->CustomData.emplace();
  // Starting again returns the first start time, so a repeated call does not reset the countdown.
  if (auto started = InstanceInt(*box, "UnlockDate")) return {*started, std::nullopt};  // already running
  const auto now = static_cast<int>(Now().time_since_epoch().count());
  (*box->CustomData)["UnlockDate"] = std::to_string(now);
  // The result is the start in seconds since the epoch, the same number that is stored as text in
  // "UnlockDate".
  return {now, std::nullopt};
}

LocalBackend::Outcome LocalBackend::UpdateCountdown(Account& a, const nlohmann::json& arg) {
  ItemInstance* box = FindInstance(a, arg.at("ContainerInstanceId").get<std::string>());
  if (!box || box->ItemClass != "Box") return {{}, "Chest not found"};
  // A countdown has to be running before it can be shortened; OpenContainer later measures the
  // waiting time from this value.
  const auto started = InstanceInt(*box, "UnlockDate");
  if (!started) return {{}, "The chest's countdown has not started"};
  const double stamp = arg.at("TimeStamp").get<double>();
  // A speed-up only ever moves the start earlier.
  if (stamp < 0 || stamp > *started) return {{}, "Invalid time stamp"};
  (*box->CustomData)["UnlockDate"] = std::to_string(static_cast<long long>(stamp));
  return {nlohmann::json::object(), std::nullopt};
}

LocalBackend::Outcome LocalBackend::OpenContainer(Account& a, const nlohmann::json& arg) {
  const std::string id = arg.at("ContainerInstanceId").get<std::string>();
  // The key must be spelled exactly like this, with its capital I; under another spelling at()
  // throws and the call fails as malformed.
  const bool withHC = arg.at("OpenWIthHC").get<bool>();
  ItemInstance* box = FindInstance(a, id);
  if (!box || box->ItemClass != "Box") return {{}, "Chest not found"};
  const CatalogItem* chest = FindCatalog(box->ItemId);
  if (!chest) return {{}, "Chest not in the catalog"};
  // Clamped so that the type is a valid index and waiting time even if the catalog's rarity is
  // missing or out of range.
  const int type = std::clamp(FlatInt(chest->CustomData, "Rarity").value_or(0), 0, 3);
  const auto started = InstanceInt(*box, "UnlockDate");
  // The wait is 3, 6, 9 or 12 hours for types 0 to 3: type 2 gives (3 * 2 + 3) * 3600 = 32400
  // seconds. A chest whose countdown was never started is not ready.
  const bool ready = started && Now().time_since_epoch().count() >= *started + (3LL * type + 3) * 3600;
  // Opening early is paid by the client's own hard-currency deduction just before this call.
  if (!ready && !withHC) return {{}, "The chest is not ready"};
  const CatalogItem chestCopy = *chest;
  // Removes the chest before the contents are granted, which frees its slot. box must not be used
  // from here on.
  std::erase_if(a.items, [&](const ItemInstance& i) { return i.ItemInstanceId == id; });
  return {GrantChest(a, chestCopy), std::nullopt};
}

LocalBackend::Outcome LocalBackend::BuyContainer(Account& a, const nlohmann::json& arg) {
  const CatalogItem* chest = FindCatalog(arg.at("ContainerId").get<std::string>());
  if (!chest || chest->ItemClass != "Box") return {{}, "Chest not found"};
  const int type = std::clamp(FlatInt(chest->CustomData, "Rarity").value_or(0), 0, 3);
  // The server's price, not the one the client names.
  const int price = content_.economy.value("ChestPrices", nlohmann::json::object()).value(kBoxTypes[type], 0);
  if (a.currency["HC"] < price) return {{}, "Insufficient funds"};
  a.currency["HC"] -= price;
  // A bought chest is opened on the spot, so it takes no slot and has no countdown.
  return {GrantChest(a, *chest), std::nullopt};
}

// Returns the instance inside the account so that the caller can add to it. Use the reference
// before the next grant, which may move the items.
ItemInstance& LocalBackend::GrantItem(Account& a, const CatalogItem& item, int count) {
  // Cards and fragments stack on one instance; every chest is an instance of its own.
  if (item.ItemClass != "Box") {
    for (auto& i : a.items) {
      if (i.ItemId == item.ItemId) {
        // A stack without a count is treated as 0 before adding.
        i.RemainingUses = i.RemainingUses.value_or(0) + count;
        return i;
      }
    }
  }
  ItemInstance inst;
  char id[32];
  // The account id followed by a running number, such as LOCAL00000001-000007. The counter is part
  // of the account, so a failed cloud function restores it along with the items.
  std::snprintf(id, sizeof id, "%s-%06d", a.id.c_str(), a.nextInstance++);
  inst.ItemInstanceId = id;
  inst.ItemId = item.ItemId;
  inst.ItemClass = item.ItemClass;
  inst.DisplayName = item.DisplayName;
  // Chests carry no count, since each is a separate instance.
  if (item.ItemClass != "Box") inst.RemainingUses = count;
  a.items.push_back(std::move(inst));
  return a.items.back();
}

// Draws the contents of a chest, adds them to the account and describes them in the answer. The
// caller must already have removed or paid for the chest.
nlohmann::json LocalBackend::GrantChest(Account& a, const CatalogItem& chest) {
  Random& rng = engine_.random();
  const int type = std::clamp(FlatInt(chest.CustomData, "Rarity").value_or(0), 0, 3);
  // Arena numbers in the catalog start at 1, and a missing or lower one is read as 1.
  const int arena = std::max(1, FlatInt(chest.CustomData, "Arena").value_or(1));
  const auto rules = content_.economy.value("Chests", nlohmann::json::object()).value(kBoxTypes[type], nlohmann::json::object());
  std::vector<int> weights = rules.value("RarityWeights", std::vector<int>{1, 0, 0, 0});
  // Pads or cuts the configured list to four entries, which the indexing by rarity below relies
  // on.
  weights.resize(4, 0);

  // Cards opened in this arena and every arena before it.
  std::vector<const CatalogItem*> pool[4];
  const auto ranks = ArenaRanks();
  // A card listed by several arenas enters the pool once; otherwise it would be drawn more often
  // than its neighbours.
  std::set<std::string> seen;
  // A chest of arena 3 reads ranks 0 to 2, or fewer when the table is shorter.
  for (int i = 0; i < arena && i < static_cast<int>(ranks.size()); ++i) {
    for (const auto& id : ranks[i].value("CardPool", nlohmann::json::array())) {
      const CatalogItem* c = FindCatalog(id.get<std::string>());
      if (!c || c->ItemClass != "Card" || !seen.insert(c->ItemId).second) continue;
      const int r = std::clamp(FlatInt(c->CustomData, "Rarity").value_or(0), 0, 3);
      pool[r].push_back(c);
    }
  }
  std::map<std::string, int> granted;  // item id -> count
  const int cards = rules.value("Cards", 0);
  for (int n = 0; n < cards; ++n) {
    // Rarities without cards lose their weight, so the draw falls among the others in proportion:
    // weights 70, 20, 10, 0 with an empty second pool act as 70 to 10.
    std::vector<int> w = weights;
    for (int r = 0; r < 4; ++r)
      if (pool[r].empty()) w[r] = 0;
    const int r = Weighted(rng, w);
    // No rarity with cards has any weight left, and further rounds would end the same way.
    if (r < 0) break;
    // Each card is drawn independently, so the same one can come up again and its count grows.
    granted[pool[r][rng.Range(0, static_cast<int>(pool[r].size()))]->ItemId] += 1;
  }
  // Fragments of one rarity that has a fragment item.
  const int fragments = rules.contains("Fragments") ? RandomIn(rng, rules["Fragments"]) : 0;
  if (fragments > 0) {
    // Covers rarities 0 to 2 only; a fragment item of rarity 3 is ignored. If several items share
    // a rarity, the last one in the catalog is used.
    std::vector<const CatalogItem*> kinds(3, nullptr);
    for (const auto& c : content_.catalog)
      if (c.ItemClass == "Fragment")
        if (auto r = FlatInt(c.CustomData, "Rarity"); r && *r >= 0 && *r < 3) kinds[*r] = &c;
    std::vector<int> w(weights.begin(), weights.begin() + 3);
    for (int r = 0; r < 3; ++r)
      if (!kinds[r]) w[r] = 0;
    // The whole amount goes to one kind. With no usable weight the draw gives -1 and the fragments
    // are left out.
    if (int r = Weighted(rng, w); r >= 0) granted[kinds[r]->ItemId] += fragments;
  }

  nlohmann::json items = nlohmann::json::array();
  for (const auto& [id, count] : granted) {
    // FindCatalog cannot return null here, as the ids were taken from catalog items. The instance
    // is copied on purpose: the next line changes its count for the answer, and through a
    // reference that would overwrite the player's whole stack.
    ItemInstance copy = GrantItem(a, *FindCatalog(id), count);
    copy.RemainingUses = count;  // what this chest gave
    items.push_back(copy);
  }
  const int gold = rules.contains("Gold") ? RandomIn(rng, rules["Gold"]) : 0;
  const int gems = rules.contains("Gems") ? RandomIn(rng, rules["Gems"]) : 0;
  a.currency["SC"] += gold;
  a.currency["HC"] += gems;
  // Lists only the currencies the chest really gave, so an amount of 0 has no entry.
  nlohmann::json currency = nlohmann::json::object();
  if (gold > 0) currency["SC"] = gold;
  if (gems > 0) currency["HC"] = gems;
  return {{"GrantedItems", items}, {"VirtualCurrency", currency}};
}

}  // namespace engine
