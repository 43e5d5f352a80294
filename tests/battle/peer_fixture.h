// Two or more peers of an online battle in one engine, on a loopback room: each with its room client, its
// driver and its HUD (inactive until the driver opens it). The calls they send are read from the room's log.
#pragma once

#include <memory>
#include <string>

#include "battle/LevelManager.h"
#include "hud/HudLayout.h"
#include "hud/UIManager.h"
#include "platform/services/room_loopback.h"
#include "profile/GameManager.h"
#include "support/engine_fixture.h"

namespace battletest {

struct Peer {
  std::unique_ptr<engine::LoopbackRoomClient> room;
  ironrace::LevelManager* lm = nullptr;
  ironrace::UIManager* ui = nullptr;
};

class PeerTest : public testsupport::EngineTest {
 protected:
  PeerTest() {
    game = ironrace::GameManager::Create(engine());
    game->SetTutorial(3);
    game->GameMode = ironrace::GameModes::Multi;
    // The state object each peer creates: only its networked view matters here.
    engine().RegisterTemplate(engine::Template{"NetworkData", [](engine::SceneObject& root) {
      root.AddComponent<engine::NetworkView>();
    }});
  }

  // A peer whose HUD is the bare component, or (withLooks) the whole widget layout.
  Peer MakePeer(const std::string& name, bool withLooks = false) {
    Peer p;
    p.room = hub.CreateClient(engine());
    p.room->Connect();
    if (withLooks) {
      p.ui = ironrace::BuildHud(engine(), {});
    } else {
      p.ui = engine().CreateObject(name + "_HUD")->AddComponent<ironrace::UIManager>();
      p.ui->SetEnabled(false);
    }
    auto* obj = engine().CreateObject(name + "_Driver");
    obj->AddComponent<engine::NetworkView>()->Bind(p.room.get(), ironrace::LevelManager::kViewId, 0);
    p.lm = obj->AddComponent<ironrace::LevelManager>();
    p.lm->SetState(ironrace::BattleState::FromSession(*game));
    p.lm->uiManager = p.ui;
    p.ui->levelManager = p.lm;
    return p;
  }

  int CallsFrom(const Peer& p, const std::string& name) { return CallsFrom(p.room->LocalActor(), name); }
  int CallsFrom(int actor, const std::string& name) {
    int n = 0;
    for (auto& c : hub.CallLog())
      if (c.name == name && c.senderActor == actor) ++n;
    return n;
  }

  engine::LoopbackRoomHub hub;
  ironrace::GameManager* game = nullptr;
};

}  // namespace battletest
