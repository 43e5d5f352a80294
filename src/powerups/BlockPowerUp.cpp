/*
 * Apply serves the tank that uses the power-up: online it sends the attack, offline it drops the
 * copy before the opponent and Update times it. Offense builds the wall against the local tank.
 * From there two callbacks carry it on: the end of the drop calls WallReady, which arms the
 * BlockScript, and that script's death calls WallDestroyed.
 */
#include "powerups/BlockPowerUp.h"

#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "powerups/BlockAnimation.h"
#include "powerups/BlockScript.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void BlockPowerUp::Apply() {
  if (IsOnline()) {
    if (Battle* b = Driver()) b->SendOffenseAttack(PowerUpTypes::Block, Buff);
  } else if (Tank* other = OtherTank()) {
    // Added, not set: a use that draws 3 s while 1 s is left keeps the standing copy for 4 s.
    ghostTimer += engine::Rng().Range(kGhostMin, kGhostMax);
    if (!isGhostBlock && GhostBlock) {
      engine::Vec3 dir;
      const engine::Vec3 at = other->GetPositionInfront(kOpponentAhead, dir);
      // The tank may be gone when the copy lands, so the callback holds a ref and checks it.
      engine::Ref<Tank> held(other);
      GhostBlock->Show(at, dir, [held] {
        if (Tank* t = held.get()) t->StopTank();
      });
      isGhostBlock = true;
    }
  }
  if (auto* hud = Hud()) hud->ShowEnemyBlock();
}

void BlockPowerUp::Update() {
  if (!isGhostBlock) return;
  ghostTimer -= engine::DeltaTime();
  if (ghostTimer >= 0) return;
  // The AI is held only once the copy has landed; a copy still falling holds nobody yet.
  const bool landed = GhostBlock && !GhostBlock->OnReady && !GhostBlock->isFallin;
  // Hide clears OnReady, which landed depends on, so landed has to be worked out before this call.
  if (GhostBlock) GhostBlock->Hide();
  if (landed)
    if (Tank* other = OtherTank()) other->StartTank();
  if (auto* hud = Hud()) hud->HideEnemyBlock();
  ghostTimer = 0;
  isGhostBlock = false;
}

void BlockPowerUp::Offense(float buff) {
  // Kept until the wall has unfolded, when WallReady reads it as the wall's health.
  Buff = buff;
  PlayerTank* p = Player();
  if (!p) return;
  engine::Vec3 dir;
  const engine::Vec3 at = p->GetPositionInfront(kPlayerAhead, dir);
  Apply(at, dir);
}

void BlockPowerUp::Apply(const engine::Vec3& position, const engine::Vec3& direction) {
  if (Block) Block->Show(position, direction, [this] { WallReady(); });
  if (IsOnline())
    if (Battle* b = Driver()) b->ShowPowerUpProps(PowerUpTypes::Block, position, direction);
}

void BlockPowerUp::WallReady() {
  if (auto* hud = Hud()) hud->ShowPlayerBlock();
  if (auto* wall = Block ? Block->object().GetComponent<BlockScript>() : nullptr)
    wall->Set(Player(), Buff, [this] { WallDestroyed(); });
}

void BlockPowerUp::WallDestroyed() {
  if (auto* hud = Hud()) hud->HidePlayerBlock();
  if (IsOnline())
    if (Battle* b = Driver()) b->HidePowerUpProps(PowerUpTypes::Block);
}

void BlockPowerUp::ShowProb(const engine::Vec3& Position, const engine::Vec3& direction) {
  if (GhostBlock) GhostBlock->Place(Position, direction);
}

void BlockPowerUp::HideProb() {
  if (GhostBlock) GhostBlock->Hide();
  if (auto* hud = Hud()) hud->HideEnemyBlock();
}

}  // namespace ironrace
