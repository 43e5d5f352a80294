/*
 * Start builds two textures of the camera's current pixel size, adds a child camera that draws
 * into the first, and hooks a callback that counts the renders of the main camera; OnDestroy
 * unhooks it. Without a camera Start does nothing more and callback_ stays 0.
 */
#include "effects/RenderReplacementShaderToTexture.h"

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

namespace ironrace {

void RenderReplacementShaderToTexture::Start() {
  if (!camera) camera = object().GetComponent<engine::Camera>();
  if (!camera) return;
  auto make = [this] {
    auto t = std::make_shared<engine::RenderTexture>();
    t->width = camera->pixelWidth();
    t->height = camera->pixelHeight();
    t->format = renderTextureFormat;
    t->filter = filterMode;
    return t;
  };
  renderTexture = make();
  finalTexture = make();
  if (Raw) Raw->sprite = engine::SpriteHandle{"rendertexture:" + targetTexture};
  auto* child = engine().CreateObject("Camera" + targetTexture, &object());
  outline_ = child->AddComponent<engine::Camera>();
  // CopyFrom comes first because the lines after it override part of the copied settings.
  outline_->CopyFrom(*camera);
  outline_->targetTexture = renderTexture;
  outline_->depth = camera->depth - 1;
  outline_->clearFlags = cameraClearFlags;
  outline_->backgroundColor = background;
  outline_->cullingMask = LayerMask;
  material = engine::Material("Hidden/MyOutline");
  callback_ = camera->AddPreRenderCallback([this](engine::Camera&) { ++copies; });
  watched_ = camera;
}

void RenderReplacementShaderToTexture::OnDestroy() {
  // The callback captures this, so it must not outlive the component; watched_ yields null if the
  // camera went first.
  if (engine::Camera* c = watched_.get(); c && callback_) c->RemovePreRenderCallback(callback_);
}

}  // namespace ironrace
