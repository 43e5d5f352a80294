// Shows rewarded videos through the video service and reports whether the player watched to the end;
// the callers grant the reward.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/services/video_ads.h"

namespace ironrace {

enum class AdsNetwork { Primary = 0, Secondary = 1 };

class AdsManager : public engine::Component, public engine::VideoAdListener {
 public:
  static inline engine::VideoAdService* Video = nullptr;  // set by the session
  static inline AdsManager* Instance = nullptr;
  static constexpr const char* kPlacement = "rewardedVideo";

  std::function<void()> RewardedVideoCallback, InterstitialCallback;
  std::function<void(bool)> FinishedVideo;
  std::vector<AdsNetwork> VideoPriority = {AdsNetwork::Primary};
  std::vector<AdsNetwork> InterstitialPriority = {AdsNetwork::Primary};

  bool IsVideoReady() const { return Video && Video->IsReady(kPlacement); }
  void ShowRewardedAd(std::function<void(bool)> HandleShowResult);

  void OnReady(const std::string&) override {}
  void OnError(const std::string&) override {}
  void OnStart(const std::string&) override {}
  void OnFinish(const std::string& placement, engine::ShowResult result) override;

  void Awake() override { Instance = this; }
  void Start() override;
  void OnDestroy() override;
};

}  // namespace ironrace
