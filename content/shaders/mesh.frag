#version 330 core
// The surfaces of mesh.vert, one program each (STYLE). A software renderer runs every branch of a
// shader for every pixel, so each surface gets only its own code; the plain ones only pass on the
// colour their vertices worked out.
#ifndef STYLE
#define STYLE 0
#endif
#if STYLE == 1 || STYLE == 2
flat in vec4 vColor;
#else
in vec4 vColor;
#endif
#if STYLE == 1 || STYLE == 2 || STYLE == 4
in vec3 vWorld;
#endif
#if STYLE == 2
flat in vec3 vLight;
in vec2 vUv;
#endif
#if STYLE == 4
in float vAmount;
#endif

uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;

out vec4 fragColor;

#if STYLE == 1 || STYLE == 2
float hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}

float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

float Fog(vec3 p) {
  float d = length(p - uCameraPos);
  return 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
}
#endif

#if STYLE == 4
float hash3(vec3 p) {
  return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}
#endif

void main() {
#if STYLE == 1
  // Sand: large soft patches, small grains and a faint tile grid that shows speed and distance.
  // Wrapped, so the routes far from the origin keep the noise's precision; a seam every 2 km.
  vec2 p = mod(vWorld.xz, 2000.0);
  float patches = noise(p * 0.06);
  vec2 g = abs(fract(p / 10.0) - 0.5);
  float grid = smoothstep(0.47, 0.5, max(g.x, g.y));
  vec3 color = vColor.rgb * ((0.86 + 0.22 * patches) * (1.0 - 0.021 * grid));
  fragColor = vec4(mix(color, uFogColor, Fog(vWorld)), vColor.a);
#elif STYLE == 2
  // Road: uv.x across (0 to 1), uv.y along in world units. Asphalt, kerbs and a dashed middle line.
  vec3 base = vColor.rgb;
  float across = vUv.x;
  float edge = min(across, 1.0 - across);
  base *= 0.92 + 0.12 * noise(mod(vWorld.xz, 2000.0) * 0.9);
  if (edge < 0.06) base = mix(vec3(0.92, 0.91, 0.88), vec3(0.2, 0.21, 0.23), step(0.5, fract(vUv.y / 4.0)));
  else if (edge < 0.085) base *= 0.7;
  if (abs(across - 0.5) < 0.018 && fract(vUv.y / 6.0) < 0.5) base = vec3(0.92, 0.92, 0.9);
  fragColor = vec4(mix(base * vLight, uFogColor, Fog(vWorld)), vColor.a);
#elif STYLE == 4
  // Dissolving: amount 3 is gone, 0 whole; the cut glows.
  float t = clamp(vAmount / 3.0, 0.0, 1.0);
  float n = hash3(floor(vWorld * 4.0));
  if (n < t) discard;
  fragColor = n < t + 0.12 ? vec4(0.45, 0.95, 1.0, 1.0) : vColor;
#else
  fragColor = vColor;
#endif
}
