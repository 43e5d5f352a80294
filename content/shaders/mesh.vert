#version 330 core
// Meshes drawn instanced: one instance per renderer, its world matrix, normal matrix, colour and effect
// parameters coming with it.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iParams;  // x: dissolve amount, y: glow

uniform mat4 uViewProj;
uniform mat4 uFlatten;  // identity, or the squash onto the ground of the shadow pass

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vParams;
out vec3 vLocal;

void main() {
  vec4 world = uFlatten * iModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vColor = aColor * iColor;
  vUv = aUv;
  vParams = iParams;
  vLocal = aPosition;
  gl_Position = uViewProj * world;
}
