/*
 * Turns each backend operation into an HTTP request and its JSON answer into a typed result. The
 * public methods build a path and body and pass them to Send, directly or through Read, SignIn or
 * Leaderboard; Send queues a job that Run takes up on the worker thread. Run performs the request,
 * keeps the session ticket and posts the reply to the engine, where the job's onMain decides
 * between ok and fail. The queue and stop_ are shared between threads and guarded by mu_.
 * Converters report a malformed answer by throwing a JSON exception, which onMain turns into fail.
 */
#include "platform/services/http_backend.h"

#include <httplib.h>

#include <random>

#include "platform/core/engine.h"

namespace engine {

namespace {
using nlohmann::json;

// A fresh id for each cloud call, so the service applies a retried request once.
std::string NewRequestId() {
  // One generator per thread, seeded on first use, so concurrent callers need no lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // Two 64-bit numbers of 16 hex digits each, plus the terminating zero.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng()));
  return buf;
}

// Percent-encodes a text byte by byte for use as one path segment: "a b/c" becomes "a%20b%2Fc", so
// a slash in a name cannot split the path. The bytes are read as unsigned because isalnum is
// undefined for negative values and %02X would print a sign-extended one too long.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

// A missing field or a wrong type throws out of here, so one bad row fails the whole answer
// instead of giving a shortened list.
std::vector<LeaderboardEntry> Rows(const json& j) {
  std::vector<LeaderboardEntry> out;
  for (const auto& r : j.at("rows"))
    out.push_back({r.at("playerId").get<std::string>(), r.at("displayName").get<std::string>(), r.at("value").get<int>(),
                   r.at("position").get<int>()});
  return out;
}
}  // namespace

// The worker starts inside the initializer list and uses the mutex, queue and token at once. The
// header declares worker_ last so that these members exist before the thread does; keep it last.
HttpBackend::HttpBackend(Engine& engine, std::string baseUrl)
    : engine_(engine), baseUrl_(std::move(baseUrl)), worker_([this] { Run(); }) {}

// Jobs still queued are dropped without ok or fail. The join waits for a request already under
// way, so destruction can take as long as that request's timeouts allow. Its reply may still be
// posted, but alive_ has expired when the engine runs it after destruction.
HttpBackend::~HttpBackend() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock so that the worker cannot test the condition, miss the change and then
    // sleep through the notification.
    stop_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  worker_.join();
}

void HttpBackend::Run() {
  // The client belongs to the worker thread, and with keep-alive one connection can serve
  // successive requests.
  httplib::Client http(baseUrl_);
  // Small requests and answers: without TCP_NODELAY each would wait on a delayed ACK.
  http.set_tcp_nodelay(true);
  http.set_keep_alive(true);
  // The arguments are seconds and microseconds: 5 seconds to connect, then 15 each for reading and
  // writing.
  http.set_connection_timeout(5, 0);
  http.set_read_timeout(15, 0);
  http.set_write_timeout(15, 0);
  std::string ticket;  // only this thread sees it
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mu_);
      // The predicate covers spurious wake-ups as well as jobs queued before the worker got here.
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      // The job is moved out so that the lock is released before the network call; otherwise Send
      // would block its caller for the length of a request.
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    httplib::Headers headers;
    // Until a sign-in succeeds, requests go out without this header. A later sign-in request still
    // carries the earlier ticket.
    if (!ticket.empty()) headers.emplace("Authorization", "Bearer " + ticket);
    httplib::Result r = job.method == "GET"   ? http.Get(job.path.c_str(), headers)
                        : job.method == "PUT" ? http.Put(job.path.c_str(), headers, job.body, "application/json")
                                              : http.Post(job.path.c_str(), headers, job.body, "application/json");
    Reply reply;
    if (!r) {
      // The status stays 0, which is how onMain recognises a transport failure.
      reply.transportError = "Cannot reach the backend service (" + httplib::to_string(r.error()) + ")";
    } else {
      reply.status = r->status;
      // With exceptions switched off, bad JSON gives a discarded value. A throw here would leave
      // the thread function and end the process.
      reply.body = json::parse(r->body, nullptr, false);
      // A refused sign-in leaves the earlier ticket in use, since it is replaced only by a 200
      // answer that carries a new one.
      if (job.signIn && r->status == 200 && reply.body.is_object() && reply.body.contains("ticket") &&
          reply.body["ticket"].is_string()) {
        ticket = reply.body["ticket"].get<std::string>();
        reply.body.erase("ticket");  // the main thread never holds it
      }
    }
    engine_.Post([alive = std::weak_ptr<char>(alive_), fn = std::move(job.onMain), reply = std::move(reply)] {
      if (!alive.expired()) fn(reply);
    });
  }
}

// The body is serialized before Send returns, so callers may pass the address of a local; null
// means an empty body. Everything in onMain runs later, when the engine handles the posted reply.
void HttpBackend::Send(std::string method, std::string path, const json* body, bool signIn,
                       std::function<void(const json&, bool& delivering)> ok, BackendFail fail) {
  Job job;
  job.method = std::move(method);
  job.path = std::move(path);
  job.body = body ? body->dump() : "";
  job.signIn = signIn;
  job.onMain = [ok = std::move(ok), fail = std::move(fail)](const Reply& r) {
    std::string error;
    // The tests go from transport to status to body. A 404 with {"message":"No such item"} fails
    // with that message, while a 404 with an HTML page fails with "The backend service answered
    // 404".
    if (r.status == 0) {
      error = r.transportError;
    } else if (r.status < 200 || r.status >= 300) {
      error = r.body.is_object() && r.body.contains("message") && r.body["message"].is_string()
                  ? r.body["message"].get<std::string>()
                  : "The backend service answered " + std::to_string(r.status);
    } else if (r.body.is_discarded()) {
      // An empty body on a 2xx status ends here too, because empty text is not JSON.
      error = "The backend service's answer is not JSON";
    } else {
      bool delivering = false;
      try {
        if (ok) ok(r.body, delivering);
        // Leaves before the fail call below, which keeps the answer to a single callback.
        return;
      } catch (const json::exception& e) {
        if (delivering) throw;  // the game's own handler failed: not the answer's fault
        // A success whose body the game cannot read is still exactly one answer: the error.
        error = std::string("Unreadable answer of the backend service: ") + e.what();
      }
    }
    // Called outside the try block, so an exception thrown by the fail handler is not caught and
    // answered a second time.
    if (fail) fail(BackendError{error});
  };
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(job));
  }
  // One notification is enough because a single worker waits, and by now the lock is free for it
  // to take.
  cv_.notify_one();
}

// The shared route for GET requests: convert builds the typed value, and ok sees it only when the
// conversion has succeeded.
template <class T>
void HttpBackend::Read(const std::string& path, std::function<T(const json&)> convert, BackendOk<T> ok, BackendFail fail) {
  Send("GET", path, nullptr, false,
       [convert = std::move(convert), ok = std::move(ok)](const json& j, bool& delivering) {
         T value = convert(j);  // throws before `ok` when the answer is malformed
         delivering = true;
         if (ok) ok(value);
       },
       std::move(fail));
}

// The true passed to Send marks the job as a sign-in, which lets the worker take the ticket from
// the answer. Both fields are required: without "created" the caller gets fail, although the
// worker has already stored the ticket.
void HttpBackend::SignIn(const std::string& path, const json& body, BackendOk<LoginResult> ok, BackendFail fail) {
  Send("POST", path, &body, true,
       [ok = std::move(ok)](const json& j, bool& delivering) {
         LoginResult r{j.at("playerId").get<std::string>(), j.at("created").get<bool>()};
         delivering = true;
         if (ok) ok(r);
       },
       std::move(fail));
}

// The create-account flag is not sent; the request carries the device id alone.
void HttpBackend::LoginWithDeviceId(const std::string& deviceId, bool, BackendOk<LoginResult> ok, BackendFail fail) {
  SignIn("/v1/auth/device", {{"deviceId", deviceId}}, std::move(ok), std::move(fail));
}

void HttpBackend::LoginWithGameServicesCode(const std::string& titleId, const std::string& serverAuthCode, bool,
                                            BackendOk<LoginResult> ok, BackendFail fail) {
  SignIn("/v1/auth/game-services", {{"titleId", titleId}, {"code", serverAuthCode}}, std::move(ok), std::move(fail));
}

void HttpBackend::LoginWithIosGameServicesId(const std::string& titleId, const std::string& playerId, bool,
                                             BackendOk<LoginResult> ok, BackendFail fail) {
  SignIn("/v1/auth/ios-game-services", {{"titleId", titleId}, {"playerId", playerId}}, std::move(ok), std::move(fail));
}

void HttpBackend::GetAccountInfo(BackendOk<AccountInfo> ok, BackendFail fail) {
  Read<AccountInfo>(
      "/v1/account",
      [](const json& j) {
        AccountInfo a;
        a.PlayerId = j.at("playerId").get<std::string>();
        // The presence test must come first, since operator[] on a const JSON object requires the
        // key to exist. A missing or null name leaves the field at its default.
        if (j.contains("displayName") && j["displayName"].is_string()) a.TitleDisplayName = j["displayName"].get<std::string>();
        return a;
      },
      std::move(ok), std::move(fail));
}

void HttpBackend::GetTitleData(BackendOk<std::map<std::string, std::string>> ok, BackendFail fail) {
  Read<std::map<std::string, std::string>>(
      "/v1/title-data", [](const json& j) { return j.at("data").get<std::map<std::string, std::string>>(); }, std::move(ok),
      std::move(fail));
}

void HttpBackend::GetCatalogItems(BackendOk<std::vector<CatalogItem>> ok, BackendFail fail) {
  Read<std::vector<CatalogItem>>(
      "/v1/catalog",
      [](const json& j) {
        std::vector<CatalogItem> out;
        for (const auto& i : j.at("items"))
          out.push_back({i.at("ItemId").get<std::string>(), i.at("ItemClass").get<std::string>(),
                         i.at("DisplayName").get<std::string>(), i.at("Description").get<std::string>(),
                         i.at("CustomData").get<std::string>()});
        return out;
      },
      std::move(ok), std::move(fail));
}

void HttpBackend::GetUserInventory(BackendOk<UserInventory> ok, BackendFail fail) {
  Read<UserInventory>(
      "/v1/inventory",
      [](const json& j) {
        UserInventory inv;
        inv.Inventory = j.at("items").get<std::vector<ItemInstance>>();
        inv.VirtualCurrency = j.at("currencies").get<std::map<std::string, int>>();
        return inv;
      },
      std::move(ok), std::move(fail));
}

void HttpBackend::GetUserData(BackendOk<std::optional<std::map<std::string, UserDataRecord>>> ok, BackendFail fail) {
  using Data = std::optional<std::map<std::string, UserDataRecord>>;
  Read<Data>(
      "/v1/user-data",
      [](const json& j) -> Data {
        // An answer without a data object is a success holding nullopt, which callers can tell
        // apart from an empty object, a success holding an empty map.
        if (!j.contains("data") || !j["data"].is_object()) return std::nullopt;
        std::map<std::string, UserDataRecord> out;
        for (auto it = j["data"].begin(); it != j["data"].end(); ++it) out[it.key()] = {it->at("value").get<std::string>()};
        return out;
      },
      std::move(ok), std::move(fail));
}

void HttpBackend::GetPlayerStatistics(BackendOk<std::vector<StatisticValue>> ok, BackendFail fail) {
  Read<std::vector<StatisticValue>>(
      "/v1/statistics",
      [](const json& j) {
        std::vector<StatisticValue> out;
        for (const auto& s : j.at("statistics")) out.push_back({s.at("name").get<std::string>(), s.at("value").get<int>()});
        return out;
      },
      std::move(ok), std::move(fail));
}

// The content of the answer is ignored, but it must still parse as JSON or Send reports a failure.
// The flag is set before ok so that an exception from the handler is not taken for a bad answer.
void HttpBackend::UpdateUserData(const std::map<std::string, std::string>& data, BackendDone ok, BackendFail fail) {
  const json body{{"data", data}};
  Send("POST", "/v1/user-data", &body, false, [ok = std::move(ok)](const json&, bool& delivering) { delivering = true; if (ok) ok(); }, std::move(fail));
}

void HttpBackend::UpdateUserTitleDisplayName(const std::string& name, BackendDone ok, BackendFail fail) {
  const json body{{"displayName", name}};
  Send("PUT", "/v1/account/display-name", &body, false, [ok = std::move(ok)](const json&, bool& delivering) { delivering = true; if (ok) ok(); },
       std::move(fail));
}

void HttpBackend::PurchaseItem(const std::string& itemId, int price, const std::string& currency, BackendDone ok,
                               BackendFail fail) {
  const json body{{"itemId", itemId}, {"price", price}, {"currency", currency}};
  Send("POST", "/v1/purchase", &body, false, [ok = std::move(ok)](const json&, bool& delivering) { delivering = true; if (ok) ok(); }, std::move(fail));
}

void HttpBackend::RedeemPurchase(const std::string& productId, const std::string& transactionId,
                                 const std::string& receipt, BackendOk<int> ok, BackendFail fail) {
  const json body{{"productId", productId}, {"transactionId", transactionId}, {"receipt", receipt}};
  Send("POST", "/v1/purchases/redeem", &body, false,
       [ok = std::move(ok)](const json& j, bool& delivering) {
         // Read before the flag is set, so a missing or non-numeric amount becomes fail.
         const int credited = j.at("credited").get<int>();
         delivering = true;
         if (ok) ok(credited);
       },
       std::move(fail));
}

void HttpBackend::Leaderboard(const std::string& path, BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  Read<std::vector<LeaderboardEntry>>(path, Rows, std::move(ok), std::move(fail));
}

// Statistic "Points" from position 0 with at most 10 rows asks for
// "/v1/leaderboards/Points?start=0&max=10".
void HttpBackend::GetLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                                 BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  Leaderboard("/v1/leaderboards/" + Escape(statistic) + "?start=" + std::to_string(startPosition) +
                  "&max=" + std::to_string(maxCount),
              std::move(ok), std::move(fail));
}

void HttpBackend::GetLeaderboardAroundPlayer(const std::string& statistic, int maxCount,
                                             BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  Leaderboard("/v1/leaderboards/" + Escape(statistic) + "/around-me?max=" + std::to_string(maxCount), std::move(ok),
              std::move(fail));
}

void HttpBackend::GetFriendLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                                       BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) {
  Leaderboard("/v1/leaderboards/" + Escape(statistic) + "/friends?start=" + std::to_string(startPosition) +
                  "&max=" + std::to_string(maxCount),
              std::move(ok), std::move(fail));
}

void HttpBackend::ExecuteCloudFunction(const std::string& functionName, const json& argument, BackendOk<json> ok,
                                       BackendFail fail) {
  // The id is created once per call and travels in the body, so two calls with equal arguments
  // still carry different ids.
  const json body{{"args", argument}, {"requestId", NewRequestId()}};
  Send("POST", "/v1/functions/" + Escape(functionName), &body, false,
       [ok = std::move(ok)](const json& j, bool& delivering) {
         // A JSON null under "value" is a valid result; only a missing key fails.
         const json value = j.at("value");
         delivering = true;
         if (ok) ok(value);
       },
       std::move(fail));
}

}  // namespace engine
