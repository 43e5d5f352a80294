#version 330 core
// Meshes drawn instanced: one instance per renderer, its world matrix, normal matrix, colour and effect
// parameters coming with it. The renderer builds one program per surface, defining STYLE:
// 0 plain, 1 the ground's sand, 2 the road, 3 unlit glow, 4 dissolving, 5 a shadow on the ground.
//
// Every face is flat (one normal per triangle), so lighting a vertex lights its whole face exactly: the
// light is worked out here, once per vertex, and not once per pixel. So is the fog of the meshes the
// size of a tank or a tower, across which it hardly changes; the ground and the road reach to the
// horizon and fog per pixel.
#ifndef STYLE
#define STYLE 0
#endif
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
uniform mat4 uFlatten;  // the squash onto the ground of the shadow pass
uniform vec3 uSunDir;   // toward the sun
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uShadowAlpha;

// STYLE 0, 3, 4, 5: the finished colour, fogged. 1: the lit sand before its pattern. 2: the road unlit.
// The ground and the road are one colour all over: flat, so no pixel pays for interpolating it.
#if STYLE == 1 || STYLE == 2
flat out vec4 vColor;
#else
out vec4 vColor;
#endif
#if STYLE == 1 || STYLE == 2 || STYLE == 4
out vec3 vWorld;
#endif
#if STYLE == 2
flat out vec3 vLight;  // what lights the road, whose kerbs replace its own colour (vColor)
out vec2 vUv;
#endif
#if STYLE == 4
out float vAmount;
#endif

float Fog(vec3 p) {
  float d = length(p - uCameraPos);
  return 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
}

void main() {
#if STYLE == 5
  vec4 world = uFlatten * iModel * vec4(aPosition, 1.0);
  vColor = vec4(0.08, 0.07, 0.12, uShadowAlpha * (1.0 - Fog(world.xyz)));
#else
  vec4 world = iModel * vec4(aPosition, 1.0);
  vec4 base = aColor * iColor;
#if STYLE == 3
  vec3 light = vec3(1.0);
#else
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * max(dot(n, uSunDir), 0.0);
#endif
#if STYLE == 1
  vColor = vec4(base.rgb * light, base.a);
#elif STYLE == 2
  vColor = base;
  vLight = light;
  vUv = aUv;
#else
  vec3 color = base.rgb * light + base.rgb * iParams.y;
  vColor = vec4(mix(color, uFogColor, Fog(world.xyz)), base.a);
#endif
#if STYLE == 4
  vAmount = iParams.x;
#endif
#if STYLE == 1 || STYLE == 2 || STYLE == 4
  vWorld = world.xyz;
#endif
#endif
  gl_Position = uViewProj * world;
}
