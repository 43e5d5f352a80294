/*
 * Shows a rewarded video when the service has one ready and keeps the caller's handler until
 * OnFinish, which passes it true for a Finished result and false for other results.
 */
#include "backend/AdsManager.h"

namespace ironrace {

void AdsManager::Start() {
  if (Video) Video->Initialize("ironrace-desktop", this);
}

void AdsManager::OnDestroy() {
  // Leaves the slot alone if another manager has replaced this one.
  if (Instance == this) Instance = nullptr;
}

void AdsManager::ShowRewardedAd(std::function<void(bool)> HandleShowResult) {
  for (AdsNetwork network : VideoPriority) {
    if (network == AdsNetwork::Primary && IsVideoReady()) {
      FinishedVideo = std::move(HandleShowResult);
      Video->Show(kPlacement);
      return;
    }
  }
}

void AdsManager::OnFinish(const std::string&, engine::ShowResult result) {
  const bool watched = result == engine::ShowResult::Finished;
  if (FinishedVideo) FinishedVideo(watched);
}

}  // namespace ironrace
