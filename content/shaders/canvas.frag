#version 330 core
// Sprites are premultiplied RGBA; glyphs are coverage in the red channel. Blending is
// ONE, ONE_MINUS_SRC_ALPHA.
in vec2 vUv;
in vec4 vColor;
in float vGlyph;

uniform sampler2D uSprites;
uniform sampler2D uGlyphs;

out vec4 fragColor;

void main() {
  if (vGlyph > 0.5) {
    fragColor = vColor * texture(uGlyphs, vUv).r;
  } else {
    fragColor = vColor * texture(uSprites, vUv);
  }
}
