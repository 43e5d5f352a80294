#version 330 core
// A soft round blob with a hot centre.
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;

uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;

out vec4 fragColor;

void main() {
  float r = dot(vCorner, vCorner);
  if (r > 1.0) discard;
  float a = (1.0 - r) * (1.0 - r);
  vec3 c = mix(vColor.rgb, vec3(1.0), (1.0 - r) * (1.0 - r) * 0.35 * vColor.a);
  float d = length(vWorld - uCameraPos);
  float fog = 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
  fragColor = vec4(mix(c, uFogColor, fog), vColor.a * a);
}
