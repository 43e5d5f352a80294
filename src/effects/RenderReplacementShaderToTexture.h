// The outline camera: renders the objects of LayerMask through a child camera into a texture of its
// camera's size, and before each render of its own camera has that texture copied through the outline
// material ("Hidden/MyOutline") into the texture its raw image shows. The copy itself is the renderer's.
#pragma once

#include <memory>
#include <string>

#include "platform/render/camera.h"
#include "platform/render/material.h"

namespace engine {
class Image;
}

namespace ironrace {

class RenderReplacementShaderToTexture : public engine::Component {
 public:
  std::string BlendShader;
  engine::TextureFormat renderTextureFormat = engine::TextureFormat::RGBA8;
  engine::FilterMode filterMode = engine::FilterMode::Bilinear;
  int renderTextureDepth = 24;
  engine::Camera::ClearFlags cameraClearFlags = engine::Camera::ClearFlags::SolidColor;
  engine::Color background{0, 0, 0, 1};
  std::string targetTexture = "_RenderTexture";
  std::shared_ptr<engine::RenderTexture> renderTexture, finalTexture;
  engine::Camera* camera = nullptr;
  engine::Image* Raw = nullptr;
  engine::Material material;
  uint32_t LayerMask = 0xFFFFFFFFu;
  int copies = 0;  // copies asked of the renderer (one before each render of the camera)

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Camera* outline_ = nullptr;
  engine::Ref<engine::Camera> watched_;  // the camera the callback hangs on, which may go first
  int callback_ = 0;
};

}  // namespace ironrace
