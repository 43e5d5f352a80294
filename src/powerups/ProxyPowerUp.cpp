/*
 * Lays a mine ahead of the opponent offline, or sends the attack online and shows GhostMine here.
 * The attacked side enters through Offense, which stores the buff that becomes the mine's health.
 * When that mine goes, its callback sends hideDrone so that the peer hides its GhostMine.
 */
#include "powerups/ProxyPowerUp.h"

#include "battle/core/Battle.h"
#include "platform/core/log.h"
#include "platform/services/room.h"
#include "powerups/ProxyMine.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void ProxyPowerUp::Start() {
  if (!view) view = object().GetComponent<engine::NetworkView>();
  if (view)
    view->RegisterRpc("hideDrone", [this](const engine::RoomArgs& a) {
      if (a.empty())
        hideDrone();
      else
        engine::log::Warning("hideDrone with arguments ignored");
    });
  PowerUp::Start();
}

void ProxyPowerUp::Apply() {
  if (!IsOnline()) {
    if (GhostMine) GhostMine->Set(OtherTank());
    return;
  }
  if (Battle* b = Driver()) b->SendOffenseAttack(PowerUpTypes::Block, Buff);
  if (GhostMine) GhostMine->object().SetActive(true);
}

void ProxyPowerUp::Offense(float buff) {
  Buff = buff;
  PlayerTank* p = Player();
  if (!p) return;
  engine::Vec3 dir;
  const engine::Vec3 at = p->GetPositionInfront(kPlayerAhead, dir);
  Apply(at, dir);
}

void ProxyPowerUp::Apply(const engine::Vec3& /*position*/, const engine::Vec3& /*direction*/) {
  if (!Mine) return;
  // The mine lays itself at its own distance ahead; the point is not used.
  Mine->Health = Buff;
  // Health is set before this call because Set copies it into maxHealth.
  Mine->Set(Player());
  // The online check is made when the mine goes, not when it is laid.
  Mine->onDestroyed = [this] {
    if (IsOnline() && view) view->RPC("hideDrone", engine::RoomTarget::Others);
  };
}

void ProxyPowerUp::hideDrone() {
  if (GhostMine) GhostMine->object().SetActive(false);
}

}  // namespace ironrace
