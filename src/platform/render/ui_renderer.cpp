/*
 * Draws a laid-out canvas as quads in pixel coordinates with y up; panels, shadows, the coin and
 * the icons are computed in fragment shaders, and texts are fetched from cached textures. Draw
 * calls Begin, walks the items in layout order and calls End; the drawing methods in between count
 * on the blending and vertex array that Begin set. There is no depth test, so what is drawn later
 * covers what came before. Rectangles hidden under opaque panels are worked out by Covered and cut
 * out of the quads by Ring. The count-up numbers keep their state in counts_ from one frame to the
 * next.
 */
#include "platform/render/ui_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "platform/engine/game_object.hpp"

namespace bm::render {
namespace {

// The corners come from gl_VertexID, so no vertex buffer is needed: ids 0 to 3 give (0,0), (1,0),
// (0,1) and (1,1), the order of a triangle strip. The last line maps pixels to clip space: x = 400
// in a viewport 800 wide becomes 0.
const char* kUiVs = R"(
uniform vec4 uRect;  // x, y, width, height in pixels, y up
uniform vec2 uViewport;
out vec2 vLocal;  // 0..1 across the quad
out vec2 vPixel;  // pixels from the quad's centre
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vec2 p = uRect.xy + corner * uRect.zw;
  vLocal = corner;
  vPixel = (corner - 0.5) * uRect.zw;
  gl_Position = vec4(p / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A shape's quad as a ring of eight triangles round a hole: under an opaque panel drawn next, a
// shadow or a button's lip cannot show, so those pixels are not drawn. Without a hole it is the
// plain quad of two triangles (four vertices).
const char* kRingVs = R"(
uniform vec4 uRect;  // x, y, width, height in pixels, y up
uniform vec4 uHole;  // min, max
uniform int uWhole;  // 1: no hole
uniform vec2 uViewport;
out vec2 vLocal;
out vec2 vPixel;
void main() {
  int k = (gl_VertexID >> 1) & 3;  // the corner: outer and inner in turn, closing where it began
  vec2 corner = vec2(float(k == 1 || k == 2), float(k >= 2));
  vec2 p = (gl_VertexID & 1) == 0 ? uRect.xy + corner * uRect.zw : mix(uHole.xy, uHole.zw, corner);
  if (uWhole != 0) p = uRect.xy + vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * uRect.zw;
  vLocal = (p - uRect.xy) / uRect.zw;
  vPixel = p - (uRect.xy + 0.5 * uRect.zw);
  gl_Position = vec4(p / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One program per kind of quad, so no fragment pays for the branches of the others.
const char* kUiCommon = R"(
in vec2 vLocal;
in vec2 vPixel;
uniform vec4 uColor;   // top colour, or the colour
uniform vec4 uColor2;  // bottom colour
uniform vec2 uHalf;    // half size of the shape in pixels
uniform float uRadius;
uniform float uSoftness;
uniform vec4 uHalo;
uniform int uIcon;
uniform sampler2D uTexture;
out vec4 fragColor;

float roundedBox(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
)";

// The signed distance d is negative inside the shape. Coverage falls from 1 at d = -0.5 to 0 at d
// = 0.5, a ramp one pixel wide. The radius is held to half the shorter side, so a larger one gives
// a pill. The gradient's clamp keeps the margin pixels round the shape at the end colours.
const char* kPanelMain = R"(
void main() {
  float d = roundedBox(vPixel, uHalf, min(uRadius, min(uHalf.x, uHalf.y)));
  float a = clamp(0.5 - d, 0.0, 1.0);
  vec4 c = mix(uColor2, uColor, clamp(vPixel.y / (2.0 * uHalf.y) + 0.5, 0.0, 1.0));
  fragColor = vec4(c.rgb, c.a * a);
}
)";

// A plain rectangle of one colour: full-screen shades cost no more than they must.
const char* kFillMain = R"(
void main() { fragColor = uColor; }
)";

// The fade is centred on the shape's edge: full strength uSoftness inside it, half at the edge,
// nothing uSoftness outside. The quad must therefore be larger than the shape.
const char* kShadowMain = R"(
void main() {
  float d = roundedBox(vPixel, uHalf, min(uRadius, min(uHalf.x, uHalf.y)));
  float a = 1.0 - smoothstep(-uSoftness, uSoftness, d);
  fragColor = vec4(uColor.rgb, uColor.a * a);
}
)";

// Coverage in red, the outline baked into green. A run is drawn at whole pixels, one texel a
// pixel, so texels are fetched, not filtered. A drop shadow is the same coverage `uDrop` pixels
// lower, under the text in the same quad (that much taller).
const char* kTextMain = R"(
uniform vec2 uTopLeft;  // the run's top-left corner in pixels (y up)
uniform vec2 uTextSize;
uniform float uDrop;
uniform vec4 uShadow;
vec2 texel(vec2 fromTopLeft) {
  ivec2 t = ivec2(floor(fromTopLeft));
  ivec2 size = ivec2(uTextSize);
  bool inside = t.y >= 0 && t.y < size.y && t.x >= 0 && t.x < size.x;
  return inside ? texelFetch(uTexture, t, 0).rg : vec2(0.0);
}
void main() {
  vec2 q = vec2(gl_FragCoord.x - uTopLeft.x, uTopLeft.y - gl_FragCoord.y);
  vec2 t = texel(q);
  vec3 rgb = mix(uHalo.rgb, uColor.rgb, t.r);
  float a = max(uColor.a * t.r, uHalo.a * t.g);
  if (uShadow.a > 0.0) {
    float s = texel(q - vec2(0.0, uDrop)).r * uShadow.a;
    float sum = a + s * (1.0 - a);
    rgb = sum > 0.0 ? (rgb * a + uShadow.rgb * s * (1.0 - a)) / sum : rgb;
    a = sum;
  }
  fragColor = vec4(rgb, a);
}
)";

// The glyph functions return signed distances, negative inside: min joins two shapes, max
// intersects them, and max with a negated distance cuts one out, as with the keyhole in the lock.
// Coin and icon paint in layers, each mixed over the last, so the order of the mixes decides what
// lies on top. Kinds 2 and 4 are the "off" icons with grey badge and slash.
const char* kShapes = R"(
float star5(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

vec4 coin(vec2 p, float aa) {
  // p: -1..1 across the coin, y up.
  float r = length(p);
  vec3 rimDark = vec3(0.72, 0.46, 0.06);
  vec3 rim = vec3(0.93, 0.66, 0.12);
  vec3 face = vec3(1.00, 0.83, 0.22);
  vec3 faceLight = vec3(1.00, 0.94, 0.55);
  vec3 c = mix(rim, rimDark, smoothstep(0.2, -1.0, p.y));
  float faceMask = 1.0 - smoothstep(0.80 - aa, 0.80 + aa, r);
  vec3 f = mix(face, faceLight, clamp(0.55 + 0.45 * (p.y - p.x) * 0.7, 0.0, 1.0) * (1.0 - r * 0.6));
  c = mix(c, f, faceMask);
  float ring = smoothstep(0.66 - aa, 0.66, r) * (1.0 - smoothstep(0.71, 0.71 + aa, r));
  c = mix(c, rimDark, ring * 0.55);
  float s = star5(p * vec2(1.0, 1.0) + vec2(0.0, 0.03), 0.42, 0.45);
  c = mix(c, vec3(0.86, 0.58, 0.08), (1.0 - smoothstep(-aa, aa, s)) * 0.85);
  float shine = smoothstep(0.10, 0.0, abs(p.x + p.y * 0.9 + 0.35)) * faceMask;
  c = mix(c, vec3(1.0), shine * 0.35);
  float alpha = 1.0 - smoothstep(1.0 - aa, 1.0, r);
  return vec4(c, alpha);
}

float sdBox(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float sdSegment(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}
float sdEllipseish(vec2 p, vec2 r) { return (length(p / r) - 1.0) * min(r.x, r.y); }

float lockGlyph(vec2 p) {
  float body = sdBox(p - vec2(0.0, -0.22), vec2(0.36, 0.28)) - 0.07;
  vec2 q = p - vec2(0.0, 0.10);
  float arc = max(abs(length(q) - 0.25) - 0.075, -q.y);
  float legs = min(sdSegment(p, vec2(-0.25, 0.10), vec2(-0.25, -0.05)), sdSegment(p, vec2(0.25, 0.10), vec2(0.25, -0.05))) - 0.075;
  float hole = min(length(p - vec2(0.0, -0.16)) - 0.08, sdBox(p - vec2(0.0, -0.30), vec2(0.035, 0.11)));
  return min(max(body, -hole), min(arc, legs));
}

float noteGlyph(vec2 p) {
  mat2 tilt = mat2(0.94, 0.34, -0.34, 0.94);
  float heads = min(sdEllipseish(tilt * (p - vec2(-0.30, -0.36)), vec2(0.19, 0.14)),
                    sdEllipseish(tilt * (p - vec2(0.30, -0.26)), vec2(0.19, 0.14)));
  float stems = min(sdSegment(p, vec2(-0.13, -0.34), vec2(-0.13, 0.42)), sdSegment(p, vec2(0.47, -0.24), vec2(0.47, 0.52))) - 0.05;
  float beam = sdSegment(p, vec2(-0.13, 0.38), vec2(0.47, 0.48)) - 0.09;
  return min(heads, min(stems, beam));
}

float speakerGlyph(vec2 p, bool waves) {
  float box = sdBox(p - vec2(-0.40, 0.0), vec2(0.12, 0.17)) - 0.03;
  float cone = max(max(-0.34 - p.x, p.x - 0.02), abs(p.y) - (0.17 + (p.x + 0.34) * 0.8)) * 0.8;
  float d = min(box, cone);
  if (waves) {
    float cut = (abs(p.y) - (p.x - 0.05) * 1.1) * 0.7;
    float w1 = max(abs(length(p - vec2(0.0, 0.0)) - 0.34) - 0.055, cut);
    float w2 = max(abs(length(p - vec2(0.0, 0.0)) - 0.58) - 0.055, cut);
    d = min(d, min(w1, w2));
  }
  return d;
}

// The UI's own icons on a round badge; p: -1..1 across it, y up; px: one pixel in those units.
vec4 icon(int kind, vec2 p, float px) {
  float badge = length(p) - 0.97;
  bool off = kind == 2 || kind == 4;
  vec3 badgeTop = kind == 0 ? vec3(0.16, 0.18, 0.30) : off ? vec3(0.46, 0.47, 0.54) : vec3(0.28, 0.80, 0.42);
  vec3 badgeBottom = kind == 0 ? vec3(0.08, 0.09, 0.17) : off ? vec3(0.32, 0.33, 0.40) : vec3(0.16, 0.60, 0.30);
  vec3 c = mix(badgeBottom, badgeTop, clamp(p.y * 0.5 + 0.5, 0.0, 1.0));
  float rim = abs(length(p) - 0.90) - 0.035;
  c = mix(c, c * 0.75, clamp(0.5 - rim / px, 0.0, 1.0));
  float glyph;
  vec3 ink = vec3(1.0);
  if (kind == 0) {
    glyph = lockGlyph(p);
    ink = vec3(1.00, 0.82, 0.24);
  } else if (kind <= 2) {
    glyph = noteGlyph(p * 1.1);
  } else {
    glyph = speakerGlyph(p * 1.05 + vec2(0.06, 0.0), !off);
  }
  if (off) {
    ink = vec3(0.86, 0.87, 0.90);
    float slash = sdSegment(p, vec2(-0.52, 0.52), vec2(0.52, -0.52));
    glyph = max(glyph, -(slash - 0.16));  // a gap around the slash
    c = mix(c, ink, clamp(0.5 - glyph / px, 0.0, 1.0));
    c = mix(c, vec3(0.92, 0.22, 0.20), clamp(0.5 - (slash - 0.085) / px, 0.0, 1.0));
  } else {
    // A soft drop under the glyph, then the glyph.
    float drop = kind == 0 ? lockGlyph(p + vec2(0.0, 0.06)) : kind <= 2 ? noteGlyph((p + vec2(0.0, 0.06)) * 1.1)
                                                                      : speakerGlyph((p + vec2(0.0, 0.06)) * 1.05 + vec2(0.06, 0.0), true);
    c = mix(c, c * 0.6, clamp(0.5 - drop / px, 0.0, 1.0) * 0.6);
    c = mix(c, ink, clamp(0.5 - glyph / px, 0.0, 1.0));
  }
  return vec4(c, clamp(0.5 - badge / px, 0.0, 1.0));
}

)";

// The smoothing width is 1.5 pixels, expressed in the coin's own units where its radius is 1: for
// a half size of 30 pixels that is 0.05. The max guards against dividing by zero.
const char* kCoinMain = R"(
void main() {
  float aa = 1.5 / max(uHalf.x, 1.0);
  vec4 c = coin(vPixel / max(uHalf, vec2(1.0)), aa);
  fragColor = vec4(c.rgb * uColor.rgb, c.a * uColor.a);
}
)";

// One pixel in the badge's units: 0.05 for a half size of 20. The icon function divides distances
// by it to get one-pixel edges, so it must not be zero.
const char* kIconMain = R"(
void main() {
  float px = 1.0 / max(uHalf.x, 1.0);
  vec4 c = icon(uIcon, vPixel / max(uHalf, vec2(1.0)), px);
  fragColor = vec4(c.rgb * uColor.rgb, c.a * uColor.a);
}
)";

// Joins the pieces in the order given. GLSL needs declarations before use, so the common part
// comes first, then the shapes, and the main function last.
std::string Source(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += p;
  return s;
}

// The icons drawn by the shader's icon mode, by the number it knows them by.
int IconKind(const std::string& name) {
  // These numbers are the `kind` values that icon() in kShapes branches on; renumbering one side
  // alone would draw the wrong glyph. Callers take a negative result as "not an icon".
  if (name == "Icon_Lock") return 0;
  if (name == "Icon_MusicOn") return 1;
  if (name == "Icon_MusicOff") return 2;
  if (name == "Icon_SoundOn") return 3;
  if (name == "Icon_SoundOff") return 4;
  return -1;
}

// A plain fill has no coverage ramp of its own: it only stands in for a panel whose edges lie on
// pixel boundaries (the full-screen shades), where the ramp would cover nothing.
bool OnWholePixels(glm::vec2 p) {
  // The tolerance absorbs rounding in the canvas scaling: 99.995 counts as whole, 99.5 does not.
  return std::abs(p.x - std::round(p.x)) < 0.01f && std::abs(p.y - std::round(p.y)) < 0.01f;
}

// Clamped because factors above 1 are used to lighten: 0.95 * 1.08 would be 1.026. Alpha is left
// alone.
glm::vec4 Shade(glm::vec4 c, float f) { return {glm::clamp(glm::vec3(c) * f, 0.0f, 1.0f), c.a}; }

// Moves the colour 60% of the way to its grey, darkens it a little and nearly halves the alpha.
// Opaque red (1, 0, 0, 1) becomes about (0.52, 0.16, 0.16, 0.55). Since the result is never
// opaque, dimmed buttons cut no holes in the layers below them.
glm::vec4 Dim(glm::vec4 c) {
  const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  const glm::vec3 mixed = glm::mix(glm::vec3(c), glm::vec3(grey), 0.6f);
  return {mixed * 0.9f, c.a * 0.55f};
}

}  // namespace

// Takes the smaller of the two ratios, so the whole reference canvas fits without distortion, and
// centres it. If the width allows 0.5 and the height 0.8, the scale is 0.5 and the spare height is
// split evenly above and below. The lower bound keeps the scale positive for an empty target.
CanvasMapping CanvasMapping::For(glm::vec2 target) {
  CanvasMapping m;
  m.scale = std::max(1e-3f, std::min(target.x / ui::kReferenceWidth, target.y / ui::kReferenceHeight));
  m.origin = 0.5f * (target - glm::vec2(ui::kReferenceWidth, ui::kReferenceHeight) * m.scale);
  return m;
}

// Keeps the scale found by For but takes a canvas size made for this target. The origin has to be
// computed again, as For centred the reference size.
CanvasMapping CanvasMapping::Fill(glm::vec2 target) {
  CanvasMapping m = For(target);
  m.size = ui::CanvasSizeFor(target);
  m.origin = 0.5f * (target - m.size * m.scale);
  return m;
}

// Must accept exactly the names Sprite can draw: Draw relies on it to put a plain panel where
// Sprite draws nothing.
bool UiRenderer::KnownSprite(const std::string& name) { return name == "Icon_Gold" || IconKind(name) >= 0; }

// Holds on to `text` by reference, so the text renderer must outlive this object.
UiRenderer::UiRenderer(TextRenderer& text) : text_(text) { CreateGlObjects(); }

void UiRenderer::CreateGlObjects() {
  gl::Invalidate();  // a new context may have come with this renderer
  // The order has to follow Kind, because Use indexes this array with it. Only the panel and
  // shadow programs take the ring vertex shader, as only they are given a hidden rectangle.
  programs_ = {GlProgram(kRingVs, Source({kUiCommon, kPanelMain}).c_str()),
               GlProgram(kRingVs, Source({kUiCommon, kShadowMain}).c_str()),
               GlProgram(kUiVs, Source({kUiCommon, kTextMain}).c_str()),
               GlProgram(kUiVs, Source({kUiCommon, kShapes, kCoinMain}).c_str()),
               GlProgram(kUiVs, Source({kUiCommon, kShapes, kIconMain}).c_str()),
               GlProgram(kUiVs, Source({kUiCommon, kFillMain}).c_str())};
  // It holds no attributes, but a core profile context refuses to draw without a vertex array
  // bound.
  glGenVertexArrays(1, &vao_);
}

void UiRenderer::RebuildGlObjects() {
  for (GlProgram& p : programs_) p.Forget();
  // Zeroed rather than deleted: the name belonged to the lost context, and in the new one the same
  // number may name another object.
  vao_ = 0;
  CreateGlObjects();
}

UiRenderer::~UiRenderer() { gl::DeleteVertexArray(vao_); }

void UiRenderer::Begin(int width, int height) {
  // The vertex shaders divide by this size, so it is kept at 1 or more even when the framebuffer
  // has no area.
  viewport_ = glm::vec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
  glViewport(0, 0, width, height);
  gl::Enable(GL_DEPTH_TEST, false);
  gl::Enable(GL_CULL_FACE, false);
  gl::Enable(GL_BLEND, true);
  gl::BlendAlpha();
  gl::BindVertexArray(vao_);
}

// Puts back blending alone; the depth test and culling stay off, as Begin left them.
void UiRenderer::End() { gl::Enable(GL_BLEND, false); }

// Uniform values belong to a program, not to the context, so each switch passes the viewport
// again. The caller sets the rest on the returned program before drawing.
GlProgram& UiRenderer::Use(Kind kind) {
  GlProgram& program = programs_[static_cast<size_t>(kind)];
  program.Use();
  program.Set("uViewport", viewport_);
  return program;
}

void UiRenderer::Quad(GlProgram& program, glm::vec2 min, glm::vec2 max) {
  program.Set("uRect", glm::vec4(min, max - min));
  gl::DrawArrays(GL_TRIANGLE_STRIP, 4);
}

// `hidden` holds a rectangle's min in xy and its max in zw. Clamping it to the quad keeps the
// ring's inner corners from crossing the outer ones. A rectangle without area means no hole: with
// all zeros and a quad from (10, 10) to (110, 60), both corners clamp to (10, 10) and the plain
// quad is drawn.
void UiRenderer::Ring(GlProgram& program, glm::vec2 lo, glm::vec2 hi, glm::vec4 hidden) {
  program.Set("uRect", glm::vec4(lo, hi - lo));
  const glm::vec4 hole(glm::clamp(glm::vec2(hidden), lo, hi), glm::clamp(glm::vec2(hidden.z, hidden.w), lo, hi));
  const bool whole = !(hole.z > hole.x && hole.w > hole.y);
  program.Set("uWhole", whole ? 1 : 0);
  if (whole) {
    gl::DrawArrays(GL_TRIANGLE_STRIP, 4);
    return;
  }
  program.Set("uHole", hole);
  // Four corners, each as an outer and an inner vertex, then the first pair again: ids 8 and 9
  // wrap to corner 0 and close the ring. Ten strip vertices make the eight triangles.
  gl::DrawArrays(GL_TRIANGLE_STRIP, 10);
}

void UiRenderer::Panel(glm::vec2 min, glm::vec2 max, glm::vec4 top, glm::vec4 bottom, float radius, glm::vec4 hidden) {
  // Below half a pixel in either direction nothing is drawn. A gradient is skipped only when both
  // of its ends are transparent.
  if (max.x - min.x < 0.5f || max.y - min.y < 0.5f || (top.a <= 0.0f && bottom.a <= 0.0f)) return;
  // Each condition is needed: the fill shader knows no corners, no gradient and no soft edge.
  // Rounding the corners then removes the small error OnWholePixels lets through.
  if (radius <= 0.0f && top == bottom && OnWholePixels(min) && OnWholePixels(max)) {
    GlProgram& fill = Use(Kind::Fill);
    fill.Set("uColor", top);
    Quad(fill, glm::round(min), glm::round(max));
    return;
  }
  GlProgram& program = Use(Kind::Panel);
  program.Set("uColor", top);
  program.Set("uColor2", bottom);
  // The shape's own half size, not the enlarged quad's. The quad grows equally on all sides, so
  // its centre, from which vPixel is measured, stays the shape's centre.
  program.Set("uHalf", 0.5f * (max - min));
  program.Set("uRadius", std::max(radius, 0.0f));
  // A pixel more on each side: the edge's coverage ramp reaches half a pixel past the shape.
  Ring(program, min - glm::vec2(1.0f), max + glm::vec2(1.0f), hidden);
}

void UiRenderer::Shadow(glm::vec2 min, glm::vec2 max, float radius, float softness, glm::vec4 color, glm::vec4 hidden) {
  if (max.x - min.x < 0.5f || max.y - min.y < 0.5f || color.a <= 0.0f) return;
  // smoothstep is undefined when its two edges are equal, which a softness of 0 would cause.
  softness = std::max(softness, 0.5f);
  // The shadow fades out `softness` past the shape: the quad reaches that far and a pixel more.
  const glm::vec2 lo = min - glm::vec2(softness + 1.0f), hi = max + glm::vec2(softness + 1.0f);
  GlProgram& program = Use(Kind::Shadow);
  program.Set("uColor", color);
  program.Set("uHalf", 0.5f * (max - min));
  program.Set("uRadius", std::max(radius, 0.0f));
  program.Set("uSoftness", softness);
  Ring(program, lo, hi, hidden);
}

// Returns the rectangle that an opaque panel of this shape is sure to cover completely, for use as
// `hidden` in whatever is drawn beneath it.
glm::vec4 UiRenderer::Covered(glm::vec2 min, glm::vec2 max, float radius) {
  // Inset so that every pixel centre inside lies half a pixel within the rounded corners too.
  const float r = std::clamp(radius, 0.0f, 0.5f * std::min(max.x - min.x, max.y - min.y));
  // On a corner's diagonal, a point inset by i lies sqrt(2) * (r - i) from the corner's centre,
  // and full coverage needs that to be at most r - 0.5. Solved for i, with half a pixel added, a
  // radius of 18 gives about 6.13, so a panel of 100 x 40 covers about 87.7 x 27.7. With square
  // corners the inset is 1.
  const float inset = std::max(0.5f, r - (r - 0.5f) / std::sqrt(2.0f)) + 0.5f;
  // Too small to cover anything: the zero rectangle is what Ring takes as no hole.
  if (max.x - min.x <= 2.0f * inset || max.y - min.y <= 2.0f * inset) return glm::vec4(0.0f);
  return {min + glm::vec2(inset), max - glm::vec2(inset)};
}

void UiRenderer::Sprite(const std::string& name, glm::vec2 min, glm::vec2 max, glm::vec4 color) {
  const int icon = IconKind(name);
  if (name != "Icon_Gold" && icon < 0) return;
  // Kept round inside whatever box it is given.
  const glm::vec2 centre = 0.5f * (min + max);
  // The shorter side decides: in a box of 80 x 40 the picture is 40 pixels across, centred, with
  // 20 left empty at each end.
  const float half = 0.5f * std::min(max.x - min.x, max.y - min.y);
  if (half < 0.5f) return;
  GlProgram& program = Use(icon >= 0 ? Kind::Icon : Kind::Coin);
  if (icon >= 0) program.Set("uIcon", icon);
  program.Set("uColor", color);
  program.Set("uHalf", glm::vec2(half));
  Quad(program, centre - glm::vec2(half), centre + glm::vec2(half));
}

// Paints from the back: the shadow, then the lip, which is the same shape moved down and darkened,
// then the face. With a unit of 2 pixels the lip is 10 high and the shadow sits 16 below the face;
// pressed, the lip is gone and the shadow moves up to 6. Lowering the button itself is left to the
// caller.
void UiRenderer::RaisedPanel(glm::vec2 min, glm::vec2 max, glm::vec4 base, float radius, bool pressed, float unit) {
  const float lip = pressed ? 0.0f : 5.0f * unit;
  const glm::vec2 down(0.0f, lip + 3.0f * unit);
  // Opaque, the lip and the face hide the shadow's middle: where both are inset past their corners.
  glm::vec4 hidden(0.0f);
  const glm::vec4 face = Covered(min, max, radius);
  // Face and lip together cover one unbroken rectangle only if the covered part is taller than the
  // lip. A face covering y 20 to 60 with a lip of 10 has the lip covering 10 to 50, so 10 to 60 is
  // hidden. Were the lip taller than the covered part, a gap between the two would show missing
  // shadow.
  if (base.a >= 1.0f && face.w > face.y && face.w - face.y > lip) hidden = face - glm::vec4(0.0f, lip, 0.0f, 0.0f);
  Shadow(min - down, max - down, radius, 6.0f * unit, glm::vec4(0.0f, 0.0f, 0.0f, 0.22f * base.a), hidden);
  // The face hides the lip but for the strip below it.
  Panel(min - glm::vec2(0.0f, lip), max - glm::vec2(0.0f, lip), Shade(base, 0.62f), Shade(base, 0.55f), radius,
        base.a >= 1.0f ? face : glm::vec4(0.0f));
  // Nothing is hidden here, as the face is the topmost layer. A pressed face is darker at both
  // ends of its gradient.
  Panel(min, max, Shade(base, pressed ? 0.92f : 1.08f), Shade(base, pressed ? 0.82f : 0.92f), radius);
}

// Centres the block of lines vertically in the box and draws them from the top down, run by run.
// With `halo` the letters get the dark outline, otherwise a drop shadow.
void UiRenderer::Label(const std::string& text, glm::vec2 min, glm::vec2 max, float pixelSize, bool bold,
                       glm::vec4 color, ui::Align align, bool halo) {
  if (text.empty() || !text_.ready() || color.a <= 0.0f) return;
  const int size = static_cast<int>(std::lround(pixelSize));
  // A text that rounds to less than the smallest size is left out instead of being enlarged to it.
  if (size < TextRenderer::kMinPixelSize) return;
  const glm::vec2 box = max - min;
  // The box is kept at 1 pixel or more because Layout takes 0 as unbounded, which would let a
  // collapsed box show its text in full.
  const TextLayout& layout = text_.Layout(text, size, bold, std::max(box.x, 1.0f), std::max(box.y, 1.0f));
  // Layout may have shrunk the text to fit. From here on the layout's size counts, not the
  // requested one, or the glyphs would not match the measured positions.
  const float ascent = text_.Ascent(layout.pixelSize, bold);
  const auto px = static_cast<float>(layout.pixelSize);
  // The top edge of the first line, as y points up: a box from 100 to 140 with 24 pixels of text
  // starts at 132. It is rounded because the text shader fetches whole texels.
  float lineTop = std::round(0.5f * (min.y + max.y) + 0.5f * layout.height);
  const glm::vec4 shadow(0.0f, 0.0f, 0.0f, 0.28f * color.a);
  const glm::vec4 haloColor(0.08f, 0.07f, 0.18f, halo ? 0.75f * color.a : 0.0f);
  for (const TextLine& line : layout.lines) {
    float x = min.x;
    if (align == ui::Align::Center) x = 0.5f * (min.x + max.x) - 0.5f * line.width;
    if (align == ui::Align::Right) x = max.x - line.width;
    x = std::round(x);
    for (const TextRun& run : line.runs) {
      if (run.sprite) {
        const float baseline = lineTop - ascent;
        // Inline sprites are placed from the baseline: at 20 pixels the centre is 7.2 above it and
        // the picture 18.8 across. They take the text's alpha but not its colour, so the coin
        // stays golden in any text.
        const glm::vec2 centre(x + run.x + 0.5f * run.width, baseline + 0.36f * px);
        const float half = 0.47f * px;
        Sprite(run.content, centre - glm::vec2(half), centre + glm::vec2(half), glm::vec4(1.0f, 1.0f, 1.0f, color.a));
        continue;
      }
      const TextTexture* tex =
          text_.RunTexture(run.content, layout.pixelSize, bold, TextRenderer::OutlineFor(layout.pixelSize));
      if (!tex) continue;
      const glm::vec2 rmin(x + run.x, lineTop - static_cast<float>(tex->height));
      const glm::vec2 rmax(x + run.x + static_cast<float>(tex->width), lineTop);
      GlProgram& program = Use(Kind::Text);
      program.Set("uTexture", 0);
      gl::BindTexture(tex->id);
      // Without a halo the text sits on a drop shadow, drawn in the same quad.
      const float drop = halo ? 0.0f : std::max(1.0f, std::round(px * 0.05f));
      // The shader counts texture rows downwards from this corner, hence the upper y. It works
      // from the fragment's position and not from the quad, so a taller quad does not stretch the
      // letters.
      program.Set("uTopLeft", glm::vec2(rmin.x, rmax.y));
      program.Set("uTextSize", glm::vec2(static_cast<float>(tex->width), static_cast<float>(tex->height)));
      program.Set("uDrop", drop);
      program.Set("uShadow", halo ? glm::vec4(0.0f) : shadow);
      program.Set("uHalo", haloColor);
      program.Set("uColor", color);
      // Extended downwards by the drop; otherwise the lowest rows of the shadow would be cut off.
      // At 40 pixels the drop is 2, and small sizes still get 1.
      Quad(program, rmin - glm::vec2(0.0f, drop), rmax);
    }
    lineTop -= layout.lineHeight;
  }
}

// Returns the number to show now and a size factor for it. A number seen for the first time shows
// at once, since its start of -1 counts as finished; later changes run over kSeconds, fast at
// first and slowing towards the end.
std::pair<std::string, float> UiRenderer::Counted(engine::ObjectId id, const std::string& text, double now) {
  constexpr double kSeconds = 0.6;
  // At most 15 digits fit an int64_t, so stoll cannot overflow, and a double holds them exactly.
  // Texts with anything but digits, even a sign or a blank, pass through unchanged.
  if (text.empty() || text.size() > 15 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {text, 1.0f};
  }
  const int64_t value = std::stoll(text);
  // The generation is part of the key, so an object that reuses the index of an earlier one starts
  // a count of its own.
  const uint64_t key = (static_cast<uint64_t>(id.generation) << 32) | id.index;
  auto [it, first] = counts_.try_emplace(key, Count{value, value, -1.0});
  Count& c = it->second;
  const double u = c.start < 0.0 ? 1.0 : std::clamp((now - c.start) / kSeconds, 0.0, 1.0);
  const auto ease = static_cast<float>(1.0 - (1.0 - u) * (1.0 - u));
  // Halfway from 100 to 200, after 0.3 seconds, u is 0.5 and the ease 0.75, so 175 shows.
  const auto shownNow = c.from + static_cast<int64_t>(std::llround(static_cast<double>(c.to - c.from) * ease));
  // If 300 arrives while 175 shows, the new count runs from 175 and the number does not jump. This
  // must come after shownNow is computed from the old count.
  if (!first && value != c.to) {
    // A new value: count on from what shows now.
    c = Count{shownNow, value, now};
    return {std::to_string(shownNow), 1.0f};
  }
  // Only a rising number swells: up to 1.25 times its size halfway through, and back to 1 at the
  // end. A falling one counts down at its normal size.
  const float pop = c.to > c.from && u < 1.0 ? 1.0f + 0.25f * std::sin(static_cast<float>(u) * 3.14159265f) : 1.0f;
  return {std::to_string(shownNow), pop};
}

// Needs parents ahead of their children in the layout, because each item reads its parent's entry
// in onPanel_ while the list is still being filled.
void UiRenderer::Draw(const CanvasLayout& layout, const PressState& press, const CanvasMapping& map, int width,
                      int height) {
  const auto& items = layout.items();
  Begin(width, height);
  std::vector<char>& onPanel = onPanel_;  // kept for its capacity: a frame allocates nothing
  onPanel.assign(items.size(), 0);
  const glm::vec2 canvasSize = map.size;  // full-screen panels bleed past it, to the screen's edges
  for (size_t i = 0; i < items.size(); ++i) {
    const CanvasItem& item = items[i];
    // An object may have gone since the layout was made; its components are not touched then.
    if (!layout.scene().Get(item.id)) continue;
    const int parent = item.parent;
    const bool parentPanel =
        parent >= 0 && (onPanel[static_cast<size_t>(parent)] || items[static_cast<size_t>(parent)].image ||
                        items[static_cast<size_t>(parent)].button);
    // Passed down from parent to child, so a text deep inside a panel counts as standing on it.
    // Texts with no image or button at or above them get the halo, to stay readable over the
    // scene.
    onPanel[i] = parentPanel || item.image || item.button;

    // The state of the button this item belongs to.
    bool dim = false, pressed = false;
    // The state is taken from the owning button, so its label and icons dim and sink together with
    // it. A button that cannot be used never shows as pressed.
    if (item.buttonOwner >= 0) {
      const CanvasItem& owner = items[static_cast<size_t>(item.buttonOwner)];
      dim = !owner.button->interactable || !owner.button->enabled();
      pressed = !dim && press.Sunk(owner.id);
    }
    const float s = map.scale;
    const float sink = pressed ? 4.0f * s : 0.0f;
    glm::vec2 min = map.ToTarget(item.rect.min) - glm::vec2(0.0f, sink);
    glm::vec2 max = map.ToTarget(item.rect.max) - glm::vec2(0.0f, sink);
    // Compared in canvas units with one unit to spare. Full-screen items lose their rounded
    // corners and their shadow.
    const bool fullScreen = item.rect.size().x >= canvasSize.x - 1.0f && item.rect.size().y >= canvasSize.y - 1.0f;
    auto tone = [dim](glm::vec4 c) { return dim ? Dim(c) : c; };

    // A button is drawn even without an image, or with a disabled one. If it has an image, that
    // image's colour and corner radius are used in place of the button's colour and the default of
    // 18 units.
    const bool drawsPanel = (item.image && item.image->enabled()) || item.button;
    if (drawsPanel) {
      const bool isSprite = item.image && !item.image->sprite.empty();
      const glm::vec4 base = tone(item.image ? item.image->color : item.button->color);
      const float radius = fullScreen ? 0.0f : (item.image ? item.image->cornerRadius : 18.0f) * s;
      if (isSprite) {
        Sprite(item.image->sprite, min, max, base);
        // A sprite name the shaders do not know still shows as a flat panel in the image's colour.
        if (!KnownSprite(item.image->sprite)) Panel(min, max, base, base, radius);
      } else if (item.button) {
        RaisedPanel(min, max, base, radius, pressed, s);
      } else {
        // Faint panels cast no shadow. Under one that is not fully opaque the shadow is drawn
        // whole, since it shows through.
        if (!fullScreen && base.a > 0.6f) {
          Shadow(min - glm::vec2(0.0f, 4.0f * s), max - glm::vec2(0.0f, 4.0f * s), radius, 10.0f * s,
                 glm::vec4(0.0f, 0.0f, 0.0f, 0.20f * base.a),
                 base.a >= 1.0f ? Covered(min, max, radius) : glm::vec4(0.0f));
        }
        // The slight gradient vanishes for black, where both shades are equal; a full-screen black
        // shade on whole pixels therefore takes Panel's plain fill.
        Panel(min, max, Shade(base, 1.03f), Shade(base, 0.97f), radius);
      }
    }
    if (item.text && item.text->enabled()) {
      const ui::Text& t = *item.text;
      if (t.countUp) {
        const auto [shown, pop] = Counted(item.id, t.text, layout.scene().time().time);
        // The box grows with the font. Were it left alone, Layout could shrink the enlarged text
        // to fit and cancel the swelling. At 1.25, a box of 100 x 40 becomes 125 x 50 round the
        // same centre.
        const glm::vec2 mid = 0.5f * (min + max), half = 0.5f * (max - min) * pop;
        Label(shown, mid - half, mid + half, t.fontSize * s * pop, t.bold, tone(t.color), t.align,
              !onPanel[i] || t.outline);
      } else {
        Label(t.text, min, max, t.fontSize * s, t.bold, tone(t.color), t.align, !onPanel[i] || t.outline);
      }
    }
  }
  End();
}

}  // namespace bm::render
