#version 330 core
in vec4 vColor;
in vec3 vWorld;

uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;

out vec4 fragColor;

void main() {
  float d = length(vWorld - uCameraPos);
  float fog = 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
  fragColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a);
}
