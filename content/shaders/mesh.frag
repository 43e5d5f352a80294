#version 330 core
// Flat-shaded, sunlit meshes with a sky-and-ground ambient and distance fog. uStyle picks the surface:
// 0 plain, 1 the ground's procedural sand, 2 the road, 3 unlit glow, 4 dissolving, 5 a shadow on the ground.
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vParams;
in vec3 vLocal;

uniform int uStyle;
uniform vec3 uSunDir;      // toward the sun
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uShadowAlpha;

out vec4 fragColor;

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

float hash3(vec3 p) {
  return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}

vec3 surface() {
  vec3 base = vColor.rgb;
  if (uStyle == 1) {
    // Sand: large soft patches, small grains and a faint tile grid that shows speed and distance.
    // Wrapped, so the routes far from the origin keep the noise's precision; a seam every 2 km.
    vec2 p = mod(vWorld.xz, 2000.0);
    float patches = noise(p * 0.06);
    vec2 g = abs(fract(p / 10.0) - 0.5);
    float grid = smoothstep(0.47, 0.5, max(g.x, g.y));
    base *= 0.86 + 0.22 * patches;
    base = mix(base, base * 0.93, grid * 0.3);
  } else if (uStyle == 2) {
    // Road: uv.x across (0 to 1), uv.y along in world units. Asphalt, kerbs and a dashed middle line.
    float across = vUv.x;
    float edge = min(across, 1.0 - across);
    base *= 0.92 + 0.12 * noise(mod(vWorld.xz, 2000.0) * 0.9);
    if (edge < 0.06) base = mix(vec3(0.92, 0.91, 0.88), vec3(0.2, 0.21, 0.23), step(0.5, fract(vUv.y / 4.0)));
    else if (edge < 0.085) base *= 0.7;
    if (abs(across - 0.5) < 0.018 && fract(vUv.y / 6.0) < 0.5) base = vec3(0.92, 0.92, 0.9);
  }
  return base;
}

void main() {
  if (uStyle == 5) {
    float d = length(vWorld - uCameraPos);
    float fog = 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
    fragColor = vec4(0.08, 0.07, 0.12, uShadowAlpha * (1.0 - fog));
    return;
  }
  if (uStyle == 4) {
    // Dissolving: amount 3 is gone, 0 whole; the cut glows.
    float t = clamp(vParams.x / 3.0, 0.0, 1.0);
    float n = hash3(floor(vWorld * 4.0));
    if (n < t) discard;
    if (n < t + 0.12) {
      fragColor = vec4(0.45, 0.95, 1.0, 1.0);
      return;
    }
  }
  vec3 base = surface();
  vec3 color;
  if (uStyle == 3) {
    color = base;
  } else {
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    color = base * (ambient + uSunColor * sun);
  }
  color += vColor.rgb * vParams.y;
  float d = length(vWorld - uCameraPos);
  float fog = 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
  fragColor = vec4(mix(color, uFogColor, fog), vColor.a);
}
