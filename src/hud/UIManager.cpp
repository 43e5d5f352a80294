/*
 * Runs the battle screen: a short opening, then per-frame input to the player's tank, then the
 * result view and the ways out to the menu or a rematch. Start launches Opening, which either
 * wakes the tutorial or runs the versus screen and count-down into StartGame. Afterwards battle
 * code calls in to update energy, bars, marks and flashes, and these calls pass through to child
 * widgets. Nearly every widget pointer may be null and is checked before use, so a HUD with few
 * parts wired still works. At the end OpenResult shows a placeholder that ShowResult later
 * replaces with the rewards.
 */
#include "hud/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/GameSFXManager.h"
#include "battle/LevelManager.h"
#include "enemies/Enemy.h"
#include "hud/HealthUI.h"
#include "hud/InGamePopup.h"
#include "hud/MessageScript.h"
#include "hud/ProgressBarScript.h"
#include "hud/ScreenFade.h"
#include "hud/TankInfoScript.h"
#include "tanks/TargetScript.h"
#include "hud/TutorialManager.h"
#include "platform/core/settings.h"
#include "platform/ui/graphic.h"
#include "platform/ui/joystick.h"
#include "platform/ui/popup.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "powerups/PowerupButton.h"
#include "profile/GameManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
UIManager* g_instance = nullptr;

constexpr int kBattleScene = 2;

// A null object is simply skipped, so callers pass optional widgets without checking them.
void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

void PlayClip(const char* code) {
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip(code);
}
}  // namespace

UIManager* UIManager::Instance() { return g_instance; }

void UIManager::Awake() {
  g_instance = this;
  HudSink::Bind();
}

// A rematch loads the battle scene again, so a newer HUD may already have registered itself; the
// pointer is cleared only while it still names this object.
void UIManager::OnDestroy() {
  HudSink::Unbind();
  if (g_instance == this) g_instance = nullptr;
}

// References set beforehand win; only empty ones are filled from the level manager. The tank is
// taken once here, and input is ignored while it is null.
void UIManager::Start() {
  if (!levelManager) levelManager = LevelManager::Instance();
  if (!PlayerTank && levelManager) PlayerTank = levelManager->PlayerTank;
  StartRoutine(Opening());
}

// Waits for the end of the frame before reading the mode flags, so whatever other components set
// during that frame is seen. Outside the tutorial the versus routine runs beside this one, and
// both wait 1 s, so the fade-out begins about when the versus screen appears.
engine::Routine UIManager::Opening() {
  co_await engine::WaitEndOfFrame();
  if (levelManager && levelManager->IsTutorial) {
    // The battle tutorial takes over the opening, shows the HUD itself and loads the buttons itself.
    Show(MenuBtn, false);
    if (TutorialManager) TutorialManager->object().SetActive(true);
  } else {
    Show(MenuBtn, levelManager && levelManager->Mode == GameModes::Training);
    // Testing skips the versus screen and count-down: the state becomes Started and the HUD opens
    // at once.
    if (levelManager && levelManager->Testing) {
      levelManager->currentState = GameState::Started;
      StartGame();
    } else {
      StartRoutine(VersusScreen());
    }
    // Each wired button gets its own draw; when no card comes back the button is left as it was.
    if (GameManager* game = GameManager::Instance)
      for (PowerupButton* b : EquippedButtons)
        if (b)
          if (const EquipedPowerUp* card = game->DrawRandomPowerUp()) b->Init(*card);
  }
  co_await engine::WaitSeconds(1.0f);
  ScreenFadeOut(2);
}

// Timeline from its start: versus screen at 1 s, hidden at 5.5 s, StartGame at 6.5 s. The state
// already becomes Started at 5.5 s, before the count-down shows, so the HUD and the music come a
// second after the state change.
engine::Routine UIManager::VersusScreen() {
  if (GameManager* game = GameManager::Instance) {
    // A profile without a name yet (a first run, the AI in Training) still gets a line on the screen.
    PlayerName = game->Me.Name.empty() ? std::string("You") : game->Me.Name;
    PlayerPoints = std::to_string(game->Me.Trophies());
    EnemyName = game->Opponent.Name.empty() ? std::string("Opponent") : game->Opponent.Name;
    EnemyPoints = std::to_string(game->Opponent.Trophies());
  }
  co_await engine::WaitSeconds(kVersusDelay);
  Show(VSScreen, true);
  co_await engine::WaitSeconds(kVersusShown);
  Show(VSScreen, false);
  if (levelManager) levelManager->currentState = GameState::Started;
  Show(CountdownScreen, true);
  co_await engine::WaitSeconds(kCountdownShown);
  StartGame();
  Show(CountdownScreen, false);
}

// Reached from Testing as well as from the count-down. It does not set the battle state; both
// callers do that before calling it. Music plays unless the stored setting differs from 1, and a
// missing setting counts as 1.
void UIManager::StartGame() {
  ShowHUD();
  if (engine::Settings::Shared().GetInt("Music", 1) == 1)
    if (auto* sfx = GameSFXManager::Instance()) sfx->PlayMusic();
  if (GameManager* game = GameManager::Instance) game->GameStarted();
}

void UIManager::ShowHUD() {
  hudShown = true;
  Show(HUD, true);
}

void UIManager::Update() {
  auto& in = engine().input();
  // On a keyboard the arrow keys work the stick; letting go of them centres it.
  const engine::Vec2 arrows{(in.GetKey("right") ? 1.0f : 0.0f) - (in.GetKey("left") ? 1.0f : 0.0f),
                            (in.GetKey("up") ? 1.0f : 0.0f) - (in.GetKey("down") ? 1.0f : 0.0f)};
  // Opposite keys cancel out. Normalizing keeps a diagonal at length 1: right and up give about
  // (0.71, 0.71), not (1, 1).
  if (arrows != engine::Vec2(0)) Joystick.direction = glm::normalize(arrows);
  else if (arrowsHeld_) Joystick.direction = {0, 0};
  // Remembers this frame's keys so that the stick is centred just once, on the frame they are let
  // go. Centring it on every idle frame would wipe a direction set by a headless pilot.
  arrowsHeld_ = arrows != engine::Vec2(0);
  if (PlayerTank) {
    // A finger on the drawn stick wins over the keys and the pilot.
    const engine::Vec2 aim =
        JoystickWidget && JoystickWidget->isHeld() ? JoystickWidget->Direction() : Joystick.direction;
    PlayerTank->ApplyMachineGun(aim);
  }
  Keyboard();
  FadeRedFlash();
}

// Attack, charged attack and speed keys work as pairs: key down calls the same method as pressing
// the screen button, key up the same as releasing it.
void UIManager::Keyboard() {
  auto& in = engine().input();
  if (in.GetKey("l") && LevelUpPopup) LevelUpPopup->SetActive(true);
  if (in.GetKey("m")) LoadMainMenu(engine());
  if (PlayerTank) {
    if (in.GetKeyDown("a")) AttackPressed();
    if (in.GetKeyUp("a")) AttackUnPressed();
    if (in.GetKeyDown("s")) SuperAttackPressed();
    if (in.GetKeyUp("s")) SuperAttackUnPressed();
    if (in.GetKeyDown("lctrl")) FasterButtonPressed();
    if (in.GetKeyUp("lctrl")) FasterButtonUnPressed();
  }
  // Debug key: fills the result view with test rewards directly, bypassing OpenResult, so the HUD
  // stays up and the button row is not laid out.
  if (in.GetKeyDown("k")) {
    Show(ResultScreen, true);
    resultOpened = true;
    resultWin = true;
    ShowResult(true, TestRewards());
  }
}

PlayerRewards UIManager::TestRewards() {
  PlayerRewards r;
  r.Points = 25;
  r.Experience = 550;
  r.Gold = 50;
  r.BoxType = "Common";
  return r;
}

// Without a template a bare object stands in. A HealthUI found anywhere below the bar is used;
// otherwise one is added to the bar itself, so the result is never null.
HealthUI* UIManager::MakeHealthUI(const engine::Template& t, engine::SceneObject* obj) {
  engine::SceneObject* bar = t ? engine().Instantiate(t, HealthParent) : engine().CreateObject("HealthBar", HealthParent);
  HealthUI* ui = bar->GetComponentInChildren<HealthUI>(true);
  if (!ui) ui = bar->AddComponent<HealthUI>();
  ui->Set(obj);
  return ui;
}

HealthUI* UIManager::CreateHealthUI(engine::SceneObject* obj) { return MakeHealthUI(GunHealth, obj); }
HealthUI* UIManager::CreateGhostHealthUI(engine::SceneObject* obj) { return MakeHealthUI(GhostHealth, obj); }

engine::SceneObject* UIManager::MakeTargetMark() {
  engine::SceneObject* parent = TargetParent ? TargetParent : HealthParent;
  engine::SceneObject* mark = Target ? engine().Instantiate(Target, parent) : engine().CreateObject("Target", parent);
  if (!mark->GetComponentInChildren<TargetScript>(true)) mark->AddComponent<TargetScript>();
  // A mark that goes by itself (its enemy gone) leaves an empty entry: reuse it before growing.
  auto free = std::find_if(targetMarks_.begin(), targetMarks_.end(), [](const auto& m) { return !m; });
  if (free != targetMarks_.end()) *free = engine::Ref<engine::SceneObject>(mark);
  else targetMarks_.emplace_back(mark);
  return mark;
}

// Reserves twice the count: after the parked marks are added there is still room for as many again
// before the vector has to reallocate.
void UIManager::PrepareTargetMarks(std::size_t count) {
  targetMarks_.reserve(targetMarks_.size() + 2 * count);
  for (std::size_t i = 0; i < count; ++i) MakeTargetMark()->SetActive(false);
}

// A mark's own active flag is what tells free from taken. The first inactive mark is reused, and a
// new one is made only when all are in use. A target that is not an Enemy reaches Set as null,
// because the cast fails.
engine::SceneObject* UIManager::CreateTargetUI(Damagable* obj) {
  engine::SceneObject* mark = nullptr;
  for (const auto& m : targetMarks_)
    if (m && !m->activeSelf()) {
      mark = m.get();
      break;
    }
  if (mark) mark->SetActive(true);
  else mark = MakeTargetMark();
  mark->GetComponentInChildren<TargetScript>(true)->Set(dynamic_cast<Enemy*>(obj), 100);
  return mark;
}

// Switching the mark off is all it takes to free it; it stays in targetMarks_ for the next
// CreateTargetUI.
void UIManager::ReleaseTargetUI(engine::SceneObject* mark) {
  if (mark) mark->SetActive(false);
}

// On the progress bar index 0 is the player and index 1, used by SetOtherData, the opponent.
void UIManager::SetPlayerData(float progress, float health) {
  if (!ProgressBar) return;
  ProgressBar->SetTankPos(progress, 0);
  ProgressBar->SetHealth(health, 0);
}

void UIManager::SetOtherData(float progress, float health) {
  if (!ProgressBar) return;
  ProgressBar->SetTankPos(progress, 1);
  ProgressBar->SetHealth(health, 1);
}

void UIManager::ShowPlayerDamaged() {
  if (ProgressBar) ProgressBar->ShowPlayerDamaged();
}
void UIManager::ShowEnemyDamaged() {
  if (ProgressBar) ProgressBar->ShowEnemyDamaged();
}
void UIManager::ShowPlayerFire() {
  if (ProgressBar) ProgressBar->ShowPlayerFire();
}
void UIManager::ShowEnemyFire() {
  if (ProgressBar) ProgressBar->ShowEnemyFire();
}
void UIManager::ShowPlayerZapped() {
  if (ProgressBar) ProgressBar->ShowPlayerZapped();
}
void UIManager::ShowEnemyZapped() {
  if (ProgressBar) ProgressBar->ShowEnemyZapped();
}
void UIManager::ShowPlayerSlowDown(float time) {
  if (ProgressBar) ProgressBar->ShowPlayerSlowDown(time);
}
void UIManager::ShowEnemySlowDown(float time) {
  if (ProgressBar) ProgressBar->ShowEnemySlowDown(time);
}
void UIManager::ShowPlayerBlock() {
  if (ProgressBar) ProgressBar->ShowPlayerBlock();
}
void UIManager::HidePlayerBlock() {
  if (ProgressBar) ProgressBar->HidePlayerBlock();
}
void UIManager::ShowEnemyBlock() {
  if (ProgressBar) ProgressBar->ShowEnemyBlock();
}
void UIManager::HideEnemyBlock() {
  if (ProgressBar) ProgressBar->HideEnemyBlock();
}

void UIManager::ShowFireMessage() {
  if (Messages) Messages->ShowFireMessage();
}

void UIManager::ShowZapMessage() {
  if (Messages) Messages->ShowZapMessage();
}

// Examples: 2.5 gives "2", 3.5 gives "4", and -0.4 gives "0" rather than "-0". Infinity and NaN
// give "0" as well.
std::string UIManager::FormatEnergy(float energy) {
  if (!std::isfinite(energy)) return "0";
  // nearbyint rounds halves to even under the default rounding mode; + 0 turns -0 into 0.
  const double v = std::nearbyint(static_cast<double>(energy)) + 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Buttons and the text get the new value directly; TankInfo is only told that something changed.
void UIManager::EnergyChanged(float energy) {
  for (PowerupButton* b : EquippedButtons)
    if (b) b->SetEnergy(energy);
  if (TankInfo) TankInfo->EnergyChanged();
  EnergyText = FormatEnergy(energy);
}

void UIManager::HealthChanged() {
  if (TankInfo) TankInfo->ChangeHealth();
}

void UIManager::UpdateStartingTimer(float timeLeft) { startingTimer = timeLeft > 0 ? "Get Ready" : ""; }

// The counter goes up even when there is no flash image, so hits can be counted in a HUD without
// looks.
void UIManager::ShowRedffect() {
  ++redEffects;
  if (!RedEffect) return;
  // The flash shows at once and fades away again; a new hit restarts it.
  RedEffect->object().SetActive(true);
  RedEffect->color.a = kRedFlashAlpha;
  redFlashLeft_ = kRedFlashSeconds;
}

// Alpha falls in a straight line with the time left: at 0.175 s of 0.35 s it is 0.45 * 0.5 =
// 0.225. At zero the image is switched off, and later frames return at the first test.
void UIManager::FadeRedFlash() {
  if (redFlashLeft_ <= 0 || !RedEffect) return;
  redFlashLeft_ -= engine::DeltaTime();
  if (redFlashLeft_ <= 0) {
    redFlashLeft_ = 0;
    RedEffect->color.a = 0;
    RedEffect->object().SetActive(false);
    return;
  }
  RedEffect->color.a = kRedFlashAlpha * redFlashLeft_ / kRedFlashSeconds;
}

void UIManager::OpenResult(bool win) {
  Show(HUD, false);
  hudShown = false;
  resultOpened = true;
  resultWin = win;
  ResultTitle = win ? "Victory" : "Defeat";
  ResultRewards = "Counting your rewards...";
  Show(MenuBtn, false);  // the result has its own way to the menu
  // Must come before the row is collected, since only active buttons take a place in it.
  Show(RematchBtn, levelManager && levelManager->IsOnline());
  // The shown buttons in one centred row.
  std::vector<engine::SceneObject*> row;
  // Tests each button's own flag, because the result screen that holds them may still be hidden at
  // this point.
  for (engine::SceneObject* b : ResultButtons)
    if (b && b->activeSelf()) row.push_back(b);
  for (std::size_t i = 0; i < row.size(); ++i) {
    auto& rt = engine::RectTransform::Of(*row[i]);
    // Centres the row on x = 0: three buttons land at -300, 0 and 300, two at -150 and 150. The
    // height of each is kept.
    const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(row.size() - 1)) * kResultButtonStep;
    rt.SetAnchoredPosition({x, rt.anchoredPosition().y});
  }
  Show(ResultScreen, true);
}

// Also stores the rewards in myRewards, which WatchVideo reads later. A loss of trophies carries
// its own minus sign, so "+" is added only from zero up: 25 gives "+25", -5 gives "-5". The chest
// line is left out when there is no box type.
void UIManager::ShowResult(bool win, const PlayerRewards& rewards) {
  resultShown = true;
  resultWin = win;
  myRewards = rewards;
  ResultTitle = win ? "Victory" : "Defeat";
  ResultRewards = "Gold +" + std::to_string(rewards.Gold) + "\nExperience +" + std::to_string(rewards.Experience) +
                  "\nTrophies " + (rewards.Points >= 0 ? "+" : "") + std::to_string(rewards.Points) +
                  (rewards.BoxType.empty() ? std::string() : "\nChest: " + rewards.BoxType);
}

void UIManager::RematchRequest() { Show(RematchDialogue, true); }

void UIManager::ShowEndTutorial() {
  endTutorialShown = true;
  Show(HUD, false);
  hudShown = false;
  if (TutorialManager) {
    // The tutorial object may still be inactive, so it is switched on before its final panel is
    // asked for.
    TutorialManager->object().SetActive(true);
    TutorialManager->ShowFinalPanel();
  }
}

void UIManager::GoToMenu() {
  ScreenFadeIn(2, [this] { LoadMainMenu(engine()); });
}

void UIManager::MenuClicked() {
  // Leaves before the freeze: with no popup there would be no answer to set the time scale back to
  // 1.
  if (!GoToMainMenu) return;
  engine().time().timeScale = 0;
  GoToMainMenu->ShowWithMessage(
      kLeaveQuestion,
      [this] {
        // The fade runs on real time while the game stands still; the game runs again before the menu.
        ScreenFadeIn(2, [this] {
          engine().time().timeScale = 1;
          LoadMainMenu(engine());
        });
      },
      [this] { engine().time().timeScale = 1; });
}

void UIManager::WatchVideo() {
  Show(ResultScreen, false);
  // The video's answer can come much later, so the callback holds a Ref, which turns null with the
  // HUD, instead of a raw this that would dangle.
  engine::Ref<UIManager> self(this);
  auto done = [self](bool watched) {
    UIManager* ui = self.get();
    if (!ui) return;  // the answer came after the battle scene was left
    if (watched)
      if (GameManager* game = GameManager::Instance) game->AddSoftcurrency(ui->myRewards.Gold);
    if (ui->DoubledGold) ui->DoubledGold->Show(ui->myRewards.Gold);
    PlayClip("Double");
  };
  if (ShowRewardedAd)
    ShowRewardedAd(done);
  else
    done(false);
}

void UIManager::Rematch() {
  Show(WaitingScreen, true);
  if (levelManager) levelManager->SendMessageToOther("RematchRequest");
}

// The answer goes out before the scene load, while this battle's level manager is still there to
// send it.
void UIManager::AcceptRematch() {
  if (levelManager) levelManager->SendMessageToOther("AcceptRematch");
  engine().LoadScene(kBattleScene);
}

void UIManager::DeclineRematch() {
  if (levelManager) levelManager->SendMessageToOther("DeclineRematch");
  LoadMainMenu(engine());
}

// Only raises a flag that stays set until AttackUnPressed clears it, so each press needs its
// release.
void UIManager::AttackPressed() {
  if (PlayerTank) PlayerTank->IsAttack = true;
}
void UIManager::AttackUnPressed() {
  if (PlayerTank) PlayerTank->IsAttack = false;
}
void UIManager::SuperAttackPressed() {
  if (PlayerTank) PlayerTank->StartChargedAttack();
}
void UIManager::SuperAttackUnPressed() {
  if (PlayerTank) PlayerTank->ChargedAttack();
}
void UIManager::FasterButtonPressed() {
  if (PlayerTank) PlayerTank->SpeedUp();
}
void UIManager::FasterButtonUnPressed() {
  if (PlayerTank) PlayerTank->SpeedDown();
}

void UIManager::StartState() {
  if (levelManager) levelManager->currentState = GameState::Started;
}

// Reaches direct children of the holder only; those without a Button are passed over.
void UIManager::SetTankButtons(bool interactable) {
  if (!PowerUpsHolder) return;
  for (engine::SceneObject* child : PowerUpsHolder->children())
    if (auto* b = child->GetComponent<engine::Button>()) b->interactable = interactable;
}

void UIManager::DisableTankButtons() { SetTankButtons(false); }
void UIManager::EnableTankButtons() { SetTankButtons(true); }

}  // namespace ironrace
