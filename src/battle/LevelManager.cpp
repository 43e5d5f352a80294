/*
 * Runs one battle from setup to the booked result, against an AI tank offline or another peer
 * online. Offline, Start enables the HUD at once; online, the master client repeats HandShake
 * until Respond comes back, and StartGame then enables it on both peers. Power-ups act here
 * through the PowerUps table, while the other peer is told by room calls whose handlers check the
 * arguments before acting on them. Finished and OtherPlayerArrived both lead to EndGame, and the
 * Ended state keeps a battle from being booked twice.
 */
#include "battle/LevelManager.h"

#include <cmath>
#include <limits>

#include "audio/GameSFXManager.h"
#include "enemies/EnemiesManager.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/services/room.h"
#include "powerups/PowerUp.h"
#include "profile/GameManager.h"
#include "tanks/CameraFollow.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"
#include "tanks/Routes.h"
#include "tanks/TankAI.h"

namespace ironrace {

namespace {

// A power-up kind received from a peer: only the numbers of PowerUpTypes are kinds.
bool KindArg(const engine::RoomArgs& args, std::size_t i, PowerUpTypes& out) {
  int k = -1;
  if (!engine::ArgAs(args, i, k)) return false;
  auto t = PowerUpTypeFromInt(k);
  if (!t) return false;
  out = *t;
  return true;
}

// What a peer may send: "offenseAttack" carries only the attacking kinds, "showProp" and "hideProp" only the
// kind whose obstacle is reported, and a strength is a finite, non-negative number. Anything else is
// dropped: Offense of another kind does nothing, but a negative or endless strength would heal or kill.
bool AttackKind(PowerUpTypes k) {
  return k == PowerUpTypes::SlowDownOther || k == PowerUpTypes::Plasma || k == PowerUpTypes::Block ||
         k == PowerUpTypes::Fire;
}
bool PropKind(PowerUpTypes k) { return k == PowerUpTypes::Block; }
bool BuffArg(const engine::RoomArgs& args, std::size_t i, float& out) {
  return engine::ArgAs(args, i, out) && std::isfinite(out) && out >= 0;
}

}  // namespace

void LevelManager::Awake() {
  engine::SceneSingleton<LevelManager>::Awake();
  Bind();
}

void LevelManager::OnDestroy() {
  Unbind();
  engine::SceneSingleton<LevelManager>::OnDestroy();
}

TankTarget* LevelManager::PlayerTarget() const { return PlayerTank; }

// Null for a number outside 0 to kPowerUpTypeCount - 1. A slot can be empty too, so callers check
// the result before using it.
PowerUp* LevelManager::Kind(PowerUpTypes t) const {
  const int i = static_cast<int>(t);
  if (i < 0 || i >= kPowerUpTypeCount) return nullptr;
  return PowerUps[static_cast<std::size_t>(i)];
}

void LevelManager::Start() {
  game = GameManager::Instance;
  currentState = GameState::Paused;
  view = object().GetComponent<engine::NetworkView>();
  // Registered before the check for a GameManager, so the other peer's calls find their handlers
  // in either case.
  RegisterCalls();
  if (!game) {
    // Nothing to set the battle up from; it stays Paused rather than run on invented values.
    engine::log::Error("LevelManager: no GameManager in the scene; the battle cannot start");
    return;
  }
  // The route is chosen before StartOffline and PreparePlayerTank call SetRoute on the tanks.
  PrepareRoute();
  if (IsTutorial && uiManager) uiManager->SetEnabled(true);
  // Clears what the previous battle left, since the GameManager holds the result and EndGame only
  // writes part of it here.
  game->Result = GameResult{};
  const GameData& data = game->GameData;
  if (IsOnline())
    StartOnline();
  else
    StartOffline(data);
  PreparePlayerTank(data);
}

void LevelManager::PrepareRoute() {
  if (auto* routes = Routes::Instance()) routes->SetRoute(RouteIndex);
}

// The other player is shown by the ghost tank, placed at the route's start point, so the AI tank
// is switched off and OtherTank stays null. Only the master client starts the handshake; the other
// peer just answers through its registered calls.
void LevelManager::StartOnline() {
  if (EnemyAITank) EnemyAITank->SetActive(false);
  OtherTank = nullptr;
  if (GhostTank) {
    GhostTank->object().SetActive(true);
    if (auto* routes = Routes::Instance())
      if (auto* start = routes->GetStartPoint(RouteIndex))
        GhostTank->object().SetPositionAndRotation(start->position(), start->rotation());
    EnemyTransform = &GhostTank->object();
  }
  if (view && view->room && view->room->IsMasterClient()) StartRoutine(HandShakeRoutine());
}

void LevelManager::StartOffline(const GameData& data) {
  if (GhostTank) GhostTank->object().SetActive(false);
  if (EnemyAITank) {
    EnemyAITank->SetActive(true);
    OtherTank = EnemyAITank->GetComponent<Tank>();
    EnemyTransform = EnemyAITank;
  }
  if (OtherTank) {
    OtherTank->SetRoute();
    OtherTank->EnergyFillSpeed = static_cast<float>(data.EnergySpeed);
    OtherTank->MaxEnergy = data.MaxEnergy;
  }
  if (uiManager) uiManager->SetEnabled(true);
  if (auto* ai = EnemyAITank ? EnemyAITank->GetComponent<TankAI>() : nullptr) {
    // A player below data.Level meets a fixed difficulty, 0.3 in the tutorial and StartDifficulty
    // elsewhere; from that level on it is drawn between the two limits. With data.Level at 3, a
    // level 2 player gets the fixed one and a level 3 player a drawn one.
    if (game->Me.GetLevel() < data.Level)
      ai->Difficulty = IsTutorial ? 0.3f : data.StartDifficulty;
    else
      ai->Difficulty = engine::Rng().Range(data.MinDifficulty, data.MaxDifficulty);
  }
}

// Runs online and offline alike, with the same energy values StartOffline gives the AI tank.
void LevelManager::PreparePlayerTank(const GameData& data) {
  if (!PlayerTank) return;
  PlayerTank->SetRoute();
  PlayerTank->EnergyFillSpeed = static_cast<float>(data.EnergySpeed);
  PlayerTank->MaxEnergy = data.MaxEnergy;
}

void LevelManager::RegisterCalls() {
  if (!view) return;
  auto none = [this](void (LevelManager::*fn)()) { return [this, fn](const engine::RoomArgs&) { (this->*fn)(); }; };
  view->RegisterRpc("HandShake", none(&LevelManager::HandShake));
  view->RegisterRpc("Respond", none(&LevelManager::Respond));
  view->RegisterRpc("StartGame", none(&LevelManager::StartGame));
  view->RegisterRpc("DestroyedMessage", none(&LevelManager::DestroyedMessage));
  view->RegisterRpc("OtherPlayerArrived", none(&LevelManager::OtherPlayerArrived));
  view->RegisterRpc("RematchRequest", none(&LevelManager::RematchRequest));
  view->RegisterRpc("AcceptRematch", none(&LevelManager::AcceptRematch));
  view->RegisterRpc("DeclineRematch", none(&LevelManager::DeclineRematch));
  // The two "offenseAttack" forms are told apart by their argument lists; a malformed one is dropped.
  view->RegisterRpc("offenseAttack", [this](const engine::RoomArgs& a) {
    PowerUpTypes kind;
    float buff = 0;
    engine::Vec3 pos{0};
    // The order of the checks matters: kind has no value until KindArg succeeds, and && stops at
    // the first failure. Plasma with 5 takes this form, Plasma with 5 and a position takes the
    // next, and Plasma with -1 fails BuffArg in both and is dropped.
    if (a.size() == 2 && KindArg(a, 0, kind) && AttackKind(kind) && BuffArg(a, 1, buff)) {
      offenseAttack(kind, buff);
    } else if (a.size() == 3 && KindArg(a, 0, kind) && AttackKind(kind) && BuffArg(a, 1, buff) &&
               engine::ArgAs(a, 2, pos)) {
      offenseAttack(kind, buff, pos);
    } else {
      engine::log::Warning("offenseAttack with malformed arguments ignored");
    }
  });
  view->RegisterRpc("showProp", [this](const engine::RoomArgs& a) {
    PowerUpTypes kind;
    engine::Vec3 pos{0}, dir{0};
    if (a.size() == 3 && KindArg(a, 0, kind) && PropKind(kind) && engine::ArgAs(a, 1, pos) &&
        engine::ArgAs(a, 2, dir))
      showProp(kind, pos, dir);
    else
      engine::log::Warning("showProp with malformed arguments ignored");
  });
  view->RegisterRpc("hideProp", [this](const engine::RoomArgs& a) {
    PowerUpTypes kind;
    if (a.size() == 1 && KindArg(a, 0, kind) && PropKind(kind))
      hideProp(kind);
    else
      engine::log::Warning("hideProp with malformed arguments ignored");
  });
}

void LevelManager::Send(const char* name, bool toAll) {
  if (view) view->RPC(name, toAll ? engine::RoomTarget::All : engine::RoomTarget::Others);
}

// ------------------------------------------------------------------ handshake

engine::Routine LevelManager::HandShakeRoutine() {
  // Sends before it checks, so one more "HandShake" follows the answer; its "Respond" is ignored.
  if (otherResponded) co_return;
  co_await engine::WaitSeconds(1.0f);
  for (;;) {
    // The first call goes out after one second and then one each second. If the answer comes at
    // 2.4 seconds, calls have gone out at 1 and 2, a third follows at 3, and the loop ends with
    // handShakesSent at 3.
    ++handShakesSent;
    Send("HandShake", false);
    if (otherResponded) co_return;
    co_await engine::WaitSeconds(1.0f);
  }
}

// Keeps no state and answers each call, so a repeated HandShake is harmless: Respond ignores the
// extra answers.
void LevelManager::HandShake() { Send("Respond", false); }

// The flag lets only the first answer through, so StartGame is sent once and neither peer creates
// its NetworkData twice. It goes to All because the sender has to start as well.
void LevelManager::Respond() {
  if (otherResponded) return;
  otherResponded = true;
  ++startGamesSent;
  Send("StartGame", true);
}

void LevelManager::StartGame() {
  if (view && view->room) view->room->InstantiateNetworked("NetworkData", engine::Vec3{0}, engine::math::Identity(), 0);
  if (uiManager) uiManager->SetEnabled(true);
}

// ------------------------------------------------------------------ power-ups

void LevelManager::StartPowerup(PowerUpTypes powerUp) {
  waitingForTarget = true;
  waitTime = kTargetWait;
  currentPowerUp = powerUp;
  // Zero means that no ground point has been hit yet; UpdateTargeting applies nothing on release
  // while it holds.
  point = engine::Vec3{0};
  SetTargetHint(true);
}

// The form for power-ups that need no target. Buff is set first because Apply takes no argument,
// and the HUD is told after UseEnergy so that it shows the remaining energy.
void LevelManager::ApplyPowerUp(PowerUpTypes powerUp, float buff, int energy) {
  if (const int i = static_cast<int>(powerUp); i >= 0 && i < kPowerUpTypeCount) ++PowerUpUses[static_cast<std::size_t>(i)];
  if (PowerUp* p = Kind(powerUp)) {
    p->Buff = buff;
    p->Apply();
  }
  if (PlayerTank) {
    PlayerTank->UseEnergy(energy);
    if (uiManager) uiManager->EnergyChanged(PlayerTank->Energy);
  }
}

// The form for targeted power-ups, reached when the pointer is released. It neither counts a use
// nor takes energy.
void LevelManager::ApplyPowerUp(PowerUpTypes powerUp, const engine::Vec3& position) {
  if (PowerUp* p = Kind(powerUp)) p->Apply(position);
}

void LevelManager::MouseDown(PowerUpTypes kind, const engine::Vec3& position) {
  if (PowerUp* p = Kind(kind)) p->MouseDown(position);
}

// The kind travels as its number, which KindArg on the other peer turns back into a kind.
void LevelManager::SendOffenseAttack(PowerUpTypes powerUp, float buff) {
  if (view) view->RPC("offenseAttack", engine::RoomTarget::Others, {static_cast<int>(powerUp), buff});
}

void LevelManager::SendOffenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position) {
  if (view) view->RPC("offenseAttack", engine::RoomTarget::Others, {static_cast<int>(powerUp), buff, position});
}

// Runs on the peer under attack, called by the "offenseAttack" handler once the arguments have
// passed its checks.
void LevelManager::offenseAttack(PowerUpTypes powerUp, float buff) {
  if (PowerUp* p = Kind(powerUp)) p->Offense(buff);
}

void LevelManager::offenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position) {
  if (PowerUp* p = Kind(powerUp)) p->Offense(buff, position);
}

void LevelManager::ShowPowerUpProps(PowerUpTypes powerUp, const engine::Vec3& position, const engine::Vec3& diretion) {
  if (view) view->RPC("showProp", engine::RoomTarget::Others, {static_cast<int>(powerUp), position, diretion});
}

void LevelManager::showProp(PowerUpTypes powerUp, const engine::Vec3& position, const engine::Vec3& direction) {
  if (PowerUp* p = Kind(powerUp)) p->ShowProb(position, direction);
}

void LevelManager::HidePowerUpProps(PowerUpTypes powerUp) {
  if (view) view->RPC("hideProp", engine::RoomTarget::Others, {static_cast<int>(powerUp)});
}

void LevelManager::hideProp(PowerUpTypes powerUp) {
  if (PowerUp* p = Kind(powerUp)) p->HideProb();
}

// ------------------------------------------------------------------ targeting

bool LevelManager::TargetHintShown() const {
  // The hint object's own state decides; hintShown_ stands in when there is no HUD or the scene
  // has no hint, so targeting goes through the same steps without one.
  if (engine::SceneObject* hint = uiManager ? uiManager->TargetHint() : nullptr) return hint->activeSelf();
  return hintShown_;
}

void LevelManager::SetTargetHint(bool shown) {
  hintShown_ = shown;
  if (engine::SceneObject* hint = uiManager ? uiManager->TargetHint() : nullptr) hint->SetActive(shown);
}

void LevelManager::Update() {
  if (waitingForTarget) UpdateTargeting();

  auto& in = engine().input();
  if (uiManager) {
    if (in.GetKeyDown("f")) uiManager->ShowFireMessage();
    if (in.GetKeyDown("p")) uiManager->ShowZapMessage();
  }
}

// Works in two phases, told apart by the hint. While it is shown, a touch high enough on the
// screen hides it; after that, holding the pointer aims and releasing it applies the power-up.
void LevelManager::UpdateTargeting() {
  auto& in = engine().input();
  waitTime -= engine::DeltaTime();
  // The time limit covers only the first phase. waitTime keeps falling during aiming, but with the
  // hint hidden it no longer cancels anything.
  if (waitTime <= 0 && TargetHintShown()) {
    // Not begun in time: dropped; the energy the button took stays spent.
    waitingForTarget = false;
    SetTargetHint(false);
    return;
  }
  if (in.GetPointer()) {
    const engine::Vec2 p = in.pointerPosition();
    // The frame that hides the hint does not aim yet; the ray is cast from the next held frame on.
    // On a screen 1080 high, a touch at y 270 is ignored and one at 271 begins.
    if (TargetHintShown()) {
      // A touch in the bottom quarter, where the buttons are, does not begin aiming.
      if (p.y > 0.25f * static_cast<float>(engine().screenHeight())) SetTargetHint(false);
    } else if (auto* cam = engine::Camera::Main(engine())) {
      const int ground = engine::layers::NameToLayer("PointerCollider");
      const engine::Ray ray = cam->ScreenPointToRay(p);
      auto& world = engine::PhysicsWorld::Of(engine());
      // A negative layer number can't be turned into a mask bit, so without that layer nothing is
      // aimed.
      if (ground >= 0) {
        if (auto hit = world.Raycast(ray, std::numeric_limits<float>::infinity(), engine::layers::Bit(ground))) {
          MouseDown(currentPowerUp, hit->point + engine::Vec3{0, kAimRaise, 0});
          // Stored without the raise, which is added again on release, so the power-up lands at
          // the height shown while aiming. A ray that misses keeps the last point.
          point = hit->point;
        }
      }
    }
  }
  if (in.GetPointerUp()) {
    // A release before aiming has begun, or before any ground was hit, leaves the power-up
    // waiting.
    if (point != engine::Vec3{0} && !TargetHintShown()) {
      waitingForTarget = false;
      ApplyPowerUp(currentPowerUp, point + engine::Vec3{0, kAimRaise, 0});
    }
  }
}

// ------------------------------------------------------------------ tanks and the end

void LevelManager::PlayerDestroyed() { Send("DestroyedMessage", false); }

void LevelManager::DestroyedMessage() {
  if (uiManager) uiManager->ShowEnemyDamaged();
}

void LevelManager::Finished(bool isPlayer) {
  // One end per battle: a second finish would book the result twice.
  if (currentState == GameState::Ended) return;
  const bool online = IsOnline();
  // Must go out before EndGame, which leaves the room.
  if (online) Send("OtherPlayerArrived", false);
  if (Logo) Logo->SetActive(false);
  if (isPlayer)
    for (auto* p : FinishParticles)
      if (p) p->Play();
  if (auto* sfx = GameSFXManager::Instance()) sfx->FadeMusic();
  if (PlayerTank) {
    PlayerTank->StopTank();
    PlayerTank->Ignore = true;
  }
  if (!online && OtherTank) OtherTank->StopTank();
  EndGame(isPlayer);
}

// The other peer finished first, so this side has lost, unless its own finish already ended the
// battle. It skips Finished and so sends no message back.
void LevelManager::OtherPlayerArrived() {
  if (currentState != GameState::Ended) EndGame(false);
}

void LevelManager::EndGame(bool PlayerWon) {
  // Set before anything else, so that a finish reported during the steps below is ignored by
  // Finished and OtherPlayerArrived.
  currentState = GameState::Ended;
  if (enemiesManager) enemiesManager->DisableAllEnemies();
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip(PlayerWon ? "Win" : "Lose");
  engine::log::Info(PlayerWon ? "Battle won" : "Battle lost");
  if (!game) return;
  game->Result.result = PlayerWon;
  if (IsRanking()) game->RankedGameFinished = true;
  // The tutorial stops here: its result is stored, but no result screen opens and no rewards are
  // booked.
  if (IsTutorial) {
    if (uiManager) uiManager->ShowEndTutorial();
    return;
  }
  if (IsOnline() && view && view->room) view->room->LeaveRoom();
  // Opened before the booking, because the rewards arrive through the callback below and
  // ShowResult fills them into this screen.
  if (uiManager) uiManager->OpenResult(PlayerWon);
  engine::Ref<BattleHud> ui(uiManager);
  game->GameFinished(PlayerWon, [ui](bool won, const PlayerRewards& rewards) {
    // The answer can come after the battle scene is gone.
    if (BattleHud* u = ui.get()) u->ShowResult(won, rewards);
  });
}

// ------------------------------------------------------------------ peers

void LevelManager::SendMessageToOther(const std::string& message) {
  // The message is the name of a call without arguments that the other peer registered in
  // RegisterCalls, such as "RematchRequest".
  if (view) view->RPC(message, engine::RoomTarget::Others);
}

void LevelManager::RematchRequest() {
  if (uiManager) uiManager->RematchRequest();
}

// Scene 2 is the battle and scene 1 the main menu, the same numbers LoginManager loads. Both run
// on the peer that receives the answer.
void LevelManager::AcceptRematch() { engine().LoadScene(2); }
void LevelManager::DeclineRematch() { engine().LoadScene(1); }

// ------------------------------------------------------------------ looks

void LevelManager::ApplyScreenShake() {
  // The camera is optional for this and the two effects below; without one they do nothing.
  if (cameraFollow) cameraFollow->ApplyScreenShake();
}

void LevelManager::ApplyMildShake() {
  if (cameraFollow) cameraFollow->ApplyMildScreenShake();
}

void LevelManager::Vibrate(float intensity) {
  if (cameraFollow) cameraFollow->Vibrate(intensity);
}

void LevelManager::ShowRedEffect() {
  if (uiManager) uiManager->ShowRedffect();
}

}  // namespace ironrace
