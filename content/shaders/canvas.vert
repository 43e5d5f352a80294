#version 330 core
// The interface canvas: positions in viewport pixels (origin lower left), colours with straight alpha.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGlyph;

uniform vec2 uViewport;

out vec2 vUv;
out vec4 vColor;
out float vGlyph;

void main() {
  gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  // Premultiplied from here on, as the sprite atlas is.
  vColor = vec4(aColor.rgb * aColor.a, aColor.a);
  vGlyph = aGlyph;
}
