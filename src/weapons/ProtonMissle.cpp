/*
 * Flies the charged shell by moving its object directly, with no physics body. Fire derives
 * damage, speed and scale from the shot's size, Update adds gravity and moves the shell, and a
 * contact or a fall below the floor ends the flight. Both endings go through Remove, which parks a
 * pooled shell for reuse and destroys any other. The active flag limits a shell to one hit per
 * Fire.
 */
#include "weapons/ProtonMissle.h"

#include <cmath>

#include "battle/core/Damagable.h"
#include "battle/core/Layers.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "profile/GameManager.h"
#include "weapons/Bullet.h"

namespace ironrace {

// Remove schedules Park by this name and Fire cancels it by the same name, so the strings must
// match.
void ProtonMissle::Awake() { RegisterCall("Park", [this] { Park(); }); }

void ProtonMissle::Park() {
  active = false;
  object().SetPosition(kParkingPlace);
  object().SetActive(false);
}

void ProtonMissle::Remove(float delay) {
  if (!pooled)
    engine().Destroy(&object(), delay);
  else if (delay > 0)
    Schedule("Park", delay);
  else
    Park();
}

void ProtonMissle::Fire(int /*level*/, float speedValue, float size) {
  CancelSchedule("Park");  // a pooled shell fired again starts a flight of its own
  if (BulletHead) BulletHead->SetActive(true);
  if (trail) trail->Clear();
  if (explosion) explosion->object().SetLocalScale(engine::Vec3{size * 2.5f});
  // Size 1 gives 50 damage; size 0.25 gives 12.5, which becomes 12.
  Damage = static_cast<int>(std::nearbyint(size * 50.0f));  // halves to even
  speed = speedValue * size * 0.25f;
  if (Bullet) Bullet->SetLocalScale(engine::Vec3{size});
  velocity = engine::Vec3{0};
  active = true;
}

void ProtonMissle::Update() {
  if (!active) return;
  const float dt = engine::DeltaTime();
  // Only the fall builds up in velocity; the forward speed stays as Fire set it.
  velocity += engine::PhysicsWorld::Of(engine()).gravity() * dt;
  object().Translate((object().forward() * speed + velocity) * dt);
  if (object().position().y < kFloor) {
    // Fell off the world without meeting anything.
    active = false;
    Remove(0);
  }
}

void ProtonMissle::OnTriggerEnter(engine::Collider& other) {
  if (!active) return;
  // Cleared first, so further contacts during the one-second wait below do nothing and Update
  // stops moving the shell.
  active = false;
  if (explosion) explosion->Play();
  if (auto* target = other.object().GetComponentInParent<Damagable>()) {
    target->TakeHit(static_cast<float>(Damage));
    if (GameManager* game = GameManager::Instance) {
      game->Result.GatlingDamage += Damage;
      // The quests read the charged shot's damage under its own counter too.
      game->Result.ChargedDammage += Damage;
    }
  }
  if (BulletHead) BulletHead->SetActive(false);
  Remove(1.0f);
}

engine::Template MakeProtonTemplate() {
  return engine::Template{"ProtonMissle", [](engine::SceneObject& root) {
    auto& e = root.engine();
    root.layer = layers::Projectile;
    root.tag = "Projectile";
    auto* col = root.AddComponent<engine::SphereCollider>(0.5f);
    col->isTrigger = true;
    auto* body = e.CreateObject("Bullet", &root);
    body->layer = layers::Projectile;
    auto* head = e.CreateObject("BulletHead", body);
    head->layer = layers::Projectile;
    auto* mesh = head->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Sphere);
    mesh->material().color = engine::Color{0.4f, 0.8f, 1, 1};
    auto* blast = e.CreateObject("Explosion", &root);
    auto* ps = blast->AddComponent<engine::ParticleSystem>();
    ps->loop = false;
    ps->duration = 0.5f;
    ps->bursts.push_back({0, 30});
    ps->emissionRate = 0;
    auto* shell = root.AddComponent<ProtonMissle>();
    shell->Bullet = body;
    shell->BulletHead = head;
    shell->explosion = ps;
  }};
}

}  // namespace ironrace
