#version 330 core
// A soft round blob with a hot centre.
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;

uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uCover;  // 1: covers what lies behind; lower: adds some of its light to it (flames, sparks)

out vec4 fragColor;

void main() {
  float r = dot(vCorner, vCorner);
  if (r > 1.0) discard;
  float a = (1.0 - r) * (1.0 - r);
  vec3 c = mix(vColor.rgb, vec3(1.0), pow(1.0 - r, 3.0) * 0.15 * vColor.a);
  float d = length(vWorld - uCameraPos);
  float fog = 1.0 - exp(-pow(max(d - 20.0, 0.0) * uFogDensity, 2.0));
  // Premultiplied: blended with (one, one minus alpha), so uCover goes from adding light to covering.
  float alpha = vColor.a * a;
  fragColor = vec4(mix(c, uFogColor, fog) * alpha, alpha * uCover);
}
