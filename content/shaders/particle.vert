#version 330 core
// Particles as quads that face the camera, one instance each. A particle is small, so its fog is worked
// out here, per corner, and not per pixel.
layout(location = 0) in vec2 aCorner;    // -1 to 1
layout(location = 1) in vec4 iCenter;    // xyz, w: size in world units
layout(location = 2) in vec4 iColor;

uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec3 uCameraPos;
uniform float uFogDensity;

out vec2 vCorner;
out vec4 vColor;
out float vFog;

void main() {
  vec3 world = iCenter.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (iCenter.w * 0.5);
  vCorner = aCorner;
  vColor = iColor;
  float d = length(world - uCameraPos);
  vFog = 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
  gl_Position = uViewProj * vec4(world, 1.0);
}
