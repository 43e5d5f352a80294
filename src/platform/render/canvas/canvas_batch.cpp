#include "platform/render/canvas/canvas_batch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/render_world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "platform/ui/ui_system.h"

namespace engine::canvas {

namespace {

constexpr int kMaxTiles = 4096;          // a tiled image of a tiny sprite over a huge rectangle stays cheap
constexpr int kMaxRepeats = 256;         // copies of a repeating middle along one side
constexpr float kItalicSlant = 0.21f;    // about 12 degrees, drawn as a shear of the upright glyph
constexpr float kPi = 3.14159265358979323846f;
constexpr double kCaretBlink = 0.5;      // seconds on, then as long off

using Polygon = std::vector<Vec2>;

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Keeps the part of a convex polygon where dot(n, p - origin) >= 0 (Sutherland-Hodgman, one edge).
Polygon Clip(const Polygon& in, Vec2 origin, Vec2 n) {
  Polygon out;
  if (in.empty()) return out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Vec2 a = in[i], b = in[(i + 1) % in.size()];
    const float da = glm::dot(n, a - origin), db = glm::dot(n, b - origin);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

const Polygon kUnitSquare{{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// The visible part of a filled image in its unit square (x right, y up), as convex polygons. Radial
// fills sweep from the origin's edge or corner; angles are measured in the unit square, so a fill of
// 0.5 always covers half of the image whatever its aspect.
std::vector<Polygon> FillPolygons(FillMethod method, int origin, bool clockwise, float amount) {
  if (amount <= 0) return {};
  if (amount >= 1) return {kUnitSquare};
  switch (method) {
    case FillMethod::Horizontal:
      return {origin == 1 ? Clip(kUnitSquare, {1 - amount, 0}, {1, 0}) : Clip(kUnitSquare, {amount, 0}, {-1, 0})};
    case FillMethod::Vertical:
      return {origin == 1 ? Clip(kUnitSquare, {0, 1 - amount}, {0, 1}) : Clip(kUnitSquare, {0, amount}, {0, -1})};
    default:
      break;
  }
  const int o = ((origin % 4) + 4) % 4;
  Vec2 pivot;
  float centre;  // direction in the middle of the whole sweep, degrees counter-clockwise from +x
  float sweep;
  if (method == FillMethod::Radial90) {
    static constexpr std::array<Vec2, 4> kCorner{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};  // BL, TL, TR, BR
    static constexpr std::array<float, 4> kDiag{45, -45, -135, 135};
    pivot = kCorner[o];
    centre = kDiag[o];
    sweep = 90;
  } else if (method == FillMethod::Radial180) {
    static constexpr std::array<Vec2, 4> kEdge{{{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}}};  // bottom, left, top, right
    static constexpr std::array<float, 4> kNormal{90, 0, -90, 180};
    pivot = kEdge[o];
    centre = kNormal[o];
    sweep = 180;
  } else {
    static constexpr std::array<float, 4> kStart{-90, 0, 90, 180};  // bottom, right, top, left
    pivot = {0.5f, 0.5f};
    centre = kStart[o] - 180;
    sweep = 360;
  }
  const float shown = sweep * amount;
  // Clockwise runs from the sweep's counter-clockwise end back by `shown`; counter-clockwise the other way.
  const float lo = clockwise ? centre + sweep * 0.5f - shown : centre - sweep * 0.5f;
  const float hi = lo + shown;
  std::vector<Polygon> out;
  // Pieces of at most 90 degrees are convex wedges: two half-planes each.
  const int pieces = std::max(1, static_cast<int>(std::ceil(shown / 90.0f - 1e-4f)));
  for (int i = 0; i < pieces; ++i) {
    const float a = (lo + (hi - lo) * static_cast<float>(i) / pieces) * kPi / 180;
    const float b = (lo + (hi - lo) * static_cast<float>(i + 1) / pieces) * kPi / 180;
    const Vec2 da(std::cos(a), std::sin(a)), db(std::cos(b), std::sin(b));
    Polygon p = Clip(kUnitSquare, pivot, {-da.y, da.x});
    p = Clip(p, pivot, {db.y, -db.x});
    if (p.size() >= 3) out.push_back(std::move(p));
  }
  return out;
}

bool HasBorder(const SpriteAtlas::Entry& e) {
  return !e.placeholder && (e.border.x > 0 || e.border.y > 0 || e.border.z > 0 || e.border.w > 0);
}

// The part of `r` a sprite of `size` covers at its own aspect, placed by the rectangle's pivot.
UiRect PreserveAspect(UiRect r, Vec2 size, Vec2 pivot) {
  if (!(size.x > 0 && size.y > 0 && r.width > 0 && r.height > 0)) return r;
  const float want = size.x / size.y;
  if (r.width / r.height > want) {
    const float w = r.height * want;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  } else {
    const float h = r.width / want;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  }
  return r;
}

}  // namespace

void CanvasMesh::Clear() {
  vertices.clear();
  indices.clear();
  commands.clear();
  spans.clear();
}

const CanvasSpan* CanvasMesh::SpanOf(const Graphic* g) const {
  for (const CanvasSpan& s : spans)
    if (s.graphic == g) return &s;
  return nullptr;
}

// Where one graphic's triangles go: its object's matrix, the viewport scale, its colour.
struct CanvasBuilder::Target {
  Engine& engine;
  CanvasMesh& mesh;
  Vec2 pixelScale;
  Mat4 m{1};
  Color color;

  Vec2 ToViewport(Vec2 local) const {
    const Vec4 w = m * Vec4(local, 0, 1);
    return {w.x * pixelScale.x, w.y * pixelScale.y};
  }
  // Viewport pixels per local unit along the object's own axes.
  Vec2 UnitScale() const {
    return {glm::length(Vec2(m[0])) * pixelScale.x, glm::length(Vec2(m[1])) * pixelScale.y};
  }
  bool AxisAligned() const { return std::abs(m[0].y) < 1e-6f && std::abs(m[1].x) < 1e-6f && m[0].x > 0 && m[1].y > 0; }

  // Starts triangles on the given pages (-1: any), opening a new command when a page changes.
  void Use(int spritePage, int glyphPage) {
    auto& cmds = mesh.commands;
    const auto first = static_cast<uint32_t>(mesh.indices.size());
    if (!cmds.empty()) {
      CanvasCommand& c = cmds.back();
      const bool spriteOk = spritePage < 0 || c.spritePage < 0 || c.spritePage == spritePage;
      const bool glyphOk = glyphPage < 0 || c.glyphPage < 0 || c.glyphPage == glyphPage;
      if (spriteOk && glyphOk) {
        if (spritePage >= 0) c.spritePage = spritePage;
        if (glyphPage >= 0) c.glyphPage = glyphPage;
        return;
      }
    }
    cmds.push_back({spritePage, glyphPage, first, 0});
  }
  uint32_t Vertex(Vec2 viewport, Vec2 uv, Color c, float glyph) {
    mesh.vertices.push_back({viewport, uv, c, glyph});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
    mesh.commands.back().indexCount += 3;
  }
  // A convex polygon in the unit square of `r`, textured by the sprite region over the whole square.
  void Polygon(const std::vector<Vec2>& unit, const UiRect& r, const AtlasRegion& uv) {
    if (unit.size() < 3) return;
    Use(uv.page, -1);
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (Vec2 p : unit)
      Vertex(ToViewport(r.min() + p * r.size()), {uv.u0 + p.x * (uv.u1 - uv.u0), uv.v1 + p.y * (uv.v0 - uv.v1)}, color, 0);
    for (uint32_t i = 1; i + 1 < unit.size(); ++i) Triangle(base, base + i, base + i + 1);
  }
  void Quad(const UiRect& r, const AtlasRegion& uv) { Polygon(kUnitSquare, r, uv); }
  // Nine quads: the corners keep the sprite's border sizes, edges and middle stretch. A rectangle too
  // small for the borders shrinks them in proportion. A middle that repeats is drawn as whole copies of
  // the sprite's middle, as many as come nearest its own size, each stretched a little to fill exactly.
  void Sliced(const UiRect& r, const SpriteAtlas::Entry& e) {
    const Vec4 b = e.border;
    float l = b.x, bo = b.y, rr = b.z, tp = b.w;
    if (l + rr > r.width) { const float f = r.width / (l + rr); l *= f; rr *= f; }
    if (bo + tp > r.height) { const float f = r.height / (bo + tp); bo *= f; tp *= f; }
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - tp, r.yMax()};
    const AtlasRegion& uv = e.region;
    const float us[4] = {uv.u0, uv.u0 + (uv.u1 - uv.u0) * b.x / e.size.x, uv.u1 - (uv.u1 - uv.u0) * b.z / e.size.x, uv.u1};
    const float vs[4] = {uv.v1, uv.v1 + (uv.v0 - uv.v1) * b.y / e.size.y, uv.v0 - (uv.v0 - uv.v1) * b.w / e.size.y, uv.v0};
    auto copies = [](bool repeat, float drawn, float own) {
      if (!repeat || !(own > 0)) return 1;
      return std::clamp(static_cast<int>(std::lround(drawn / own)), 1, kMaxRepeats);
    };
    const int nx = copies(e.repeatX, xs[2] - xs[1], e.size.x - b.x - b.z);
    const int ny = copies(e.repeatY, ys[2] - ys[1], e.size.y - b.y - b.w);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const UiRect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        if (!(cell.width > 0 && cell.height > 0)) continue;
        const int cx = i == 1 ? nx : 1, cy = j == 1 ? ny : 1;
        for (int y = 0; y < cy; ++y)
          for (int x = 0; x < cx; ++x) {
            const UiRect piece{cell.x + cell.width * static_cast<float>(x) / static_cast<float>(cx),
                               cell.y + cell.height * static_cast<float>(y) / static_cast<float>(cy),
                               cell.width / static_cast<float>(cx), cell.height / static_cast<float>(cy)};
            Quad(piece, {uv.page, us[i], vs[j + 1], us[i + 1], vs[j]});
          }
      }
  }
};

void CanvasBuilder::Build(Engine& engine, int viewportW, int viewportH, CanvasMesh& out) {
  Build(engine, engine.Service<UiSystem>().DrawList(), viewportW, viewportH, out);
}

void CanvasBuilder::Build(Engine& engine, const std::vector<Graphic*>& graphics, int viewportW, int viewportH,
                          CanvasMesh& out) {
  out.Clear();
  out.viewportWidth = std::max(1, viewportW);
  out.viewportHeight = std::max(1, viewportH);
  const Vec2 pixelScale(static_cast<float>(out.viewportWidth) / static_cast<float>(std::max(1, engine.screenWidth())),
                        static_cast<float>(out.viewportHeight) / static_cast<float>(std::max(1, engine.screenHeight())));
  Target t{engine, out, pixelScale, Mat4(1), Color::White()};
  // The text being typed into shows a blinking caret after its last character.
  const Text* typing = nullptr;
  if (UiSystem* ui = engine.ServiceIfAny<UiSystem>())
    if (SceneObject* sel = ui->selected())
      if (auto* field = sel->GetComponent<TextField>(); field && field->isFocused() &&
                                                        std::fmod(engine.time().unscaledTime, 2 * kCaretBlink) < kCaretBlink)
        typing = field->textComponent.get();
  for (Graphic* g : graphics) {
    if (!g || g->IsDestroyed()) continue;
    t.color = g->drawColor();
    if (!(t.color.a > 0)) continue;  // nothing to see (also not a number)
    t.m = g->object().localToWorld();
    CanvasSpan span{g, static_cast<uint32_t>(out.vertices.size()), 0, static_cast<uint32_t>(out.indices.size()), 0};
    if (auto* img = dynamic_cast<Image*>(g)) AddImage(*img, t);
    else if (auto* text = dynamic_cast<Text*>(g)) {
      AddText(*text, t);
      if (text == typing) AddCaret(*text, t);
    }
    else t.Quad(g->rectTransform().rect(), sprites_.White().region);
    span.vertexCount = static_cast<uint32_t>(out.vertices.size()) - span.firstVertex;
    span.indexCount = static_cast<uint32_t>(out.indices.size()) - span.firstIndex;
    if (span.indexCount > 0) out.spans.push_back(span);
  }
  for (CanvasCommand& c : out.commands) {
    c.spritePage = std::max(0, c.spritePage);
    c.glyphPage = std::max(0, c.glyphPage);
  }
}

void CanvasBuilder::AddImage(Image& img, Target& t) {
  RectTransform& rt = img.rectTransform();
  UiRect r = rt.rect();
  if (!(r.width > 0 && r.height > 0)) return;
  const SpriteAtlas::Entry* e = &sprites_.White();
  std::shared_ptr<const Sprite> sprite;
  if (!img.sprite.empty()) sprite = RenderWorld::Of(t.engine).LoadSprite(img.sprite.path);
  const bool pictured = sprite && !sprite->isPlaceholder;
  const Vec2 unit = t.UnitScale();
  const float unitPx = std::max(unit.x, unit.y);

  auto simpleRect = [&]() {
    return pictured && img.preserveAspect
               ? PreserveAspect(r, Vec2(static_cast<float>(sprite->width), static_cast<float>(sprite->height)), rt.pivot())
               : r;
  };
  auto fitScale = [&](const UiRect& drawn) {
    if (!pictured) return 1.0f;
    return std::max(drawn.width * unit.x / static_cast<float>(sprite->width), drawn.height * unit.y / static_cast<float>(sprite->height));
  };

  switch (img.type) {
    case ImageType::Simple: {
      const UiRect drawn = simpleRect();
      if (pictured) e = &sprites_.Get(*sprite, fitScale(drawn));
      t.Quad(drawn, e->region);
      return;
    }
    case ImageType::Filled: {
      const bool linear = img.fillMethod == FillMethod::Horizontal || img.fillMethod == FillMethod::Vertical;
      if (pictured && linear && HasBorder(sprites_.Get(*sprite, unitPx))) {
        // A sliced bar keeps its rounded ends at any fill: the filled part is drawn as a sliced image.
        const float f = img.fill();
        if (f <= 0) return;
        UiRect part = r;
        if (img.fillMethod == FillMethod::Horizontal) {
          part.width = r.width * f;
          if (img.fillOrigin == 1) part.x = r.xMax() - part.width;
        } else {
          part.height = r.height * f;
          if (img.fillOrigin == 1) part.y = r.yMax() - part.height;
        }
        t.Sliced(part, sprites_.Get(*sprite, unitPx));
        return;
      }
      const UiRect drawn = simpleRect();
      if (pictured) e = &sprites_.Get(*sprite, fitScale(drawn));
      for (const auto& p : FillPolygons(img.fillMethod, img.fillOrigin, img.fillClockwise, img.fill()))
        t.Polygon(p, drawn, e->region);
      return;
    }
    case ImageType::Sliced: {
      if (pictured) e = &sprites_.Get(*sprite, unitPx);
      if (pictured && HasBorder(*e)) t.Sliced(r, *e);
      else t.Quad(r, e->region);
      return;
    }
    case ImageType::Tiled: {
      if (pictured) e = &sprites_.Get(*sprite, unitPx);
      Vec2 tile = pictured ? e->size : Vec2(r.width, r.height);
      if (!(tile.x > 0 && tile.y > 0)) return;
      // Too many tiles: grow them until the count is bounded.
      while (std::ceil(r.width / tile.x) * std::ceil(r.height / tile.y) > kMaxTiles) tile *= 2.0f;
      const AtlasRegion& uv = e->region;
      for (float y = r.yMin(); y < r.yMax() - 1e-4f; y += tile.y)
        for (float x = r.xMin(); x < r.xMax() - 1e-4f; x += tile.x) {
          const float w = std::min(tile.x, r.xMax() - x), h = std::min(tile.y, r.yMax() - y);
          // A cut tile shows the lower-left part of the sprite.
          const float fu = w / tile.x, fv = h / tile.y;
          t.Quad({x, y, w, h}, {uv.page, uv.u0, uv.v1 + (uv.v0 - uv.v1) * fv, uv.u0 + (uv.u1 - uv.u0) * fu, uv.v1});
        }
      return;
    }
  }
}

void CanvasBuilder::AddCaret(Text& text, Target& t) {
  const TextLayout& layout = text.layout();
  const UiRect r = text.rectTransform().rect();
  const float size = static_cast<float>(std::max(1, layout.fontSize));
  float x, top, height;
  if (!layout.glyphs.empty() && !layout.lines.empty()) {
    const TextGlyph& last = layout.glyphs.back();
    x = last.position.x + last.advance;
    top = layout.lines.back().top;
    height = layout.lines.back().height;
  } else {
    // An empty field: where its first character will go.
    const int h = static_cast<int>(text.alignment) % 3, v = static_cast<int>(text.alignment) / 3;
    height = layout.font ? layout.font->LineHeight(size) : size;
    x = h == 0 ? r.xMin() : h == 1 ? r.center().x : r.xMax();
    top = v == 0 ? r.yMax() : v == 1 ? r.center().y + height * 0.5f : r.yMin() + height;
  }
  const float w = std::max(1.0f, size * 0.08f);
  t.Quad({x + w * 0.5f, top - height * 0.9f, w, height * 0.8f}, sprites_.White().region);
}

void CanvasBuilder::AddText(Text& text, Target& t) {
  const TextLayout& layout = text.layout();
  if (!layout.font || !layout.font->hasFace() || layout.glyphs.empty()) return;
  const Vec2 unit = t.UnitScale();
  const float wanted = static_cast<float>(layout.fontSize) * unit.y;
  if (!(wanted > 0.25f) || !std::isfinite(wanted)) return;
  const int px = static_cast<int>(std::lround(std::min(wanted, static_cast<float>(GlyphAtlas::kMaxPixelSize))));
  // Glyphs at their raster size sit on whole pixels, so upright text stays crisp.
  const bool snap = t.AxisAligned() && std::abs(wanted - static_cast<float>(px)) < 0.5f;
  for (const TextGlyph& g : layout.glyphs) {
    const GlyphAtlas::Glyph* a = glyphs_.Get(*layout.font, g.glyphIndex, px, g.bold);
    if (!a || a->width == 0 || a->height == 0) continue;
    const float k = static_cast<float>(layout.fontSize) / static_cast<float>(a->pixelSize);  // local units per raster pixel
    const float x0 = g.position.x + static_cast<float>(a->left) * k, x1 = x0 + static_cast<float>(a->width) * k;
    const float y1 = g.position.y + static_cast<float>(a->top) * k, y0 = y1 - static_cast<float>(a->height) * k;
    const float slant = g.italic ? kItalicSlant : 0;
    const Vec2 local[4] = {{x0 + (y0 - g.position.y) * slant, y0}, {x0 + (y1 - g.position.y) * slant, y1},
                           {x1 + (y1 - g.position.y) * slant, y1}, {x1 + (y0 - g.position.y) * slant, y0}};
    Vec2 shift(0, 0);
    if (snap) {
      const Vec2 pen = t.ToViewport(g.position);
      shift = glm::round(pen) - pen;
    }
    const AtlasRegion& uv = a->region;
    const Vec2 uvs[4] = {{uv.u0, uv.v1}, {uv.u0, uv.v0}, {uv.u1, uv.v0}, {uv.u1, uv.v1}};
    const Color c = Times(g.color, t.color);
    t.Use(-1, uv.page);
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = t.Vertex(t.ToViewport(local[i]) + shift, uvs[i], c, 1);
    t.Triangle(v[0], v[1], v[2]);
    t.Triangle(v[0], v[2], v[3]);
  }
}

}  // namespace engine::canvas
