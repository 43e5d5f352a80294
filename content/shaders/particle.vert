#version 330 core
// Particles as quads that face the camera, one instance each.
layout(location = 0) in vec2 aCorner;    // -1 to 1
layout(location = 1) in vec4 iCenter;    // xyz, w: size in world units
layout(location = 2) in vec4 iColor;

uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;

out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;

void main() {
  vec3 world = iCenter.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (iCenter.w * 0.5);
  vCorner = aCorner;
  vColor = iColor;
  vWorld = world;
  gl_Position = uViewProj * vec4(world, 1.0);
}
