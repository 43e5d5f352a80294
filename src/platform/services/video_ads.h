// The rewarded-video service as the game sees it. The desktop implementation plays no video: a shown
// placement finishes on a later frame with the outcome a stored setting picks ("DesktopVideoOutcome":
// "finished", the default, "skipped", "failed", or "unready" for no video ready).
#pragma once

#include <memory>
#include <string>

namespace engine {

class Engine;

enum class ShowResult { Finished, Skipped, Failed };

class VideoAdListener {
 public:
  virtual ~VideoAdListener() = default;
  virtual void OnReady(const std::string& placement) = 0;
  virtual void OnError(const std::string& message) = 0;
  virtual void OnStart(const std::string& placement) = 0;
  virtual void OnFinish(const std::string& placement, ShowResult result) = 0;
};

class VideoAdService {
 public:
  virtual ~VideoAdService() = default;
  virtual void Initialize(const std::string& gameId, VideoAdListener* listener) = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  virtual void Show(const std::string& placement) = 0;
};

std::unique_ptr<VideoAdService> MakeDesktopVideoAds(Engine& engine);

}  // namespace engine
