#version 330 core
// The sky: a gradient from the hazy horizon up to the zenith, with a glow around the sun. Below the
// horizon it keeps the fog's colour, so the far ground fades into it.
in vec3 vDir;

uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uSunDir;

out vec4 fragColor;

void main() {
  vec3 d = normalize(vDir);
  float up = d.y;
  vec3 sky = mix(uHorizon, uZenith, pow(clamp(up, 0.0, 1.0), 0.6));
  float sun = max(dot(d, uSunDir), 0.0);
  sky += vec3(1.0, 0.9, 0.7) * (pow(sun, 12.0) * 0.25 + pow(sun, 400.0) * 0.8);
  fragColor = vec4(up >= 0.0 ? sky : uFogColor, 1.0);
}
