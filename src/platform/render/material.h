// A material: the look of a renderer. Colour, a main texture with its offset and scale, and named
// float and colour properties that shaders read ("_Amount", "_GlowIntensity", ...).
//
// A material is a plain value. Every renderer owns its own copy, so changing one renderer's colour
// never changes another's, also when both were built from the same template.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace engine {

struct Sprite;

class Material {
 public:
  Material() = default;
  explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

  std::string shader = "Standard";
  Color color = Color::White();
  std::shared_ptr<const Sprite> mainTexture;  // none: the colour alone
  Vec2 mainTextureOffset{0, 0};               // in texture widths, wraps around
  Vec2 mainTextureScale{1, 1};

  // Named properties. Reading one that was never set gives the default (0, or white).
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name, float defaultValue = 0) const;
  bool HasFloat(std::string_view name) const;
  void SetColor(std::string_view name, const Color& value);
  Color GetColor(std::string_view name, const Color& defaultValue = Color::White()) const;
  bool HasColor(std::string_view name) const;
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
};

}  // namespace engine
