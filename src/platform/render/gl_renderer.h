// The GL renderer: draws the engine's render state (render_world.h) with OpenGL 3.3 core, in passes:
//
//   1. opaque        meshes batched by mesh and surface, one instanced draw per batch; objects first,
//                    then the road, then the ground, so the depth test drops the hidden ground
//   2. sky           a gradient on the pixels nothing covers, at the far plane (cameras that clear to
//                    the sky and see above the horizon)
//   3. shadows       the sun's shadows: the opaque meshes flattened onto the ground along the light
//   4. transparent   meshes whose colour is not opaque, back to front
//   5. particles     every live particle as a camera-facing quad, one instanced draw per blend mode
//   6. strips        line and trail renderers as camera-facing ribbons
//   7. canvas        the interface, through the CanvasDrawer hook (canvas_hook.h)
//
// Shadows are planar because the battle's ground is flat: exact there, and one more instanced pass in
// the same framebuffer, where a shadow map's own depth pass cost Mesa's software renderer about 20 ms a
// frame (it flushes the picture on every change of framebuffer). Objects cast no shadow onto objects.
//
// It is an engine system: it draws at the drawing moment of each frame, after the cameras' pre-render
// calls, into the default framebuffer of the current GL context at the engine's screen size. Passes 1-6
// run for each camera that draws to the screen, in increasing depth; the canvas once, on top.
//
// What Mesa's software renderer pays for is pixels shaded, and it runs every branch of a shader for every
// pixel: so each surface is its own program (mesh.vert/.frag built with STYLE), lit per vertex (every face
// is flat), and only the ground and the road do work per pixel (their pattern and fog).
//
// A material's shader name picks the surface: "Standard" (lit, the default), "Ground" (procedural sand),
// "Road" (asphalt along the mesh's uv), "Unlit" (full colour, for shots and flashes), "Dissolve" (eaten
// away as its "_Amount" runs from 3 to 0), "Transparent" (drawn in pass 4 whatever its alpha). "_Glow"
// adds the colour on top of the lighting (not on the ground and the road, which no material makes glow).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/canvas_hook.h"
#include "platform/render/mesh_data.h"

namespace engine {

class Camera;
class ShaderProgram;

// The world's light and air; one per renderer.
struct SceneLook {
  Color zenith{0.28f, 0.52f, 0.88f};
  Color horizon{0.78f, 0.87f, 0.95f};
  Color fog{0.78f, 0.85f, 0.9f};
  float fogDensity = 0.0065f;                  // per world unit, beyond 20 units from the camera
  Vec3 sunDirection{-0.45f, -0.75f, 0.5f};     // where sunlight travels, when the scene has no directional light
  Color sunColor{0.88f, 0.82f, 0.7f};
  Color skyAmbient{0.46f, 0.52f, 0.62f};
  Color groundAmbient{0.34f, 0.3f, 0.26f};
  float shadowStrength = 0.32f;                // how much a shadow darkens the ground (0 to 1)
  float shadowRadius = 45;                     // world units around the camera's focus whose meshes cast
};

struct RenderStats {
  int drawCalls = 0;
  int meshInstances = 0;
  int transparentMeshes = 0;
  int particles = 0;
  int stripSegments = 0;
};

class GlRenderer : public EngineSystem {
 public:
  // Loads the shaders; the GL context must be current. Null with `error` (naming the shader file and
  // line on a compile error) when it cannot draw.
  static std::unique_ptr<GlRenderer> Create(Engine& engine, std::string& error);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // The interface drawn last; null draws none. The drawer must outlive its use here.
  void SetCanvasDrawer(CanvasDrawer* drawer) { canvas_ = drawer; }
  SceneLook& look() { return look_; }

  // The frame's drawing: the 3D passes and then the canvas, at the engine's screen size.
  void Draw() override;
  // The parts of Draw, for whoever times them.
  void DrawScene(int width, int height);
  void DrawCanvas(int width, int height);
  const RenderStats& stats() const { return stats_; }

 private:
  explicit GlRenderer(Engine& engine);
  struct Impl;
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  CanvasDrawer* canvas_ = nullptr;
  SceneLook look_;
  RenderStats stats_;
};

}  // namespace engine
