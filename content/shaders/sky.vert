#version 330 core
// One triangle over the whole screen at the far plane, drawn after the opaque meshes so that only the
// pixels they left are shaded; the direction of each pixel's view ray goes to the fragment shader.
uniform mat4 uInvViewProj;

out vec3 vDir;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
  vDir = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
