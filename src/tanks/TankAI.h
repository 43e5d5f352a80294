// TankAI: the opponent tank of every offline battle. It drives the route by the same rules as the
// player's tank but only simulates the fight: it keeps its own list of where the roadside enemies stand,
// engages one at a time (slowing down and turning its turret at it) for a time that depends on its
// Difficulty, on whether it leads the player, and on how far through the list it is, loses a random amount
// of health per engagement, and crosses the enemy off. It spends its energy on its equipped power-ups.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "profile/Cards.h"
#include "tanks/Tank.h"

namespace ironrace {

class PlayerTank;
class HealthBar;

class TankAI : public Tank {
 public:
  // A snapshot of one roadside enemy when the AI starts; only the position is used. Id tells entries apart.
  struct EnemyData {
    engine::Vec3 Position{0, 0, 0};
    float Health = 0;
    int Energy = 0;
    int Id = 0;
  };

  // --- tuning values ---
  float TankRange = 50;            // an enemy nearer than this can be engaged
  float BaseAttackTime = 1;        // base of an engagement's length when the curve is on
  float AttackTimeVariance = 2.7f; // variable part of an engagement's length
  float PlayerAheadBonus = 0.5f;   // weight of the AI's deficit in the length
  float PlayerBehindPenalty = 0.5f;// weight of the AI's lead in the length
  bool isVarianceRandom = true;    // the variable part is drawn from [0, AttackTimeVariance]
  bool isVarianceCurve = true;     // the variable part is shaped by progress through the enemy list
  bool isVarianceShapeU = false;   // U shape (true) or arch (false)
  uint32_t TargetLayer = 0xFFFFFFFFu;  // layers of the line-of-sight ray toward an enemy
  float SightHeight = 0.8f;        // the sight ray runs this high above both ends, clear of the ground
  float LastLegDistance = 30;      // on the last leg this near its end, no new enemy is taken
  float PowerUpRemoveRadius = 60;  // "nearby" for the power-ups that remove enemies

  // --- scene references ---
  ironrace::PlayerTank* PlayerTank = nullptr;  // fetched from the battle driver at start when unset
  HealthBar* HealthUI = nullptr;
  // Told of every power-up used, after its effect: the scene shows the kind's look on this tank with it.
  std::function<void(const EquipedPowerUp&)> PowerUpUsed;

  // --- state ---
  std::vector<EnemyData> enemies;          // not yet engaged
  std::optional<EnemyData> closestEnemy;   // being engaged
  float totalEnemies = 0;
  float waitTimer = 0;                     // seconds left of the engagement
  bool newEnemy = true;                    // the engagement has not been charged its health cost yet
  int enemyIndex = 0;                      // next candidate
  engine::Vec3 lookDirection{0, 0, 1};
  bool isTutorial = false;
  int lastPowerUpIndex = -1;
  std::vector<EquipedPowerUp> equipedPowerUps;
  int currentPowerUp = -1;                 // index in equipedPowerUps saved for; -1 none
  bool destroyed = false;
  int noDamage = 0;                        // coming engagements that cost no health
  bool tutorialLimter = false;
  float Difficulty = 0.5f;                 // higher is harder
  float location = 0;                      // progress along the route, 0..1
  std::array<int, kPowerUpTypeCount> powerUpUses{};  // uses of each kind this battle, by PowerUpTypes

  TankAI();
  ~TankAI() override;

  float diffMultiplier() const { return 1.5f - Difficulty; }

  void Die() override {}
  // Back from destruction: half health, one stop ended.
  void revive();

  // Length of an engagement before the difficulty factor, for the AI at `L`, the player at `P`, with `b`
  // enemies left (the candidate included) of `T`. Draws from the engine's random source when
  // isVarianceRandom.
  float EngagementLength(float L, float P, float b, float T) const;
  // Takes a snapshot of the roadside enemies of the battle.
  void CollectEnemies();
  // Uses the power-up saved for and draws the next one.
  void UsePowerUp();
  // Removes up to `number` enemies nearer than PowerUpRemoveRadius, never the one engaged.
  void RemoveNearbyEnemies(int number);

  void Awake() override;
  void Start() override;
  void Update() override;

 protected:
  // The steps of a frame: charging and using power-ups, being destroyed, looking for an enemy, fighting
  // it, and driving on between enemies (in the tutorial, matching the player's pace).
  void ChargePowerUp(float dt);
  void BeDestroyed();
  void LookForEnemy();
  void Engage(float dt);
  void Cruise();
  float HealthFill() const;
  // One frame's look for a candidate; true when one was taken.
  bool NextCandidate();
  void DrawNextPowerUp();
  engine::Routine HealthLoss(float value);
};

}  // namespace ironrace
