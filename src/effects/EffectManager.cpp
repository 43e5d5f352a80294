/*
 * Serves the battle's requests for effects through one shared instance. Explosions and energy orbs
 * come from pools used in turn, while the missiles move when Update ticks them and run their
 * action on impact. Napalm is a timed chain: ShowNapalmEffect places the strip, Explode fires up
 * to three missiles, and each impact damages what lies around its blast.
 */
#include "effects/EffectManager.h"

#include "audio/GameSFXManager.h"
#include "battle/core/Battle.h"
#include "battle/core/Damagable.h"
#include "effects/CubeParticles.h"
#include "effects/EnergyEffect.h"
#include "effects/Fx.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"

namespace ironrace {

namespace {
EffectManager* g_instance = nullptr;
}  // namespace

EffectManager* EffectManager::Instance() { return g_instance; }

void EffectManager::Awake() {
  g_instance = this;
  // clear() keeps a vector's capacity, so the room taken here serves the later impacts too.
  hits_.reserve(engine::PhysicsWorld::kOverlapRoom);
  targets_.reserve(engine::PhysicsWorld::kOverlapRoom);
}

void EffectManager::Start() {
  g_instance = this;
  ActiveMissles.clear();
}

void EffectManager::OnDestroy() {
  // Another manager may have taken the place already; its pointer must survive the end of this
  // one.
  if (g_instance == this) g_instance = nullptr;
}

void EffectManager::Update() {
  PlasmaMissle.Update();
  PlasmaMissleEnemy.Update();
  FireMissle.Update();
  EnemyFireMissle.Update();
  Sniper.Update();
  // Impact actions run inside this loop, so they must not add or remove napalm missiles: that
  // would invalidate the reference in use.
  for (auto& m : NapalmMissle) m.Update();
  AirStrikeMissle.Update();
}

void EffectManager::GunExploded(const engine::Vec3& position) {
  if (GunExplodeEffect.empty()) return;
  ExpodeIndex = std::clamp(ExpodeIndex, 0, static_cast<int>(GunExplodeEffect.size()) - 1);
  fx::PlayAt(GunExplodeEffect[static_cast<std::size_t>(ExpodeIndex)], position);
  // A pool of three plays 0, 1, 2 and then 0 again, which gives each explosion the longest time
  // before it is reused.
  ExpodeIndex = (ExpodeIndex + 1) % static_cast<int>(GunExplodeEffect.size());
}

void EffectManager::ShowEnergy(const engine::Vec3& position, int energy) {
  if (Energy.empty()) return;
  EnergyIndex = std::clamp(EnergyIndex, 0, static_cast<int>(Energy.size()) - 1);
  if (EnergyEffect* orb = Energy[static_cast<std::size_t>(EnergyIndex)])
    orb->PlayEffect(position + engine::math::kUp, energy);
  // Moves on even when the slot was null, so an empty slot costs one orb and does not block the
  // pool.
  EnergyIndex = (EnergyIndex + 1) % static_cast<int>(Energy.size());
}

void EffectManager::PlayNova(const engine::Vec3& playerTank) { fx::PlayAt(Nova, playerTank); }

void EffectManager::GenerateCubes(const engine::Vec3& position, const engine::Vec3& direction,
                                  const CubeEffectParams& effectParams) {
  if (cube) cube->Emit(position, direction, effectParams);
}

void EffectManager::PlayAirStrike(const engine::Vec3& position, std::function<void()> action) {
  AirStrikeMissle.Play(position, std::move(action));
}

void EffectManager::ShowNapalmEffect(const engine::Vec3& start, const engine::Vec3& rotation) {
  if (Napalm) {
    Napalm->SetPosition(start);
    Napalm->SetEulerAngles(rotation);
  }
  StartRoutine(Explode());
}

// The missiles start 1, 1.25 and 1.45 s after the request. FireNapalm ignores an index that has no
// missile.
engine::Routine EffectManager::Explode() {
  co_await engine::WaitSeconds(1.0f);
  FireNapalm(0);
  co_await engine::WaitSeconds(0.25f);
  FireNapalm(1);
  co_await engine::WaitSeconds(0.2f);
  FireNapalm(2);
}

void EffectManager::FireNapalm(int i) {
  if (i < 0 || i >= static_cast<int>(NapalmMissle.size())) return;
  DirectMissle& m = NapalmMissle[static_cast<std::size_t>(i)];
  // The action holds the index instead of a reference to the missile, and the blast's position is
  // read again on impact.
  m.Play(NapalmBlast(i), [this, i] { NapalmImpact(i); });
}

// Does not check the index; FireNapalm has done so before it comes here. Without a blast the
// strip's position serves, and without a strip the origin.
engine::Vec3 EffectManager::NapalmBlast(int i) const {
  const DirectMissle& m = NapalmMissle[static_cast<std::size_t>(i)];
  return m.Blast ? m.Blast->object().position() : (Napalm ? Napalm->position() : engine::Vec3{0});
}

void EffectManager::NapalmImpact(int i) {
  const engine::Vec3 blast = NapalmBlast(i);
  if (auto* sfx = GameSFXManager::Instance()) sfx->Play3DClip("Napalm", blast);
  // Searches all layers within 2 units; the Damagable lookup below picks out what can be hurt.
  engine::PhysicsWorld::Of(engine()).OverlapSphere(blast, 2.0f, engine::layers::kAll, hits_);
  if (auto* battle = Battle::Instance()) battle->ApplyScreenShake();
  // Refs: a hit may destroy other objects of the list.
  targets_.clear();
  for (auto* c : hits_)
    if (auto* d = c->object().GetComponent<Damagable>()) targets_.emplace_back(d);
  for (auto& t : targets_)
    if (Damagable* d = t.get()) d->TakeHit(100);
  targets_.clear();
}

void EffectManager::ShootSniper(Damagable* target) {
  if (!target) return;
  // The target may be destroyed during the flight, so it is held as a Ref and looked up again on
  // impact. The missile flies to where the target stood at launch, but the 100 damage goes to the
  // target wherever it is by then.
  sniperTarget_ = target;
  Sniper.Play(target->object().position(), [this] {
    if (Damagable* e = sniperTarget_.get()) e->TakeHit(100);
  });
}

// Each value of isEnemy has its own missile, so both can fly at once. Starting one that is still
// in flight sends it off anew and replaces its waiting action.
void EffectManager::PlasmaAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action) {
  (isEnemy ? PlasmaMissleEnemy : PlasmaMissle).Play(enemyTransform, std::move(action));
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("Zap");
}

// Works like PlasmaAttack but plays no sound here.
void EffectManager::FireAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action) {
  (isEnemy ? EnemyFireMissle : FireMissle).Play(enemyTransform, std::move(action));
}

}  // namespace ironrace
