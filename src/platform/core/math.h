// Engine math: GLM's algebra under the engine's conventions.
//
// Space is y up, z forward, x right. Yaw is atan2(x, z) in degrees, positive turning +z toward +x.
// Euler angles are degrees applied roll (z), then pitch (x), then yaw (y). Forward of q is q * (0,0,1).
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // w, x, y, z; identity is Quat(1, 0, 0, 0)
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  bool operator==(const Color&) const = default;
};

// A ray: origin and unit direction. Cameras make them, physics casts them.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat Identity() { return Quat(1, 0, 0, 0); }

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);           // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);  // t clamped
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Color Lerp(const Color& a, const Color& b, float t);

float Distance(const Vec3& a, const Vec3& b);
float Magnitude(const Vec3& v);
float SqrMagnitude(const Vec3& v);
Vec3 Normalized(const Vec3& v);  // zero stays zero
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
// Unsigned angle in degrees between two directions, 0 when either is zero.
float Angle(const Vec3& a, const Vec3& b);

// Wraps an angle in degrees into [-180, 180].
float WrapAngle(float degrees);
// Shortest signed difference target - current in degrees, in [-180, 180].
float DeltaAngle(float current, float target);

// Yaw in degrees of a direction: atan2(x, z).
float Yaw(const Vec3& direction);

Quat Euler(float pitchX, float yawY, float rollZ);  // degrees
Quat Euler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), such that Euler(result) == q.
Vec3 ToEuler(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible; identity for zero.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat Slerp(const Quat& a, const Quat& b, float t);  // t clamped
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
Vec3 Slerp(const Vec3& a, const Vec3& b, float t);  // spherical between directions, magnitudes lerped
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Vec3 Rotate(const Quat& q, const Vec3& v);
Vec3 Forward(const Quat& q);
Vec3 Up(const Quat& q);
Vec3 Right(const Quat& q);
Quat Inverse(const Quat& q);

// Two-dimensional Perlin noise in [0, 1].
float PerlinNoise(float x, float y);

}  // namespace math
}  // namespace engine
