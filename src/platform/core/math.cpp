/*
 * Implements scalar, vector, colour and quaternion helpers on GLM, plus gradient noise. The
 * functions keep no state, and the larger ones build on the small ones: interpolation goes through
 * the clamps, and rotation building goes through Normalized, whose zero result marks a direction
 * too short to use. Angles cross the interface in degrees and become radians just around the
 * trigonometric calls. Much of the branching keeps rounding errors and degenerate input away from
 * divisions, acos and asin.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself prevents overshoot and lets callers compare for arrival: with a
  // step of 3 towards 10, 0 gives 3 and 9 gives 10.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  Vec3 d = target - current;
  float len = glm::length(d);
  // The zero test matters when maxDistance is negative, where the first test fails and the
  // division below would be by zero.
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}
Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
float Magnitude(const Vec3& v) { return glm::length(v); }
float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
Vec3 Normalized(const Vec3& v) {
  float len = glm::length(v);
  // Lengths up to the threshold count as zero, which avoids blowing up rounding noise into a
  // direction.
  return len > 1e-5f ? v / len : Vec3(0);
}
float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
float Angle(const Vec3& a, const Vec3& b) {
  float denom = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
  if (denom < 1e-15f) return 0;
  // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN, hence
  // the clamp.
  return std::acos(Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float WrapAngle(float degrees) {
  // fmod keeps the sign of its input and leaves a value strictly between -360 and 360, so one
  // correction is enough: 270 becomes -90 and -190 becomes 170.
  float a = std::fmod(degrees, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  return a;
}
float DeltaAngle(float current, float target) { return WrapAngle(target - current); }
float Yaw(const Vec3& d) { return std::atan2(d.x, d.z) * kRad2Deg; }

Quat AngleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis)); }

Quat Euler(float x, float y, float z) {
  // Roll first, then pitch, then yaw: q = yaw * pitch * roll.
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}
Quat Euler(const Vec3& d) { return Euler(d.x, d.y, d.z); }

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative value can round to exactly 360, which has to become 0 to stay in
  // the half-open range.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 ToEuler(const Quat& qin) {
  Quat q = glm::normalize(qin);
  // Rotation matrix of q = Ry * Rx * Rz; read pitch from the forward's y, then yaw and roll.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]; the forward column is m[2], the up column m[1], the right column m[0].
  float sinPitch = -m[2][1];
  sinPitch = Clamp(sinPitch, -1.0f, 1.0f);
  // asin gives -90 to 90 degrees, so a pitch of -30 leaves this function as 330.
  float pitch = std::asin(sinPitch);
  float yaw, roll;
  // Yaw and roll are read from terms scaled by the cosine of pitch. Within about a quarter of a
  // degree of vertical those terms fade to rounding noise, so the other branch uses the right
  // column instead.
  if (std::fabs(sinPitch) < 0.99999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    roll = 0;
    yaw = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  Vec3 f = Normalized(forwardIn);
  if (SqrMagnitude(f) == 0) return Identity();
  Vec3 r = Cross(upIn, f);
  // A zero up vector also lands here, since its cross product is zero too.
  if (SqrMagnitude(r) < 1e-10f) {
    // Forward parallel to up: pick any right perpendicular to the forward.
    r = Cross(std::fabs(f.y) < 0.9f ? kUp : kForward, f);
  }
  r = Normalized(r);
  // Recomputing up from two perpendicular unit vectors makes the basis orthonormal even when upIn
  // was tilted towards the forward.
  Vec3 u = Cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat SlerpUnclamped(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, t); }
Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

// Turns the direction and blends the length separately: from (1,0,0) to (0,3,0) at t = 0.5, the
// direction is 45 degrees round and the length 2, giving about (1.41, 1.41, 0).
Vec3 Slerp(const Vec3& a, const Vec3& b, float t) {
  t = Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
  Vec3 na = a / la, nb = b / lb;
  float dot = Clamp(glm::dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(dot) * t;
  // The part of nb perpendicular to na; once normalized, it spans the plane of the turn together
  // with na. When it is almost zero the vectors are parallel and define no such plane.
  Vec3 rel = nb - na * dot;
  if (SqrMagnitude(rel) < 1e-12f) {
    if (dot > 0) return na * LerpUnclamped(la, lb, t);
    // Opposite directions: turn about any perpendicular axis.
    Vec3 axis = Normalized(Cross(na, std::fabs(na.y) < 0.9f ? kUp : kRight));
    return Rotate(AngleAxis(180.0f * t, axis), na) * LerpUnclamped(la, lb, t);
  }
  rel = glm::normalize(rel);
  return (na * std::cos(theta) + rel * std::sin(theta)) * LerpUnclamped(la, lb, t);
}

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. The dot is the
  // cosine of half the angle, hence the doubling below.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle <= maxDegrees || angle == 0.0f) return to;
  // The allowed share of the whole turn: with 90 degrees to go and a limit of 30, t is one third.
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }
Vec3 Forward(const Quat& q) { return q * kForward; }
Vec3 Up(const Quat& q) { return q * kUp; }
Vec3 Right(const Quat& q) { return q * kRight; }
Quat Inverse(const Quat& q) { return glm::inverse(q); }

namespace {
// Ken Perlin's reference permutation, doubled to avoid wrapping the index.
constexpr unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
// The mask also maps negative cells into the table (-1 becomes 255), and it makes the noise repeat
// every 256 units on both axes.
inline int P(int i) { return kPerm[i & 255]; }
// Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
inline float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// Dot product of the offset (x, y) with one of eight gradient directions, chosen by the low three
// bits of the hash.
inline float Grad(int h, float x, float y) {
  switch (h & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
}  // namespace

float PerlinNoise(float x, float y) {
  float fx = std::floor(x), fy = std::floor(y);
  int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  float xf = x - fx, yf = y - fy;
  float u = Fade(xf), v = Fade(yf);
  // Hashes the four cell corners; the first letter is the x side and the second the y side.
  // Adjacent cells compute the same hash for a shared corner, which keeps the noise continuous.
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
  // Each gradient gets the offset from its own corner, hence the -1 terms. At whole-number
  // coordinates the one corner with weight has a zero offset, so the result is always 0.5 there.
  float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
  float n = LerpUnclamped(x1, x2, v);  // within about [-1, 1]
  return Clamp01((n + 1.0f) * 0.5f);
}

}  // namespace engine::math
