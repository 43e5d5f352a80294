#include "effects/EffectManager.h"

#include <algorithm>

#include "audio/GameSFXManager.h"
#include "battle/LevelManager.h"
#include "enemies/Enemy.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "tanks/Damagable.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
EffectManager* g_instance = nullptr;
constexpr float kMissileSpeed = 40;       // units per second
constexpr float kImpactDistance = 0.5f;
const engine::Vec3 kLaunchOffset{5, 20, 5};

void PlayAt(engine::ParticleSystem* p, const engine::Vec3& position) {
  if (!p) return;
  p->object().SetPosition(position);
  p->Play();
}
}  // namespace

// ------------------------------------------------------------------ DirectMissle

void DirectMissle::Play(engine::SceneObject* enemyTransform, std::function<void()> action) {
  isTarget = true;
  Target = enemyTransform;
  Play(enemyTransform ? enemyTransform->position() : staticPosition, std::move(action));
}

void DirectMissle::Play(const engine::Vec3& markedPosition, std::function<void()> action) {
  State = 1;
  onCollide = std::move(action);
  staticPosition = markedPosition;
  if (Missle) {
    Missle->SetActive(true);
    Missle->SetPosition(markedPosition + kLaunchOffset);
  }
}

void DirectMissle::Update() {
  if (State == 0) return;
  const float dt = engine::DeltaTime();
  engine::SceneObject* target = isTarget ? Target.get() : nullptr;
  const engine::Vec3 aim = target ? target->position() : staticPosition;
  // Without a body the missile has nowhere to fly from: it lands at once.
  const engine::Vec3 d = Missle ? aim - Missle->position() : engine::Vec3{0};
  if (Missle) Missle->Translate(engine::math::Normalized(d) * dt * kMissileSpeed);
  if (engine::math::Magnitude(d) < kImpactDistance && State == 1) {
    State = 2;
    auto hit = onCollide;  // the callback may start this missile again
    if (hit) hit();
    PlayAt(Blast, aim + (target ? target->forward() : engine::Vec3{0}));
  }
  if (State == 2) {
    if (!Missle) {
      State = 0;
      return;
    }
    engine::Vec3 s = Missle->localScale() - engine::Vec3{1, 1, 1} * dt * Speed;
    if (s.x <= 0) {
      Missle->SetActive(false);
      State = 0;
      s = engine::Vec3{1, 1, 1};
    }
    Missle->SetLocalScale(s);
  }
}

// ------------------------------------------------------------------ EffectManager

EffectManager* EffectManager::Instance() { return g_instance; }

void EffectManager::Awake() { g_instance = this; }

void EffectManager::Start() {
  g_instance = this;
  ActiveMissles.clear();
}

void EffectManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void EffectManager::Update() {
  PlasmaMissle.Update();
  PlasmaMissleEnemy.Update();
  FireMissle.Update();
  EnemyFireMissle.Update();
  Sniper.Update();
  for (auto& m : NapalmMissle) m.Update();
  AirStrikeMissle.Update();
}

void EffectManager::GunExploded(const engine::Vec3& position) {
  if (GunExplodeEffect.empty()) return;
  ExpodeIndex = std::clamp(ExpodeIndex, 0, static_cast<int>(GunExplodeEffect.size()) - 1);
  PlayAt(GunExplodeEffect[static_cast<std::size_t>(ExpodeIndex)], position);
  ExpodeIndex = (ExpodeIndex + 1) % static_cast<int>(GunExplodeEffect.size());
}

void EffectManager::ShowEnergy(const engine::Vec3& position, int energy) {
  if (Energy.empty()) return;
  EnergyIndex = std::clamp(EnergyIndex, 0, static_cast<int>(Energy.size()) - 1);
  if (EnergyEffect* orb = Energy[static_cast<std::size_t>(EnergyIndex)])
    orb->PlayEffect(position + engine::math::kUp, energy);
  EnergyIndex = (EnergyIndex + 1) % static_cast<int>(Energy.size());
}

void EffectManager::PlayNova(const engine::Vec3& playerTank) { PlayAt(Nova, playerTank); }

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
  const engine::Vec3 blast = m.Blast ? m.Blast->object().position() : (Napalm ? Napalm->position() : engine::Vec3{0});
  engine::Engine* eng = &engine();
  m.Play(blast, [eng, blast] {
    if (auto* sfx = GameSFXManager::Instance()) sfx->Play3DClip("Napalm", blast);
    auto hits = engine::PhysicsWorld::Of(*eng).OverlapSphere(blast, 2.0f);
    if (auto* lm = LevelManager::Instance()) lm->ApplyScreenShake();
    // Refs: a hit may destroy other objects of the list.
    std::vector<engine::Ref<Damagable>> targets;
    for (auto* c : hits)
      if (auto* d = c->object().GetComponent<Damagable>()) targets.emplace_back(d);
    for (auto& t : targets)
      if (Damagable* d = t.get()) d->TakeHit(100);
  });
}

void EffectManager::ShootSniper(Enemy* target) {
  if (!target) return;
  engine::Ref<Enemy> ref(target);
  Sniper.Play(target->object().position(), [ref] {
    if (Enemy* e = ref.get()) e->TakeHit(100);
  });
}

void EffectManager::PlasmaAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action) {
  (isEnemy ? PlasmaMissleEnemy : PlasmaMissle).Play(enemyTransform, std::move(action));
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("Zap");
}

void EffectManager::FireAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action) {
  (isEnemy ? EnemyFireMissle : FireMissle).Play(enemyTransform, std::move(action));
}

// ------------------------------------------------------------------ EnergyEffect

void EnergyEffect::Awake() {
  RegisterCall("Disable", [this] { Disable(); });
  if (!particles) particles = object().GetComponent<engine::ParticleSystem>();
}

void EnergyEffect::Start() {
  if (!target)
    if (auto* lm = LevelManager::Instance())
      if (lm->PlayerTank) target = &lm->PlayerTank->object();
}

void EnergyEffect::PlayEffect(const engine::Vec3& start, int amount) {
  timer = 0;
  original = start;
  object().SetPosition(start);
  object().SetLocalScale(engine::Vec3{0});
  object().SetRotation(engine::math::Identity());
  once = false;
  energy = amount;
  object().SetActive(true);
  if (particles) particles->Play();
}

void EnergyEffect::Update() {
  const float dt = engine::DeltaTime();
  timer += dt;
  auto& o = object();
  if (timer < 0.7f) {
    o.SetLocalScale(o.localScale() + engine::Vec3{8, 8, 8} * dt);
    o.SetRotation(engine::math::AngleAxis(360.0f * dt, engine::math::kUp) * o.rotation());
    return;
  }
  if (o.localScale().x > 2) o.SetLocalScale(o.localScale() - engine::Vec3{20, 20, 20} * dt);
  engine::SceneObject* tank = target.get();
  if (!tank || once) return;
  const engine::Vec3 aim = tank->position() + tank->forward() + engine::math::kUp;
  if (engine::math::Distance(o.position(), aim) > 1.0f) {
    o.SetRotation(engine::math::LookRotation(aim - o.position()));
    o.Translate(o.forward() * 50.0f * dt);
  } else {
    Schedule("Disable", 1.0f);
    if (particles) particles->Stop();
    once = true;
    if (auto* player = tank->GetComponent<PlayerTank>()) player->GotEnergy(energy);
  }
}

void EnergyEffect::Disable() { object().SetActive(false); }

// ------------------------------------------------------------------ CubeParticles

void CubeParticles::Start() {
  cubes.clear();
  for (auto* c : object().children()) cubes.push_back(c);
}

void CubeParticles::Emit(const engine::Vec3& position, const engine::Vec3& direction, const CubeEffectParams& p) {
  if (cubes.empty()) return;
  auto& rng = engine::Rng();
  for (int n = 0; n < p.Numbers; ++n) {
    currentIndex = std::clamp(currentIndex, 0, static_cast<int>(cubes.size()) - 1);
    const int index = currentIndex;
    engine::SceneObject* c = cubes[static_cast<std::size_t>(index)];
    c->SetActive(true);
    c->SetPositionAndRotation(position, engine::math::LookRotation(direction));
    c->SetRotation(c->rotation() * engine::math::AngleAxis(rng.Range(-45.0f, 45.0f), engine::math::kRight));
    c->SetRotation(c->rotation() * engine::math::AngleAxis(rng.Range(-45.0f, 45.0f), engine::math::kUp));
    const float size = rng.Range(p.MinSize, p.MaxSize);
    c->SetLocalScale(engine::Vec3{size});
    if (auto* body = c->GetComponent<engine::RigidBody>())
      body->AddForce(c->forward() * static_cast<float>(rng.Range(400, 1000)));
    if (!p.Colors.empty())
      if (auto* r = c->GetComponent<engine::MeshRenderer>())
        r->material().color = p.Colors[static_cast<std::size_t>(rng.Range(0, static_cast<int>(p.Colors.size())))];
    StartRoutine(RemoveParticles(index, rng.Range(p.MinLifeTime, p.MaxLifeTime)));
    currentIndex = (currentIndex + 1) % static_cast<int>(cubes.size());
  }
}

engine::Routine CubeParticles::RemoveParticles(int index, float time) {
  co_await engine::WaitSeconds(time);
  if (index < 0 || index >= static_cast<int>(cubes.size())) co_return;
  engine::SceneObject* c = cubes[static_cast<std::size_t>(index)];
  c->SetLocalPosition(engine::Vec3{0});
  c->SetActive(false);
}

}  // namespace ironrace
