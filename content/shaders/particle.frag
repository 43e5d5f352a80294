#version 330 core
// A soft round blob with a hot centre. Outside the disc its alpha is 0, which adds nothing to the
// picture: no discard, so the depth test may run before the shading.
in vec2 vCorner;
in vec4 vColor;
in float vFog;

uniform vec3 uFogColor;
uniform float uCover;  // 1: covers what lies behind; lower: adds some of its light to it (flames, sparks)

out vec4 fragColor;

void main() {
  float r = min(dot(vCorner, vCorner), 1.0);
  float a = (1.0 - r) * (1.0 - r);
  vec3 c = mix(vColor.rgb, vec3(1.0), pow(1.0 - r, 3.0) * 0.15 * vColor.a);
  // Premultiplied: blended with (one, one minus alpha), so uCover goes from adding light to covering.
  float alpha = vColor.a * a;
  fragColor = vec4(mix(c, uFogColor, vFog) * alpha, alpha * uCover);
}
