/*
 * Turns a car number and a roster name into a mesh built from simple solids. The name is split
 * into upper-case words, tables turn those into a body style, a paint and an accent, and the
 * number fills in what the words leave open. One builder per style then adds its parts in a common
 * frame: x across, y up from the ground at 0, +z towards the nose. The result is centred on its
 * footprint and cached. The body and paint queries share the model's name reading, so the three
 * agree for equal arguments.
 */
#include "content/car_models.hpp"

#include "content/palette.hpp"
#include "platform/engine/mesh_builder.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bm::content {
namespace {

using engine::Axis;
using engine::MeshBuilder;
using glm::vec2;
using glm::vec3;
using glm::vec4;
namespace pal = palette;

// ---------------------------------------------------------------------------------------------
// Reading the name

std::vector<std::string> Words(std::string_view name) {
  // Runs of separators, and separators at either end, give no empty words: "-Ice  cream_Van"
  // becomes ICE, CREAM, VAN. Joined spellings matter to the tables, since ICECREAM is matched as
  // one word.
  std::vector<std::string> words;
  std::string current;
  for (const char c : name) {
    if (c == ' ' || c == '-' || c == '_') {
      if (!current.empty()) words.push_back(std::move(current));
      // After the move the string's content is unspecified, so it must be cleared before the next
      // word is collected.
      current.clear();
    } else {
      // The detour through unsigned char is required because toupper is undefined for negative
      // values, which a plain char can hold for non-ASCII bytes.
      current.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  // The last word has no separator after it to push it, so it is added here.
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Compares whole words, so BUS is found in "City Bus" but not in "Buster".
bool HasWord(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// One row ties an upper-case word to a body; several rows may lead to the same body, as FORK and
// FORKLIFT do.
struct BodyWord {
  std::string_view word;
  CarBody body;
};

// Checked in order, so a specific word wins over a general one in the same name.
constexpr BodyWord kBodyWords[] = {
    {"ICECREAM", CarBody::IceCreamVan},
    {"AMBULANCE", CarBody::Ambulance},
    {"FIRETRUCK", CarBody::Firetruck},
    {"GARBAGE", CarBody::GarbageTruck},
    {"DUMPER", CarBody::Dumper},
    {"BUS", CarBody::Bus},
    {"LIMOUSINCE", CarBody::Limousine},  // the roster's own spelling, as saves carry it
    {"LIMOUSINE", CarBody::Limousine},
    {"LIMO", CarBody::Limousine},
    {"TRACTOR", CarBody::Tractor},
    {"EXCAVATOR", CarBody::Excavator},
    {"ROLLER", CarBody::Roller},
    {"PAVER", CarBody::Paver},
    {"HARVESTER", CarBody::Harvester},
    {"FORK", CarBody::Forklift},
    {"FORKLIFT", CarBody::Forklift},
    {"SNOWMOBILE", CarBody::Snowmobile},
    {"TAXI", CarBody::Taxi},
    {"PATROL", CarBody::Patrol},
    {"POLICE", CarBody::Patrol},
    {"CASH", CarBody::ArmouredVan},
    {"SECURE", CarBody::ArmouredVan},
    {"PIZZA", CarBody::Compact},
    {"SERVICE", CarBody::ServiceTruck},
    {"MARSHAL", CarBody::Suv},
    {"PICKUP", CarBody::Pickup},
    {"SEDAN", CarBody::Sedan},
    {"JEEP", CarBody::Jeep},
    {"JUMPER", CarBody::Jumper},
    {"BRAWLER", CarBody::Brawler},
    {"TITAN", CarBody::Titan},
    {"FALCON", CarBody::Falcon},
    {"STAR", CarBody::Star},
    {"SAMURAI", CarBody::Samurai},
    {"KNIGHT", CarBody::Knight},
    {"PONY", CarBody::Pony},
    {"MUSCLE", CarBody::Muscle},
    {"RACER", CarBody::Racer},
    {"SPEEDSTER", CarBody::Speedster},
    {"STINGER", CarBody::Stinger},
    {"COCO", CarBody::Buggy},
    {"BUGGY", CarBody::Buggy},
};

// ReadName indexes this with the car number modulo 10, so the number of entries and that divisor
// must change together. Car 13 without a body word lands on index 3, the Brawler. Reordering the
// entries changes how cars without a body word look.
constexpr CarBody kFallbackBodies[] = {CarBody::Speedster, CarBody::Muscle, CarBody::Knight, CarBody::Brawler,
                                       CarBody::Sedan,     CarBody::Star,   CarBody::Racer,  CarBody::Pickup,
                                       CarBody::Falcon,    CarBody::Jumper};

// The C++ remainder takes the sign of the dividend, so -1 % 10 is -1; adding the divisor gives 9,
// a usable index. The divisor must be positive.
int PositiveMod(int value, int divisor) {
  const int m = value % divisor;
  return m < 0 ? m + divisor : m;
}

// Paint for names without a colour word.
vec4 DefaultPaint(CarBody body, int carNumber) {
  // These bodies have a paint of their own and the number plays no part in it, so two taxis
  // without a colour word match.
  switch (body) {
    case CarBody::Snowmobile: return {0.10f, 0.55f, 0.95f, 1.0f};
    case CarBody::Stinger: return {1.00f, 0.82f, 0.05f, 1.0f};
    case CarBody::Taxi: return {1.00f, 0.80f, 0.05f, 1.0f};
    case CarBody::Tractor: return {0.20f, 0.60f, 0.22f, 1.0f};
    case CarBody::Compact: return {0.88f, 0.16f, 0.10f, 1.0f};
    case CarBody::GarbageTruck: return {0.22f, 0.56f, 0.32f, 1.0f};
    case CarBody::Dumper: return {1.00f, 0.76f, 0.05f, 1.0f};
    case CarBody::Roller: return {1.00f, 0.66f, 0.05f, 1.0f};
    case CarBody::Excavator: return {1.00f, 0.74f, 0.04f, 1.0f};
    case CarBody::Paver: return {0.98f, 0.80f, 0.12f, 1.0f};
    case CarBody::Harvester: return {0.82f, 0.16f, 0.10f, 1.0f};
    case CarBody::Patrol: return {0.10f, 0.12f, 0.22f, 1.0f};
    case CarBody::Pony: return {0.12f, 0.60f, 0.74f, 1.0f};
    case CarBody::IceCreamVan: return {1.00f, 0.74f, 0.84f, 1.0f};
    case CarBody::ArmouredVan: return {0.30f, 0.38f, 0.32f, 1.0f};
    case CarBody::Ambulance: return {0.96f, 0.96f, 0.96f, 1.0f};
    case CarBody::Firetruck: return {0.86f, 0.08f, 0.06f, 1.0f};
    case CarBody::Bus: return {1.00f, 0.76f, 0.10f, 1.0f};
    case CarBody::Limousine: return {0.07f, 0.07f, 0.08f, 1.0f};
    case CarBody::ServiceTruck: return {1.00f, 0.55f, 0.05f, 1.0f};
    default: break;
  }
  // Anything else: a bright hue walked around the colour wheel by number.
  const float hue = static_cast<float>(PositiveMod(PositiveMod(carNumber, 360) * 37, 360)) / 60.0f;
  // For car 5 the product is 185, so hue is 3.083 and x is 0.917. Taking the number modulo 360
  // before multiplying keeps the product from overflowing, and since 37 shares no factor with 360,
  // any 360 consecutive numbers get different hues.
  const float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
  // Each sextant of the wheel has one channel full, one at zero and one ramping with x. Car 5
  // falls in sextant 3, giving (0, 0.917, 1), a sky blue.
  const std::array<vec3, 6> sextants{vec3{1, x, 0}, vec3{x, 1, 0}, vec3{0, 1, x},
                                     vec3{0, x, 1}, vec3{x, 0, 1}, vec3{1, 0, x}};
  // The hue already stays below 6; the clamp keeps the index inside the array even if the formula
  // above is changed.
  const vec3 rgb = sextants[static_cast<std::size_t>(std::clamp(static_cast<int>(hue), 0, 5))];
  // Squeezes each channel from 0..1 into 0.15..0.95, so no hue from the wheel is fully saturated.
  // Car 5 ends as (0.15, 0.883, 0.95).
  return {0.15f + 0.8f * rgb.r, 0.15f + 0.8f * rgb.g, 0.15f + 0.8f * rgb.b, 1.0f};
}

// A brightness measure weighted towards green; the weights add up to 1, so white gives 1 and black
// 0. Alpha is ignored.
float Luminance(vec4 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Chosen once in ReadName and only read by the builders, which use the variant to decide between
// stripes, wings and other extras.
struct Look {
  vec4 paint;
  vec4 accent;  // stripes, wings, trims that should stand out
  vec4 trim;    // bumpers and grilles
  int variant;  // 0..2 from the car number: picks accents within a body style
};

// A matching row replaces the light or dark accent derived from the paint.
struct AccentWord {
  std::string_view word;
  vec4 color;
};

// The first row whose word appears wins, whatever the order in the name: "Molten Chili" takes the
// CHILI green. Some words work in two tables, so STINGER picks both the body and its dark stripes,
// while SECURE picks the armoured van and a gold band.
constexpr AccentWord kAccentWords[] = {
    {"ROYAL", pal::kUiGold},
    {"CHILI", {0.20f, 0.62f, 0.18f, 1.0f}},
    {"JAZZY", {1.00f, 0.88f, 0.10f, 1.0f}},
    {"ALBINO", {1.00f, 0.55f, 0.70f, 1.0f}},
    {"MOLTEN", {0.12f, 0.08f, 0.06f, 1.0f}},
    {"SHADOW", {0.62f, 0.30f, 1.00f, 1.0f}},
    {"COSMIC", {0.55f, 0.95f, 1.00f, 1.0f}},
    {"HYPER", {0.10f, 0.10f, 0.12f, 1.0f}},
    {"BLAZE", {1.00f, 0.85f, 0.10f, 1.0f}},
    {"SUNSET", {0.55f, 0.20f, 0.60f, 1.0f}},
    {"MIDNIGHT", {0.60f, 0.75f, 1.00f, 1.0f}},
    {"BONE", {0.40f, 0.30f, 0.22f, 1.0f}},
    {"STINGER", {0.08f, 0.08f, 0.08f, 1.0f}},
    {"KING", pal::kUiGold},
    {"SECURE", pal::kUiGold},
};

struct Reading {
  CarBody body;
  Look look;
};

// Settles the body first because the default paint depends on it, then the paint, and last the
// accent and trim, which depend on the paint's brightness. Another order would read values that
// are not set yet.
Reading ReadName(int carNumber, std::string_view name) {
  const std::vector<std::string> words = Words(name);
  // Starts from the number's fallback body, which stays when no table word is found.
  Reading r{kFallbackBodies[PositiveMod(carNumber, 10)], {}};
  // The outer loop runs over the table, so table order decides: "Police Bus" becomes a bus because
  // BUS stands before POLICE.
  for (const BodyWord& bw : kBodyWords) {
    if (HasWord(words, bw.word)) {
      r.body = bw.body;
      break;
    }
  }
  std::optional<vec4> paint;
  // Here the name's own order decides: the first word with a known paint ends the search. A miss
  // leaves the optional empty, so a name without a colour word reaches the default below.
  for (const std::string& w : words) {
    if ((paint = pal::PaintForWord(w))) break;
  }
  r.look.paint = paint.value_or(DefaultPaint(r.body, carNumber));
  // Keeps stripes visible: taxi yellow measures about 0.78 and gets a near-black accent, the
  // default fire truck red about 0.31 and gets a near-white one.
  r.look.accent = Luminance(r.look.paint) > 0.55f ? vec4{0.12f, 0.12f, 0.14f, 1.0f} : vec4{0.96f, 0.96f, 0.96f, 1.0f};
  for (const AccentWord& aw : kAccentWords) {
    if (HasWord(words, aw.word)) {
      r.look.accent = aw.color;
      break;
    }
  }
  // Black bumpers would vanish on a dark car, so paint below 0.2 gets chrome; the default
  // limousine, at about 0.07, is one such case.
  r.look.trim = Luminance(r.look.paint) < 0.2f ? pal::kChrome : pal::kTrimBlack;
  // Neighbouring numbers differ in variant, so cars 6, 7 and 8 with the same body get extras 0, 1
  // and 2.
  r.look.variant = PositiveMod(carNumber, 3);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Parts shared by many bodies

// A tyre with a hub cap standing on y = 0.
void Wheel(MeshBuilder& b, float x, float z, float radius, float width, vec4 hub = pal::kRim) {
  // Centring the cylinder at its own radius puts the bottom of the tyre at y = 0, so wheels of
  // different sizes on one car share the ground.
  b.AddCylinder({x, radius, z}, radius, width, 12, pal::kTyre, Axis::X);
  // The hub is 0.02 wider than the tyre and shows 0.01 on each side, which keeps their flat faces
  // from coinciding.
  b.AddCylinder({x, radius, z}, radius * 0.55f, width + 0.02f, 8, hub, Axis::X);
}

// Two wheels whose outer hub faces end at +-outerX.
void Axle(MeshBuilder& b, float z, float radius, float width, float outerX, vec4 hub = pal::kRim) {
  // Works back from the hub face: with outerX 0.8 and width 0.3 the centre is 0.64, the tyre ends
  // at 0.79 and the hub at 0.8. Two such wheels span 1.6, the full width in CarSizeLimit.
  const float x = outerX - 0.01f - width * 0.5f;
  Wheel(b, x, z, radius, width, hub);
  Wheel(b, -x, z, radius, width, hub);
}

// A box and its mirror image across x = 0.
void Pair(MeshBuilder& b, vec3 center, vec3 size, vec4 color) {
  // Only the centre is mirrored; both boxes share the size, which is enough because a box is
  // symmetric. Shapes that are not boxes have to be placed twice by the caller.
  b.AddBox(center, size, color);
  b.AddBox({-center.x, center.y, center.z}, size, color);
}

void Headlights(MeshBuilder& b, float z, float y, float x, vec2 size) {
  // The lamp is 0.05 deep and centred on z, so a caller that passes the body surface gets half of
  // it, 0.025, standing out.
  Pair(b, {x, y, z}, {size.x, size.y, 0.05f}, pal::kHeadlight);
}

void Taillights(MeshBuilder& b, float z, float y, float x, vec2 size) {
  Pair(b, {x, y, z}, {size.x, size.y, 0.05f}, pal::kTaillight);
}

// A rear wing on two posts, its top at `top`.
void Wing(MeshBuilder& b, float z, float top, float width, float chord, vec4 color, vec4 posts) {
  const float plank = 0.05f;
  // The posts reach from top - 0.22 to top - 0.02 and end inside the plank. The plank's upper face
  // is at top, while the end plates rise 0.01 above it.
  Pair(b, {width * 0.3f, top - 0.12f, z}, {0.05f, 0.2f, 0.08f}, posts);
  b.AddBox({0, top - plank * 0.5f, z}, {width, plank, chord}, color);
  Pair(b, {width * 0.5f, top - 0.06f, z}, {0.03f, 0.14f, chord + 0.04f}, color);
}

// A light bar across the roof at height `y` in alternating colours.
void LightBar(MeshBuilder& b, float y, float z, float width, vec4 left, vec4 right) {
  // The base fills y to y + 0.04 and the lamps y + 0.04 to y + 0.12, so a bar adds 0.12 to the
  // roof height. On the Suv that gives 1.06 + 0.12 = 1.18, just under the 1.2 limit.
  b.AddBox({0, y + 0.02f, z}, {width, 0.04f, 0.16f}, pal::kTrimBlack);
  // Each lamp covers 0.45 of the width around a quarter point, which leaves a gap of 5% in the
  // middle and 2.5% at each end.
  b.AddBox({-width * 0.25f, y + 0.08f, z}, {width * 0.45f, 0.08f, 0.14f}, left);
  b.AddBox({width * 0.25f, y + 0.08f, z}, {width * 0.45f, 0.08f, 0.14f}, right);
}

// A round beacon on the roof.
void Beacon(MeshBuilder& b, vec3 base, vec4 color) {
  // Foot and lamp stack to 0.16 above the base, so the surface under a beacon must leave that much
  // below the height limit: 1.5 + 0.16 = 1.66 on the ambulance, where 1.7 is allowed.
  b.AddCylinder(base + vec3(0, 0.03f, 0), 0.07f, 0.06f, 8, pal::kTrimBlack);
  b.AddCylinder(base + vec3(0, 0.11f, 0), 0.06f, 0.1f, 8, color);
}

// A stripe lying flat on a surface at height `y`.
void FlatStripe(MeshBuilder& b, float x, float y, float z0, float z1, float width, vec4 color) {
  // The strip reaches from 0.002 below the surface to 0.01 above it, so its underside is buried
  // and its top does not flicker against the paint. The ends z0 and z1 may come in either order.
  b.AddBox({x, y + 0.004f, 0.5f * (z0 + z1)}, {width, 0.012f, std::fabs(z1 - z0)}, color);
}

// ---------------------------------------------------------------------------------------------
// The car family: a lower body, a glass cabin and a roof, proportions set per style.

struct CarShape {
  // The defaults describe an ordinary car, and a style sets only what differs. Lengths run along
  // z, widths along x, and heights are measured from the ground, not from the sill. The designated
  // initializers in the builders must follow the order of these fields.
  float length = 2.9f;
  float width = 1.5f;
  float wheelRadius = 0.3f;
  float wheelWidth = 0.24f;
  float wheelbase = 1.9f;
  float rearWheelRadius = 0.0f;  // 0: same as the front
  float sill = 0.2f;             // bottom of the body
  float belt = 0.6f;             // hood and deck height
  float roof = 1.0f;
  float noseSlope = 0.3f;  // how far the hood line runs back from the bumper
  float tailSlope = 0.1f;
  float cabinZ = -0.2f;  // centre of the cabin's base
  float cabinBase = 1.4f;
  float cabinTop = 0.8f;
  float cabinShift = -0.1f;  // top of the cabin relative to its base, along z
  // A fraction of the body width, not a length: 0.82 of 1.5 gives a glass top 1.23 wide.
  float cabinTopWidth = 0.82f;
  // Drops the glass cabin and roof in CarBase; the builder then adds its own cockpit or canopy.
  bool openTop = false;
};

// Gives the z of the sloped nose at height y, so lamps, grilles and bumpers can sit on the
// surface. For the Speedster's lamps y is 0.376, t is 0.6, and the result is 1.45 - 0.55 * 0.6 =
// 1.12. Heights outside sill to belt are clamped, and the 0.01 floor prevents a division by zero
// when the two are equal.
float FrontZ(const CarShape& s, float y) {
  const float t = std::clamp((y - s.sill) / std::max(0.01f, s.belt - s.sill), 0.0f, 1.0f);
  return s.length * 0.5f - s.noseSlope * t;
}

// The same for the tail, where the slope moves the surface forward, towards +z, as y rises.
float BackZ(const CarShape& s, float y) {
  const float t = std::clamp((y - s.sill) / std::max(0.01f, s.belt - s.sill), 0.0f, 1.0f);
  return -s.length * 0.5f + s.tailSlope * t;
}

// Where the nose slope meets the flat hood, which is FrontZ at belt height.
float HoodFrontZ(const CarShape& s) { return s.length * 0.5f - s.noseSlope; }
float DeckBackZ(const CarShape& s) { return -s.length * 0.5f + s.tailSlope; }
// The lower front edge of the glass, on the belt; together with HoodFrontZ it bounds the free
// length of the hood.
float CabinFrontZ(const CarShape& s) { return s.cabinZ + s.cabinBase * 0.5f; }
float CabinBackZ(const CarShape& s) { return s.cabinZ - s.cabinBase * 0.5f; }
// Centre of the roof, not of the cabin's base: the shift is included, so roof signs and lamps
// follow a cabin that leans back.
float RoofZ(const CarShape& s) { return s.cabinZ + s.cabinShift; }

void CarBase(MeshBuilder& b, const CarShape& s, const Look& look) {
  const float topLength = s.length - s.noseSlope - s.tailSlope;
  // The top face is shorter by both slopes and moved by half their difference, so its ends fall on
  // HoodFrontZ and DeckBackZ. For the Speedster the top is 2.9 - 0.55 - 0.15 = 2.2 long and
  // centred at -0.2, so it runs from -1.3 to 0.9.
  b.AddTaperedBox({0, s.sill, 0}, {s.width, s.length}, {s.width - 0.06f, topLength}, s.belt - s.sill,
                  {0, 0.5f * (s.tailSlope - s.noseSlope)}, look.paint);
  if (!s.openTop) {
    // The glass stops 0.05 below the roof height while the roof slab is 0.06 thick, so the two
    // overlap by 0.01 and leave no gap.
    const float glassHeight = s.roof - s.belt - 0.05f;
    b.AddTaperedBox({0, s.belt, s.cabinZ}, {s.width * 0.9f, s.cabinBase}, {s.width * s.cabinTopWidth, s.cabinTop},
                    glassHeight, {0, s.cabinShift}, pal::kGlass);
    // The slab's upper face is exactly at s.roof, the height that stripes, light bars and signs
    // build on.
    b.AddBox({0, s.roof - 0.03f, RoofZ(s)}, {s.width * s.cabinTopWidth + 0.02f, 0.06f, s.cabinTop + 0.04f}, look.paint);
  }
  const float front = s.wheelbase * 0.5f;
  const float rearRadius = s.rearWheelRadius > 0.0f ? s.rearWheelRadius : s.wheelRadius;
  // Hubs stand 0.02 outside the body, so a body width of 1.56 already uses the whole 1.6 allowed.
  Axle(b, front, s.wheelRadius, s.wheelWidth, s.width * 0.5f + 0.02f);
  Axle(b, -front, rearRadius, s.wheelWidth, s.width * 0.5f + 0.02f);
  // Bumpers and lights follow the slope of the nose and tail.
  const float lightY = s.sill + 0.6f * (s.belt - s.sill);
  // Lamps sit 60% of the way up from sill to belt, and FrontZ and BackZ keep them on the surface
  // however steep the slope is.
  Headlights(b, FrontZ(s, lightY), lightY, s.width * 0.32f, {0.26f, 0.08f});
  Taillights(b, BackZ(s, lightY), lightY, s.width * 0.34f, {0.24f, 0.07f});
  const float bumperY = s.sill + 0.05f;
  // Centred on the body surface, so half of its 0.08 depth stands out. This adds to the overall
  // length on cars with gentle slopes: a 2.9 sedan comes to about 2.95 with both bumpers, close to
  // the limit of 3.0.
  b.AddBox({0, bumperY, FrontZ(s, bumperY)}, {s.width - 0.04f, 0.1f, 0.08f}, look.trim);
  b.AddBox({0, bumperY, BackZ(s, bumperY)}, {s.width - 0.04f, 0.1f, 0.08f}, look.trim);
}

// Seats, a windscreen and roll hoops for an open car.
void OpenCockpit(MeshBuilder& b, const CarShape& s, const Look& look) {
  const float z = s.cabinZ;
  Pair(b, {0.3f, s.belt + 0.12f, z - 0.15f}, {0.4f, 0.24f, 0.12f}, pal::kSeat);
  Pair(b, {0.3f, s.belt + 0.03f, z}, {0.4f, 0.06f, 0.4f}, pal::kSeat);
  // The matrix turns the pane first and moves it after, so it leans about its lower edge, which
  // stays on the belt. A turn of -30 degrees about x tips the top back, towards the seats.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, s.belt, CabinFrontZ(s) - 0.1f}) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(-30.0f), {1, 0, 0}));
  // Half the height as the y centre puts the lower edge at local 0, the hinge of the tilt.
  b.AddBox({0, 0.12f, 0}, {s.width * 0.8f, 0.24f, 0.03f}, pal::kGlass);
  b.PopTransform();
  // Hoops 0.4 tall that start on the belt, just behind the seat backs.
  Pair(b, {0.3f, s.belt + 0.2f, z - 0.32f}, {0.06f, 0.4f, 0.06f}, look.accent);
}

// Racing stripes over hood, roof and deck; `twin` gives two thin ones.
void RacingStripes(MeshBuilder& b, const CarShape& s, vec4 color, bool twin) {
  const float w = twin ? 0.1f : 0.26f;
  for (const float x : twin ? std::vector<float>{-0.1f, 0.1f} : std::vector<float>{0.0f}) {
    // Only the flat parts are striped: the hood from the glass to the nose slope, the deck from
    // the tail slope to the glass, and the roof if there is one. The sloped glass between them
    // stays bare, and an open car gets two pieces per stripe instead of three.
    FlatStripe(b, x, s.belt, CabinFrontZ(s), HoodFrontZ(s), w, color);
    FlatStripe(b, x, s.belt, DeckBackZ(s), CabinBackZ(s), w, color);
    if (!s.openTop) FlatStripe(b, x, s.roof, RoofZ(s) - s.cabinTop * 0.5f, RoofZ(s) + s.cabinTop * 0.5f, w, color);
  }
}

// A stripe along both flanks at mid height.
void SideStripes(MeshBuilder& b, const CarShape& s, vec4 color) {
  const float y = s.sill + 0.55f * (s.belt - s.sill);
  // CarBase narrows the body by 0.06 towards the belt, 0.03 on each side. At 55% of the height the
  // flank is therefore 0.0165 further in, and the stripe, 0.02 thick, is centred there with 0.01
  // showing.
  const float inset = 0.06f * (y - s.sill) / std::max(0.01f, s.belt - s.sill) * 0.5f;
  Pair(b, {s.width * 0.5f - inset, y, 0}, {0.02f, 0.07f, s.length * 0.8f}, color);
}

void HoodScoop(MeshBuilder& b, const CarShape& s, vec4 color) {
  // Middle of the hood between glass and nose slope; on the Muscle that is between 0.4 and 1.33,
  // so 0.865.
  const float z = 0.5f * (CabinFrontZ(s) + HoodFrontZ(s));
  b.AddTaperedBox({0, s.belt, z}, {0.4f, 0.5f}, {0.36f, 0.3f}, 0.1f, {0, -0.08f}, color);
  b.AddBox({0, s.belt + 0.06f, z + 0.08f}, {0.3f, 0.06f, 0.03f}, pal::kTrimBlack);
}

void Exhausts(MeshBuilder& b, const CarShape& s, int count) {
  const float z = -s.length * 0.5f;
  // The count is per side: 2 gives four pipes, at x = 0.2 and 0.32 and their mirror images.
  for (int i = 0; i < count; ++i) {
    const float x = 0.2f + 0.12f * static_cast<float>(i);
    b.AddCylinder({x, s.sill + 0.02f, z}, 0.04f, 0.1f, 8, pal::kChrome, Axis::Z);
    b.AddCylinder({-x, s.sill + 0.02f, z}, 0.04f, 0.1f, 8, pal::kChrome, Axis::Z);
  }
}

// ---------------------------------------------------------------------------------------------
// Sports cars

void BuildSpeedster(MeshBuilder& b, const Look& look) {
  // Fields left out keep CarShape's defaults, here a width of 1.5 and a wheelbase of 1.9. Variant
  // 1 is the open version, so it loses the roof and receives OpenCockpit below; 0 and 2 are closed
  // and get stripes instead.
  const CarShape s{.length = 2.9f,
                   .sill = 0.16f,
                   .belt = 0.52f,
                   .roof = 0.86f,
                   .noseSlope = 0.55f,
                   .tailSlope = 0.15f,
                   .cabinZ = -0.3f,
                   .cabinBase = 1.2f,
                   .cabinTop = 0.6f,
                   .cabinShift = -0.18f,
                   .openTop = look.variant == 1};
  CarBase(b, s, look);
  if (s.openTop) OpenCockpit(b, s, look);
  // Flared rear haunches and side intakes.
  Pair(b, {0.62f, s.belt + 0.04f, -0.95f}, {0.26f, 0.08f, 0.7f}, look.paint);
  Pair(b, {0.74f, 0.36f, 0.1f}, {0.04f, 0.12f, 0.36f}, pal::kTrimBlack);
  if (look.variant == 0) RacingStripes(b, s, look.accent, true);
  if (look.variant == 2) {
    SideStripes(b, s, look.accent);
    b.AddBox({0, s.belt + 0.05f, DeckBackZ(s) + 0.06f}, {1.3f, 0.05f, 0.16f}, look.accent);  // ducktail lip
  }
}

void BuildRacer(MeshBuilder& b, const Look& look) {
  // Open wheels, a needle nose and wings front and back.
  Axle(b, 0.95f, 0.3f, 0.3f, 0.8f);
  // The rear tyres are larger and wider, yet outerX is the same, so front and rear hubs line up at
  // 0.8.
  Axle(b, -0.9f, 0.34f, 0.34f, 0.8f);
  b.AddTaperedBox({0, 0.12f, -0.1f}, {0.7f, 2.3f}, {0.5f, 2.0f}, 0.3f, {0, 0.05f}, look.paint);
  b.AddTaperedBox({0, 0.14f, 1.15f}, {0.5f, 0.6f}, {0.3f, 0.6f}, 0.18f, {0, 0.0f}, look.paint);  // nose
  // The front wing ends at z = 1.49 and the tail lamps at -1.485, a length of 2.975; moving either
  // outwards soon passes the limit of 3.0.
  b.AddBox({0, 0.12f, 1.38f}, {1.4f, 0.04f, 0.22f}, look.accent);                                // front wing
  Pair(b, {0.58f, 0.3f, -0.05f}, {0.35f, 0.22f, 0.8f}, look.paint);                              // side pods
  b.AddSphere({0, 0.58f, -0.15f}, 0.15f, 1, look.accent);                                        // helmet
  b.AddBox({0, 0.5f, -0.55f}, {0.2f, 0.26f, 0.5f}, look.paint);                                  // air box
  Wing(b, -1.3f, 0.82f, 1.3f, 0.28f, look.accent, pal::kTrimBlack);
  Taillights(b, -1.46f, 0.3f, 0.0f, {0.1f, 0.06f});
  // The body's top face is at 0.12 + 0.3 = 0.42, and the stripe keeps to its flat length from
  // -1.05 to 0.95.
  if (look.variant != 1) FlatStripe(b, 0, 0.42f, -0.8f, 0.9f, 0.12f, look.accent);
  if (look.variant == 2) Pair(b, {0.58f, 0.42f, -0.05f}, {0.2f, 0.02f, 0.6f}, look.accent);
}

void BuildMuscle(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.9f,
                   .width = 1.56f,
                   .wheelRadius = 0.31f,
                   .wheelWidth = 0.28f,
                   .rearWheelRadius = 0.34f,
                   .sill = 0.2f,
                   .belt = 0.66f,
                   .roof = 1.08f,
                   .noseSlope = 0.12f,
                   .tailSlope = 0.08f,
                   .cabinZ = -0.35f,
                   .cabinBase = 1.5f,
                   .cabinTop = 0.8f,
                   .cabinShift = -0.28f};
  CarBase(b, s, look);
  // The variants move the accent around: 1 paints the scoop and doubles the exhausts, 0 paints the
  // rear lip, and 2 swaps the twin stripes for one wide one plus side stripes.
  HoodScoop(b, s, look.variant == 1 ? look.accent : look.paint);
  RacingStripes(b, s, look.accent, look.variant != 2);
  if (look.variant == 2) SideStripes(b, s, look.accent);
  b.AddBox({0, s.belt + 0.04f, DeckBackZ(s) + 0.05f}, {1.4f, 0.08f, 0.1f},
           look.variant == 0 ? look.accent : look.paint);
  // The grille asks FrontZ for its own height, 0.45, and gets 1.385 instead of the 1.45 at the
  // sill, so it lies on the sloped nose.
  b.AddBox({0, s.sill + 0.25f, FrontZ(s, s.sill + 0.25f)}, {0.7f, 0.14f, 0.04f}, pal::kTrimBlack);  // grille
  Exhausts(b, s, look.variant == 1 ? 2 : 1);
}

void BuildPony(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.7f,
                   .wheelbase = 1.7f,
                   .sill = 0.2f,
                   .belt = 0.62f,
                   .roof = 1.02f,
                   .noseSlope = 0.18f,
                   .tailSlope = 0.05f,
                   .cabinZ = -0.25f,
                   .cabinBase = 1.3f,
                   .cabinTop = 0.6f,
                   .cabinShift = -0.3f};
  CarBase(b, s, look);
  SideStripes(b, s, look.accent);
  Pair(b, {0.76f, 0.45f, -0.35f}, {0.03f, 0.12f, 0.3f}, pal::kTrimBlack);  // side scoops
  // Louvres over the fastback.
  for (int i = 0; i < 3; ++i) {
    // The slats sit at z = -1.2, -1.08 and -0.96, all on the deck between its rear edge at -1.3
    // and the foot of the glass at -0.9. A fourth would run into the glass.
    b.AddBox({0, s.belt + 0.02f, DeckBackZ(s) + 0.1f + 0.12f * static_cast<float>(i)}, {1.1f, 0.03f, 0.05f},
             pal::kTrimBlack);
  }
  b.AddBox({0, s.sill + 0.22f, FrontZ(s, s.sill + 0.22f)}, {0.9f, 0.16f, 0.04f}, pal::kTrimBlack);
}

void BuildKnight(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.9f,
                   .width = 1.54f,
                   .sill = 0.17f,
                   .belt = 0.56f,
                   .roof = 0.94f,
                   .noseSlope = 0.7f,
                   .tailSlope = 0.12f,
                   .cabinZ = -0.15f,
                   .cabinBase = 1.4f,
                   .cabinTop = 0.7f,
                   .cabinShift = -0.15f,
                   .cabinTopWidth = 0.76f};
  CarBase(b, s, look);
  // Side skirts and a shield on the hood.
  Pair(b, {0.75f, 0.2f, 0.0f}, {0.06f, 0.08f, 1.5f}, look.accent);
  const float z = 0.5f * (CabinFrontZ(s) + HoodFrontZ(s));
  // The shield is drawn upright in x and y; a turn of 90 degrees about x lays it flat, with local
  // +y towards the nose. Its straight edge therefore faces forward and its point faces the
  // windscreen.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, s.belt + 0.01f, z}) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {1, 0, 0}));
  const std::array<vec2, 5> shield{
      {{-0.14f, 0.12f}, {0.14f, 0.12f}, {0.14f, -0.02f}, {0.0f, -0.16f}, {-0.14f, -0.02f}}};
  b.AddPrism(shield, 0.0f, 0.02f, look.accent);
  b.PopTransform();
  // The wing's top is 0.22 above the belt, the exact reach of its posts, so they stand on the
  // deck: 0.78 - 0.22 = 0.56.
  if (look.variant == 0) Wing(b, DeckBackZ(s) + 0.1f, s.belt + 0.22f, 1.3f, 0.2f, look.paint, pal::kTrimBlack);
  if (look.variant == 1) RacingStripes(b, s, look.accent, false);
  if (look.variant == 2) Pair(b, {0.5f, s.belt + 0.05f, DeckBackZ(s) + 0.1f}, {0.04f, 0.12f, 0.22f}, look.accent);
}

void BuildSamurai(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.85f,
                   .width = 1.56f,
                   .sill = 0.15f,
                   .belt = 0.52f,
                   .roof = 0.88f,
                   .noseSlope = 0.6f,
                   .tailSlope = 0.2f,
                   .cabinZ = -0.2f,
                   .cabinBase = 1.3f,
                   .cabinTop = 0.6f,
                   .cabinShift = -0.2f,
                   .cabinTopWidth = 0.72f};
  CarBase(b, s, look);
  // The blade: a sharp splitter, side fins and a tall swept wing.
  b.AddBox({0, 0.14f, s.length * 0.5f}, {1.5f, 0.03f, 0.16f}, look.accent);
  // Pair only makes boxes, so each wedge gets its own translation. Both keep the same orientation,
  // so the fins slope the same way along z.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0.76f, 0.42f, 0.1f}));
  b.AddWedge({0, 0, 0}, {0.04f, 0.16f, 0.9f}, look.accent);
  b.PopTransform();
  b.PushTransform(glm::translate(glm::mat4(1.0f), {-0.76f, 0.42f, 0.1f}));
  b.AddWedge({0, 0, 0}, {0.04f, 0.16f, 0.9f}, look.accent);
  b.PopTransform();
  Wing(b, DeckBackZ(s) + 0.05f, look.variant == 1 ? 1.0f : 1.1f, 1.5f, 0.26f, look.accent, look.paint);
  if (look.variant != 1) FlatStripe(b, 0, s.roof, RoofZ(s) - 0.3f, RoofZ(s) + 0.3f, 0.08f, look.accent);
}

void Star5(MeshBuilder& b, vec3 at, float radius, float depth, vec4 color, float pitchDegrees) {
  std::array<vec2, 10> star{};
  for (std::size_t i = 0; i < star.size(); ++i) {
    // Ten points 36 degrees apart alternate between tips and notches. Starting at 90 degrees puts
    // a tip straight up in the local frame; for a radius of 0.17 the notches lie at 0.17 * 0.45 =
    // 0.0765.
    const float a = glm::radians(90.0f + 36.0f * static_cast<float>(i));
    const float r = (i % 2 == 0) ? radius : radius * 0.45f;
    star[i] = {r * std::cos(a), r * std::sin(a)};
  }
  // A pitch of 90 degrees lays the star flat and turns its upper tip towards the nose; 0 would
  // leave it standing.
  b.PushTransform(glm::translate(glm::mat4(1.0f), at) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(pitchDegrees), {1, 0, 0}));
  b.AddPrism(star, 0.0f, depth, color);
  b.PopTransform();
}

void BuildStar(MeshBuilder& b, const Look& look) {
  // A rounded future coupe with a bubble canopy and a star on the nose.
  const CarShape s{.length = 2.85f,
                   .sill = 0.2f,
                   .belt = 0.5f,
                   .roof = 0.5f,
                   .noseSlope = 0.5f,
                   .tailSlope = 0.45f,
                   .openTop = true};
  // With openTop set, CarBase leaves out the usual glass and roof and does not use the roof
  // height; the ellipsoid below serves as the canopy.
  CarBase(b, s, look);
  // Scales a unit sphere to half axes of 0.55, 0.4 and 0.9 and centres it at y = 0.52, so the
  // lower half sinks below the deck and the bubble rises to about 0.92.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, 0.52f, -0.15f}) *
                  glm::scale(glm::mat4(1.0f), {0.55f, 0.4f, 0.9f}));
  b.AddSphere({0, 0, 0}, 1.0f, 1, pal::kGlass);
  b.PopTransform();
  Pair(b, {0.68f, 0.36f, 0}, {0.18f, 0.1f, 2.0f}, look.paint);  // rounded flanks
  Star5(b, {0, s.belt + 0.01f, 0.85f}, 0.17f, 0.02f, look.accent, 90.0f);
  if (look.variant == 0) Pair(b, {0.78f, 0.22f, 0}, {0.02f, 0.04f, 2.2f}, look.accent);  // glow strip
  if (look.variant == 1) Pair(b, {0.55f, s.belt + 0.12f, -1.05f}, {0.04f, 0.24f, 0.3f}, look.accent);
  if (look.variant == 2) b.AddRing({0, 0.93f, -0.15f}, 0.1f, 0.16f, 0.04f, 10, look.accent);
}

void BuildFalcon(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.9f,
                   .width = 1.5f,
                   .sill = 0.16f,
                   .belt = 0.5f,
                   .roof = 0.86f,
                   .noseSlope = 0.65f,
                   .tailSlope = 0.1f,
                   .cabinZ = 0.0f,
                   .cabinBase = 1.3f,
                   .cabinTop = 0.5f,
                   .cabinShift = -0.25f,
                   .cabinTopWidth = 0.7f};
  CarBase(b, s, look);
  // Twin tail fins and wing-like flares along the sides.
  const std::array<vec2, 4> fin{{{0.0f, 0.0f}, {0.7f, 0.0f}, {0.15f, 0.55f}, {-0.05f, 0.55f}}};
  for (const float x : {0.55f, -0.55f}) {
    // The fin outline is drawn in x and y; a turn of -90 degrees about y points local x towards
    // the nose. The foot then runs from z = -1.35 to -0.65, and the tip, at x = -0.05 in the
    // outline, leans back to -1.4.
    b.PushTransform(glm::translate(glm::mat4(1.0f), {x, s.belt - 0.02f, -1.35f}) *
                    glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), {0, 1, 0}));
    b.AddPrism(fin, 0.0f, 0.04f, look.variant == 2 ? look.accent : look.paint);
    b.PopTransform();
  }
  Pair(b, {0.72f, 0.4f, -0.4f}, {0.08f, 0.05f, 1.2f}, look.accent);
  if (look.variant == 0) RacingStripes(b, s, look.accent, false);
  // At 1.14 wide the bridge just covers both fins, which stand at 0.55 on either side.
  if (look.variant == 1) b.AddBox({0, 0.82f, -1.18f}, {1.14f, 0.04f, 0.16f}, look.accent);  // bridge between fins
}

void BuildStinger(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.7f,
                   .wheelbase = 1.8f,
                   .sill = 0.16f,
                   .belt = 0.52f,
                   .roof = 0.88f,
                   .noseSlope = 0.8f,
                   .tailSlope = 0.2f,
                   .cabinZ = -0.05f,
                   .cabinBase = 1.2f,
                   .cabinTop = 0.5f,
                   .cabinShift = -0.2f,
                   .cabinTopWidth = 0.7f};
  CarBase(b, s, look);
  // Bee stripes across the body and a sting out of the tail.
  for (const float z : {-0.6f, 0.7f}) b.AddBox({0, s.belt + 0.004f, z}, {1.46f, 0.012f, 0.14f}, look.accent);
  Pair(b, {0.745f, 0.36f, 0.0f}, {0.02f, 0.3f, 0.14f}, look.accent);
  // The half turn about y makes the cone point backwards. Its base sits just inside the tail at
  // -1.33 and the tip reaches -1.53, so the sting, not the bumper, marks the rear end of this car.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, 0.42f, -1.33f}) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), {0, 1, 0}));
  b.AddCone({0, 0, 0}, 0.1f, 0.2f, 8, look.accent, Axis::Z);
  b.PopTransform();
}

// ---------------------------------------------------------------------------------------------
// Off-road

// Thin bars between two points: cages, frames, rails.
void Bar(MeshBuilder& b, vec3 from, vec3 to, float thickness, vec4 color) {
  // Builds a frame whose local z runs along the bar, so a box centred on the origin can be
  // stretched between the two points. The matrix columns are the images of local x, y and z,
  // followed by the midpoint.
  const vec3 d = to - from;
  const float length = glm::length(d);
  // A bar of almost no length has no direction; leaving early avoids dividing by zero.
  if (length < 1e-4f) return;
  const vec3 dir = d / length;
  // For a nearly vertical bar the y axis is almost parallel to dir and the cross product would
  // shrink towards zero, so x is the helper instead. An upright post takes this second choice.
  const vec3 up = std::fabs(dir.y) < 0.95f ? vec3(0, 1, 0) : vec3(1, 0, 0);
  // The helper and dir are generally not perpendicular, so this product needs normalising; the
  // next one joins two perpendicular unit vectors and comes out with length 1.
  const vec3 side = glm::normalize(glm::cross(up, dir));
  const vec3 realUp = glm::cross(dir, side);
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(side, 0.0f);
  m[1] = glm::vec4(realUp, 0.0f);
  m[2] = glm::vec4(dir, 0.0f);
  m[3] = glm::vec4(0.5f * (from + to), 1.0f);
  b.PushTransform(m);
  b.AddBox({0, 0, 0}, {thickness, thickness, length}, color);
  b.PopTransform();
}

void RollCage(MeshBuilder& b, float y0, float y1, float zFront, float zBack, float halfWidth, vec4 color) {
  // Each side is a front leg, a top rail and a rear leg that share end points. The top is 10%
  // narrower than the foot and is set in by 0.25 at the front and 0.1 at the back. On the Jumper
  // the rails top out at 1.16 + 0.03 = 1.19, under the 1.2 limit.
  for (const float x : {halfWidth, -halfWidth}) {
    Bar(b, {x, y0, zFront}, {x * 0.9f, y1, zFront - 0.25f}, 0.06f, color);
    Bar(b, {x * 0.9f, y1, zFront - 0.25f}, {x * 0.9f, y1, zBack + 0.1f}, 0.06f, color);
    Bar(b, {x * 0.9f, y1, zBack + 0.1f}, {x, y0, zBack}, 0.06f, color);
  }
  // The cross bars repeat the corner coordinates of the rails, so a change to the inset must be
  // made in both places.
  Bar(b, {-halfWidth * 0.9f, y1, zFront - 0.25f}, {halfWidth * 0.9f, y1, zFront - 0.25f}, 0.06f, color);
  Bar(b, {-halfWidth * 0.9f, y1, zBack + 0.1f}, {halfWidth * 0.9f, y1, zBack + 0.1f}, 0.06f, color);
}

void RoofLamps(MeshBuilder& b, float y, float z, int count) {
  for (int i = 0; i < count; ++i) {
    // Centres the row on x = 0 with a spacing of 0.2: four lamps sit at -0.3, -0.1, 0.1 and 0.3,
    // and a single one at 0.
    const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * 0.2f;
    b.AddBox({x, y, z}, {0.14f, 0.1f, 0.06f}, pal::kHeadlight);
  }
}

void BuildBrawler(MeshBuilder& b, const Look& look) {
  Axle(b, 0.95f, 0.42f, 0.32f, 0.8f);
  Axle(b, -0.95f, 0.42f, 0.32f, 0.8f);
  // This body does not use CarShape, so its heights are matched by hand: the hull ends at 0.42 +
  // 0.36 = 0.78, where the glass starts, and the glass ends at 1.06, the centre of the roof panel.
  b.AddTaperedBox({0, 0.42f, 0}, {1.3f, 2.8f}, {1.24f, 2.5f}, 0.36f, {0, -0.05f}, look.paint);
  b.AddTaperedBox({0, 0.78f, -0.25f}, {1.2f, 1.3f}, {1.04f, 0.9f}, 0.28f, {0, -0.1f}, pal::kGlass);
  b.AddBox({0, 1.06f, -0.35f}, {1.06f, 0.05f, 0.94f}, look.paint);
  // Fenders over the big wheels, a bull bar and lamps on the roof.
  for (const float z : {0.95f, -0.95f}) Pair(b, {0.66f, 0.86f, z}, {0.28f, 0.05f, 0.9f}, pal::kTrimBlack);
  Bar(b, {-0.55f, 0.45f, 1.45f}, {0.55f, 0.45f, 1.45f}, 0.07f, pal::kChrome);
  Bar(b, {-0.55f, 0.75f, 1.45f}, {0.55f, 0.75f, 1.45f}, 0.07f, pal::kChrome);
  for (const float x : {-0.4f, 0.4f}) Bar(b, {x, 0.42f, 1.45f}, {x, 0.78f, 1.45f}, 0.06f, pal::kChrome);
  Headlights(b, 1.4f, 0.62f, 0.45f, {0.2f, 0.1f});
  Taillights(b, -1.4f, 0.65f, 0.5f, {0.18f, 0.1f});
  // The lamps reach 1.18, which leaves 0.02 to the height limit.
  RoofLamps(b, 1.13f, 0.05f, look.variant == 0 ? 4 : 2);
  if (look.variant == 1) Pair(b, {0.65f, 0.6f, 0}, {0.02f, 0.08f, 2.2f}, look.accent);
  if (look.variant == 2) b.AddBox({0, 0.78f + 0.004f, 0.9f}, {0.3f, 0.012f, 0.9f}, look.accent);
}

void BuildJumper(MeshBuilder& b, const Look& look) {
  // A long-travel buggy: exposed frame, engine out back, spare wheel, big tyres.
  Axle(b, 1.0f, 0.4f, 0.3f, 0.8f);
  Axle(b, -1.0f, 0.4f, 0.3f, 0.8f);
  b.AddTaperedBox({0, 0.35f, 0.1f}, {0.9f, 2.0f}, {0.8f, 1.6f}, 0.3f, {0, 0.1f}, look.paint);
  b.AddWedge({0, 0.55f, 0.95f}, {0.9f, 0.2f, 0.5f}, look.paint);  // nose ramp
  RollCage(b, 0.65f, 1.16f, 0.55f, -0.7f, 0.45f, look.accent);
  Pair(b, {0.2f, 0.8f, -0.25f}, {0.3f, 0.3f, 0.1f}, pal::kSeat);
  b.AddBox({0, 0.62f, -0.95f}, {0.6f, 0.3f, 0.45f}, pal::kMetal);           // engine
  b.AddCylinder({0, 0.75f, -1.3f}, 0.22f, 0.12f, 10, pal::kTyre, Axis::Z);  // spare
  for (const float z : {1.0f, -1.0f}) {
    // The arms spread from x = 0.35 at the frame to 0.56 at the wheel, where y = 0.4 is the hub
    // height and the end disappears inside the tyre.
    for (const float x : {0.35f, -0.35f}) Bar(b, {x, 0.45f, z * 0.55f}, {x * 1.6f, 0.4f, z}, 0.05f, pal::kTrimBlack);
  }
  Headlights(b, 1.2f, 0.5f, 0.3f, {0.14f, 0.1f});
  if (look.variant == 1) Wing(b, -1.15f, 1.12f, 1.0f, 0.2f, look.paint, pal::kTrimBlack);
  if (look.variant == 2) RoofLamps(b, 1.12f, 0.32f, 3);
}

void BuildJeep(MeshBuilder& b, const Look& look) {
  Axle(b, 0.95f, 0.38f, 0.3f, 0.8f);
  Axle(b, -0.9f, 0.38f, 0.3f, 0.8f);
  // The tub spans y = 0.38 to 0.82, and the hood and the roll bar posts start from that upper
  // face.
  b.AddBox({0, 0.6f, 0}, {1.4f, 0.44f, 2.6f}, look.paint);
  b.AddBox({0, 0.87f, 0.95f}, {1.36f, 0.1f, 0.7f}, look.paint);  // hood
  // Upright windscreen frame, roll bar, round lamps and the spare wheel on the tail.
  b.AddBox({0, 1.0f, 0.58f}, {1.3f, 0.3f, 0.04f}, pal::kGlass);
  b.AddBox({0, 1.16f, 0.58f}, {1.34f, 0.04f, 0.06f}, pal::kTrimBlack);
  Bar(b, {0.6f, 0.82f, -0.5f}, {0.6f, 1.14f, -0.5f}, 0.07f, pal::kTrimBlack);
  Bar(b, {-0.6f, 0.82f, -0.5f}, {-0.6f, 1.14f, -0.5f}, 0.07f, pal::kTrimBlack);
  Bar(b, {-0.6f, 1.12f, -0.5f}, {0.6f, 1.12f, -0.5f}, 0.07f, pal::kTrimBlack);
  Pair(b, {0.25f, 0.88f, -0.1f}, {0.36f, 0.12f, 0.34f}, pal::kSeat);
  // Cylinders along z, so that the round faces look forward.
  b.AddCylinder({0.45f, 0.7f, 1.32f}, 0.09f, 0.04f, 10, pal::kHeadlight, Axis::Z);
  b.AddCylinder({-0.45f, 0.7f, 1.32f}, 0.09f, 0.04f, 10, pal::kHeadlight, Axis::Z);
  for (int i = 0; i < 5; ++i) {
    // Five slots from x = -0.24 to 0.24 in steps of 0.12, symmetric about the middle.
    b.AddBox({-0.24f + 0.12f * static_cast<float>(i), 0.68f, 1.31f}, {0.05f, 0.28f, 0.03f}, pal::kTrimBlack);
  }
  // The spare wheel is the rearmost part, ending at -1.46, while the front ends near 1.34, so the
  // footprint is not centred until the last step moves it.
  b.AddCylinder({0, 0.72f, -1.38f}, 0.3f, 0.16f, 12, pal::kTyre, Axis::Z);
  Taillights(b, -1.31f, 0.7f, 0.55f, {0.12f, 0.12f});
  Pair(b, {0.74f, 0.42f, 0}, {0.08f, 0.04f, 1.0f}, look.accent);  // side steps
}

void BuildBuggy(MeshBuilder& b, const Look& look) {
  // A beach buggy with a surfboard on the roll bar and a coconut in the back.
  Axle(b, 0.9f, 0.3f, 0.28f, 0.78f);
  Axle(b, -0.9f, 0.36f, 0.32f, 0.78f);
  b.AddTaperedBox({0, 0.25f, 0}, {1.3f, 2.5f}, {1.2f, 2.1f}, 0.35f, {0, 0}, look.paint);
  Pair(b, {0.25f, 0.7f, -0.2f}, {0.34f, 0.2f, 0.34f}, pal::kWallCream);
  Bar(b, {0.55f, 0.6f, -0.55f}, {0.5f, 1.05f, -0.6f}, 0.06f, pal::kChrome);
  Bar(b, {-0.55f, 0.6f, -0.55f}, {-0.5f, 1.05f, -0.6f}, 0.06f, pal::kChrome);
  Bar(b, {-0.5f, 1.05f, -0.6f}, {0.5f, 1.05f, -0.6f}, 0.06f, pal::kChrome);
  // A unit sphere flattened to a board 0.68 wide, 0.08 thick and 2.0 long. Its underside, at 1.06,
  // sinks slightly into the roll bar, whose upper face is at 1.08, so the board appears to rest on
  // it.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, 1.1f, -0.35f}) *
                  glm::scale(glm::mat4(1.0f), {0.34f, 0.04f, 1.0f}));
  b.AddSphere({0, 0, 0}, 1.0f, 1, pal::kWallCream);
  b.PopTransform();
  b.AddBox({0, 1.13f, -0.35f}, {0.06f, 0.01f, 1.6f}, look.paint);  // board stripe
  b.AddSphere({0.3f, 0.75f, -0.95f}, 0.16f, 1, pal::kTrunk);
  b.AddBox({0, 0.62f, 0.6f}, {1.1f, 0.24f, 0.04f}, pal::kGlass);
  Headlights(b, 1.25f, 0.45f, 0.4f, {0.14f, 0.1f});
  Taillights(b, -1.25f, 0.45f, 0.45f, {0.14f, 0.08f});
}

void BuildTitan(MeshBuilder& b, const Look& look) {
  // A monster truck: huge wheels, a high chassis and a row of spikes.
  Axle(b, 0.92f, 0.46f, 0.36f, 0.8f, look.accent);
  // Width 0.36 with hubs at 0.8 puts the tyres between x = 0.43 and 0.79, clear of the chassis box
  // that ends at 0.35.
  Axle(b, -0.92f, 0.46f, 0.36f, 0.8f, look.accent);
  b.AddBox({0, 0.5f, 0}, {0.7f, 0.14f, 2.2f}, pal::kTrimBlack);  // chassis
  b.AddTaperedBox({0, 0.58f, 0.05f}, {1.4f, 2.9f}, {1.3f, 2.6f}, 0.26f, {0, 0}, look.paint);
  b.AddTaperedBox({0, 0.84f, -0.2f}, {1.2f, 1.2f}, {1.0f, 0.8f}, 0.3f, {0, -0.1f}, pal::kGlass);
  b.AddBox({0, 1.16f, -0.3f}, {1.04f, 0.06f, 0.86f}, look.paint);
  for (int i = 0; i < 4; ++i) {
    const float z = 0.9f - 0.5f * static_cast<float>(i);
    b.AddCone({0, 0.84f, z}, 0.08f, 0.3f, 6, look.accent);
    // The trim pieces go between neighbouring spikes, at z = 0.7, 0.2 and -0.3; the fourth spike
    // has no neighbour behind it and gets none.
    if (i < 3) Pair(b, {0.68f, 0.7f, z - 0.2f}, {0.04f, 0.06f, 0.3f}, look.accent);
  }
  Headlights(b, 1.5f, 0.72f, 0.45f, {0.2f, 0.08f});
  Taillights(b, -1.4f, 0.72f, 0.5f, {0.2f, 0.08f});
}

// ---------------------------------------------------------------------------------------------
// Everyday cars

CarShape SedanShape(float length, float roof) {
  // Shared by Sedan, Taxi, Patrol and Limousine; only length and roof height are passed in. On the
  // first three the roof leaves room for what it carries: 1.12 plus a rack of 0.05, 1.02 plus a
  // sign of 0.15, and 1.05 plus a light bar of 0.12 all come to 1.17, under the 1.2 limit.
  return {.length = length,
          .sill = 0.22f,
          .belt = 0.68f,
          .roof = roof,
          .noseSlope = 0.15f,
          .tailSlope = 0.1f,
          .cabinZ = -0.12f,
          .cabinBase = 1.6f,
          .cabinTop = 1.0f,
          .cabinShift = -0.08f};
}

void BuildSedan(MeshBuilder& b, const Look& look) {
  const CarShape s = SedanShape(2.9f, 1.12f);
  CarBase(b, s, look);
  b.AddBox({0, s.sill + 0.24f, FrontZ(s, s.sill + 0.24f)}, {0.6f, 0.12f, 0.04f}, pal::kChrome);
  // The mirrors end at x = 0.79, inside the half width of 0.8.
  Pair(b, {0.76f, s.belt + 0.1f, CabinFrontZ(s) - 0.08f}, {0.06f, 0.06f, 0.1f}, look.paint);  // mirrors
  if (look.variant == 1) SideStripes(b, s, pal::kChrome);
  if (look.variant == 2) b.AddBox({0, s.roof + 0.03f, RoofZ(s)}, {0.9f, 0.04f, 0.7f}, pal::kTrimBlack);  // roof rack
}

void BuildTaxi(MeshBuilder& b, const Look& look) {
  const CarShape s = SedanShape(2.9f, 1.02f);
  CarBase(b, s, look);
  // Roof sign and a checker band along the doors.
  b.AddBox({0, s.roof + 0.08f, RoofZ(s)}, {0.5f, 0.14f, 0.22f}, pal::kWallCream);
  // The dark band is 0.02 larger than the sign in width and depth, so it wraps around it instead
  // of sharing its faces.
  b.AddBox({0, s.roof + 0.08f, RoofZ(s)}, {0.52f, 0.06f, 0.24f}, pal::kTrimBlack);
  const float y = s.sill + 0.55f * (s.belt - s.sill);
  // Pieces 0.1 long are set every 0.2 and alternate 0.04 above and below the middle line. That
  // gives a two-row checker with a single colour, the body paint showing in between.
  for (int i = 0; i < 12; ++i) {
    const float z = -1.1f + 0.2f * static_cast<float>(i);
    const float lift = (i % 2 == 0) ? 0.04f : -0.04f;
    Pair(b, {s.width * 0.5f - 0.01f, y + lift, z}, {0.02f, 0.06f, 0.1f}, pal::kCheckerDark);
  }
}

void BuildPatrol(MeshBuilder& b, const Look& look) {
  const CarShape s = SedanShape(2.8f, 1.05f);
  CarBase(b, s, look);
  // White doors on a dark body, a light bar and a push bumper.
  Pair(b, {s.width * 0.5f - 0.02f, 0.45f, -0.1f}, {0.02f, 0.34f, 1.3f}, pal::kCheckerLight);
  LightBar(b, s.roof, RoofZ(s), 0.9f, pal::kSirenRed, pal::kSirenBlue);
  // The push bumper is the foremost part; with the rear bumper at about -1.43 the car is some 2.92
  // long, so the shorter body of 2.8 is what leaves room for it.
  Bar(b, {-0.45f, 0.3f, 1.46f}, {0.45f, 0.3f, 1.46f}, 0.06f, pal::kTrimBlack);
  Bar(b, {-0.45f, 0.55f, 1.46f}, {0.45f, 0.55f, 1.46f}, 0.06f, pal::kTrimBlack);
  for (const float x : {-0.3f, 0.3f}) Bar(b, {x, 0.22f, 1.46f}, {x, 0.6f, 1.46f}, 0.05f, pal::kTrimBlack);
}

void BuildLimousine(MeshBuilder& b, const Look& look) {
  // Not const, because the sedan proportions are stretched below: the cabin grows with the length,
  // and a wheelbase of 3.7 keeps the axles near the ends. This style counts as large, so its limit
  // is 5.0, and with bumpers it is about 4.95 long.
  CarShape s = SedanShape(4.9f, 1.1f);
  s.length = 4.9f;
  s.wheelbase = 3.7f;
  s.cabinZ = -0.35f;
  s.cabinBase = 3.0f;
  s.cabinTop = 2.6f;
  s.cabinShift = -0.05f;
  CarBase(b, s, look);
  SideStripes(b, s, pal::kChrome);
  // Pillars split the long glasshouse into windows.
  for (const float z : {-1.1f, -0.2f, 0.6f}) Pair(b, {0.68f, 0.88f, z}, {0.04f, 0.38f, 0.1f}, look.paint);
  b.AddBox({0, s.sill + 0.25f, FrontZ(s, s.sill + 0.25f)}, {0.7f, 0.14f, 0.04f}, pal::kChrome);
  b.AddSphere({0, s.belt + 0.06f, HoodFrontZ(s) - 0.1f}, 0.05f, 0, pal::kChrome);  // hood ornament
}

void BuildCompact(MeshBuilder& b, const Look& look) {
  // A small delivery hatch with a pizza box and a crowned sign on the roof.
  const CarShape s{.length = 2.6f,
                   .width = 1.44f,
                   .wheelRadius = 0.27f,
                   .wheelbase = 1.7f,
                   .sill = 0.2f,
                   .belt = 0.6f,
                   .roof = 1.0f,
                   .noseSlope = 0.25f,
                   .tailSlope = 0.02f,
                   .cabinZ = -0.2f,
                   .cabinBase = 1.7f,
                   .cabinTop = 1.4f,
                   .cabinShift = -0.12f};
  CarBase(b, s, look);
  // The box lies on the roof at 1.0 and carries the sign; sign and crown points then stack up to
  // 1.12 + 0.07 = 1.19, nearly the whole 1.2.
  b.AddBox({0, 1.03f, RoofZ(s)}, {0.7f, 0.06f, 0.7f}, pal::kWallCream);
  b.AddBox({0, 1.09f, RoofZ(s) + 0.1f}, {0.5f, 0.06f, 0.04f}, look.paint);
  for (int i = 0; i < 3; ++i) {
    b.AddCone({-0.18f + 0.18f * static_cast<float>(i), 1.12f, RoofZ(s) + 0.1f}, 0.05f, 0.07f, 5, pal::kUiGold);
  }
  SideStripes(b, s, pal::kUiGold);
}

void BuildSuv(MeshBuilder& b, const Look& look) {
  // A marshal's SUV with a snow plough on the nose.
  const CarShape s{.length = 2.7f,
                   .width = 1.52f,
                   .wheelRadius = 0.34f,
                   .wheelWidth = 0.28f,
                   .wheelbase = 1.75f,
                   .sill = 0.32f,
                   .belt = 0.74f,
                   .roof = 1.06f,
                   .noseSlope = 0.12f,
                   .tailSlope = 0.04f,
                   .cabinZ = -0.25f,
                   .cabinBase = 1.9f,
                   .cabinTop = 1.6f,
                   .cabinShift = -0.05f};
  CarBase(b, s, look);
  LightBar(b, s.roof, RoofZ(s) + 0.35f, 0.8f, pal::kSirenBlue, pal::kCheckerLight);
  // The blade leans back at the top by 15 degrees, and its lower edge ends about 0.06 above the
  // ground.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, 0.25f, 1.43f}) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(-15.0f), {1, 0, 0}));
  b.AddBox({0, 0.0f, 0}, {1.56f, 0.38f, 0.05f}, look.accent);
  b.PopTransform();
  Pair(b, {0.3f, 0.3f, 1.37f}, {0.06f, 0.06f, 0.12f}, pal::kTrimBlack);
  Pair(b, {0.7f, 0.5f, -0.2f}, {0.06f, 0.05f, 1.6f}, look.accent);
}

void BuildPickup(MeshBuilder& b, const Look& look) {
  const CarShape s{.length = 2.9f,
                   .width = 1.52f,
                   .wheelRadius = 0.34f,
                   .wheelWidth = 0.28f,
                   .wheelbase = 1.95f,
                   .sill = 0.3f,
                   .belt = 0.74f,
                   .roof = 1.08f,
                   .noseSlope = 0.12f,
                   .tailSlope = 0.0f,
                   .cabinZ = 0.28f,
                   .cabinBase = 0.9f,
                   .cabinTop = 0.7f,
                   .cabinShift = -0.06f};
  CarBase(b, s, look);
  // Bed walls and a tailgate behind the cab.
  const float bedFront = CabinBackZ(s) - 0.05f;
  // The bed is the rear deck of the body: with the cab's back at -0.17 it runs from -0.22 to
  // -1.45, a length of 1.23. Its floor is the belt, so the walls rise from 0.74 to 0.94.
  const float bedBack = -s.length * 0.5f;
  const float bedLength = bedFront - bedBack;
  Pair(b, {0.72f, s.belt + 0.1f, bedBack + bedLength * 0.5f}, {0.06f, 0.2f, bedLength}, look.paint);
  b.AddBox({0, s.belt + 0.1f, bedBack + 0.03f}, {1.5f, 0.2f, 0.06f}, look.paint);
  // A dark sheet 0.01 thick on the deck marks the floor; it stops 0.05 short of the bed at both
  // ends.
  b.AddBox({0, s.belt + 0.005f, bedBack + bedLength * 0.5f}, {1.36f, 0.01f, bedLength - 0.1f}, pal::kTrimBlack);
  b.AddBox({0, s.sill + 0.25f, FrontZ(s, s.sill + 0.25f)}, {1.0f, 0.18f, 0.04f}, pal::kChrome);
  if (look.variant != 0) RoofLamps(b, s.roof + 0.05f, s.cabinZ + 0.25f, 3);
}

void BuildServiceTruck(MeshBuilder& b, const Look& look) {
  // The road service truck: cab, flat bed, tow boom with a hook and amber beacons.
  const CarShape s{.length = 2.9f,
                   .width = 1.5f,
                   .wheelRadius = 0.32f,
                   .wheelWidth = 0.28f,
                   .wheelbase = 1.9f,
                   .sill = 0.28f,
                   .belt = 0.7f,
                   .roof = 1.02f,
                   .noseSlope = 0.14f,
                   .tailSlope = 0.0f,
                   .cabinZ = 0.35f,
                   .cabinBase = 0.9f,
                   .cabinTop = 0.7f,
                   .cabinShift = -0.05f};
  CarBase(b, s, look);
  SideStripes(b, s, pal::kCheckerLight);
  Beacon(b, {0.35f, s.roof, RoofZ(s)}, pal::kSirenAmber);
  Beacon(b, {-0.35f, s.roof, RoofZ(s)}, pal::kSirenAmber);
  b.AddBox({0, s.belt + 0.1f, -0.55f}, {0.24f, 0.2f, 0.24f}, pal::kTrimBlack);
  // The boom starts on top of its post, and the cable starts where the boom ends, so these points
  // have to move together.
  Bar(b, {0, s.belt + 0.2f, -0.55f}, {0, 1.05f, -1.3f}, 0.1f, look.accent);
  Bar(b, {0, 1.05f, -1.3f}, {0, 0.62f, -1.33f}, 0.03f, pal::kTrimBlack);
  b.AddRing({0, 0.58f, -1.33f}, 0.03f, 0.07f, 0.04f, 8, pal::kChrome, Axis::X);
  Pair(b, {0.7f, s.belt + 0.06f, -0.9f}, {0.08f, 0.12f, 1.0f}, pal::kCheckerLight);
}

void BuildSnowmobile(MeshBuilder& b, const Look& look) {
  // Skis in front, a track behind, a seat, a windscreen and handlebars.
  for (const float x : {0.42f, -0.42f}) {
    // There are no wheels here: the skis, from y = 0 to 0.04, and the track stand on the ground
    // instead.
    b.AddBox({x, 0.02f, 0.75f}, {0.16f, 0.04f, 1.1f}, pal::kTrimBlack);
    // Half a turn about y gives this wedge a slope opposite to that of the nose wedge, which is
    // added unturned further down.
    b.PushTransform(glm::translate(glm::mat4(1.0f), {x, 0.1f, 1.38f}) *
                    glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), {0, 1, 0}));
    b.AddWedge({0, 0, 0}, {0.16f, 0.16f, 0.2f}, pal::kTrimBlack);
    b.PopTransform();
    Bar(b, {x, 0.04f, 0.8f}, {x * 0.7f, 0.4f, 0.6f}, 0.05f, pal::kMetal);
  }
  b.AddBox({0, 0.15f, -0.5f}, {0.62f, 0.3f, 1.3f}, pal::kTyre);
  // The cylinders have their axes on the end faces of the box, at 0.15 and -1.15, and use its half
  // height as radius, so the track gets rounded ends without a step.
  b.AddCylinder({0, 0.15f, 0.15f}, 0.15f, 0.62f, 8, pal::kTyre, Axis::X);
  b.AddCylinder({0, 0.15f, -1.15f}, 0.15f, 0.62f, 8, pal::kTyre, Axis::X);
  b.AddTaperedBox({0, 0.3f, 0.2f}, {0.9f, 1.8f}, {0.7f, 1.1f}, 0.32f, {0, 0.1f}, look.paint);
  b.AddWedge({0, 0.52f, 1.0f}, {0.8f, 0.22f, 0.5f}, look.paint);
  b.AddBox({0, 0.7f, -0.45f}, {0.42f, 0.14f, 0.9f}, pal::kSeat);
  // The turn is applied before the move, so the pane leans back about its lower edge, which stays
  // at y = 0.7.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, 0.7f, 0.6f}) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(-35.0f), {1, 0, 0}));
  b.AddBox({0, 0.14f, 0}, {0.6f, 0.28f, 0.03f}, pal::kGlass);
  b.PopTransform();
  Bar(b, {-0.35f, 0.85f, 0.35f}, {0.35f, 0.85f, 0.35f}, 0.04f, pal::kTrimBlack);
  Headlights(b, 1.0f, 0.58f, 0.15f, {0.14f, 0.08f});
  Pair(b, {0.36f, 0.45f, 0.2f}, {0.02f, 0.08f, 1.2f}, look.accent);
}

// ---------------------------------------------------------------------------------------------
// Vans, trucks and the bus

// A tall box body with a sloped front, a windscreen, wheels, lights and bumpers.
void VanBody(MeshBuilder& b, float length, float height, const Look& look, float wheelRadius) {
  // The height is measured from the ground and has to exceed 0.95, or the windscreen below would
  // have no positive extent.
  const float half = length * 0.5f;
  const float sill = 0.3f;
  // The top is 0.5 shorter and shifted back by 0.25, so all of the slope is in the front: the nose
  // leans from half to half - 0.5 while the rear wall stays upright.
  b.AddTaperedBox({0, sill, 0}, {1.5f, length}, {1.46f, length - 0.5f}, height - sill, {0, -0.25f}, look.paint);
  // The windscreen lies on the upper part of the sloped front.
  const float lean = std::atan2(0.5f, height - sill);
  // Fits the glass to the slope. For the ice cream van, 1.3 high and 3.8 long, the front runs back
  // 0.5 over a rise of 1.0, a lean of 26.6 degrees; the pane is centred at y = 1.025 and z = 1.9 -
  // 0.3625 = 1.5375.
  const float glassLow = 0.85f, glassHigh = height - 0.1f;
  const float glassY = 0.5f * (glassLow + glassHigh);
  const float glassZ = half - 0.5f * (glassY - sill) / (height - sill);
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0, glassY, glassZ}) *
                  glm::rotate(glm::mat4(1.0f), -lean, {1, 0, 0}));
  // Dividing by the cosine turns the vertical extent into the length along the slope: 0.35 becomes
  // 0.391.
  b.AddBox({0, 0, 0}, {1.3f, (glassHigh - glassLow) / std::cos(lean), 0.03f}, pal::kGlass);
  b.PopTransform();
  Axle(b, half - 0.7f, wheelRadius, 0.28f, 0.79f);
  Axle(b, -half + 0.75f, wheelRadius, 0.28f, 0.79f);
  Headlights(b, half - 0.02f, 0.55f, 0.5f, {0.22f, 0.1f});
  Taillights(b, -half, 0.6f, 0.6f, {0.14f, 0.2f});
  b.AddBox({0, 0.36f, half}, {1.46f, 0.12f, 0.08f}, look.trim);
  b.AddBox({0, 0.36f, -half}, {1.46f, 0.12f, 0.08f}, look.trim);
}

void BuildIceCreamVan(MeshBuilder& b, const Look& look) {
  const float length = 3.8f;
  VanBody(b, length, 1.3f, look, 0.32f);
  Pair(b, {0.745f, 0.9f, -0.3f}, {0.02f, 0.36f, 1.2f}, pal::kWallCream);  // serving hatch
  Pair(b, {0.76f, 0.7f, -0.3f}, {0.04f, 0.04f, 1.3f}, pal::kKerbRed);     // counter
  for (int i = 0; i < 6; ++i) {                                           // scalloped band
    // Panels 0.3 long at a pitch of 0.6 leave equal gaps, with centres from z = -1.5 to 1.5.
    Pair(b, {0.745f, 0.5f, -1.5f + 0.6f * static_cast<float>(i)}, {0.02f, 0.1f, 0.3f}, look.accent);
  }
  // The giant cone on the roof.
  b.AddFrustum({0, 1.29f, -0.2f}, 0.03f, 0.16f, 0.24f, 8, pal::kWood);
  b.AddSphere({0, 1.57f, -0.2f}, 0.12f, 1, pal::kCheckerLight);
  // The top ball ends at 1.67 + 0.03 = 1.70, exactly the height limit for large bodies, so a
  // taller roof or cone needs something else lowered.
  b.AddSphere({0, 1.67f, -0.2f}, 0.03f, 0, pal::kKerbRed);
}

void BuildAmbulance(MeshBuilder& b, const Look& look) {
  const float length = 3.8f;
  VanBody(b, length, 1.5f, look, 0.32f);
  Pair(b, {0.745f, 0.62f, 0}, {0.02f, 0.12f, 3.4f}, pal::kSirenRed);
  for (const float x : {0.75f, -0.75f}) {  // red cross on each flank
    // Each cross is two overlapping boxes, one tall and one long. The flank is at most 0.75 from
    // the middle, so boxes centred there stand out of it.
    b.AddBox({x, 1.05f, -0.6f}, {0.03f, 0.36f, 0.12f}, pal::kSirenRed);
    b.AddBox({x, 1.05f, -0.6f}, {0.03f, 0.12f, 0.36f}, pal::kSirenRed);
  }
  b.AddBox({0, 1.05f, -1.6f}, {0.12f, 0.36f, 0.05f}, pal::kSirenRed);
  LightBar(b, 1.5f, 1.0f, 1.0f, pal::kSirenRed, pal::kSirenBlue);
  // The beacons at the rear corners reach 1.66, above the light bar's 1.62, and so set the
  // vehicle's height.
  Beacon(b, {0.6f, 1.5f, -1.7f}, pal::kSirenRed);
  Beacon(b, {-0.6f, 1.5f, -1.7f}, pal::kSirenBlue);
}

void BuildArmouredVan(MeshBuilder& b, const Look& look) {
  const float length = 3.6f;
  VanBody(b, length, 1.45f, look, 0.33f);
  // Slit windows, a gold band, bull bar and a vault door at the back.
  Pair(b, {0.74f, 1.2f, -0.5f}, {0.03f, 0.06f, 0.6f}, pal::kGlass);
  Pair(b, {0.745f, 0.8f, -0.2f}, {0.02f, 0.08f, 3.0f}, look.accent);
  // The door plate reaches from the rear wall at -1.80 to -1.84, and the wheel on it ends at
  // -1.87, so it stays visible in front of the plate.
  b.AddBox({0, 0.9f, -1.82f}, {1.0f, 0.8f, 0.04f}, pal::kMetal);
  b.AddCylinder({0, 0.9f, -1.85f}, 0.12f, 0.04f, 8, look.accent, Axis::Z);
  Bar(b, {-0.6f, 0.5f, 1.86f}, {0.6f, 0.5f, 1.86f}, 0.08f, pal::kTrimBlack);
  for (const float x : {-0.45f, 0.45f}) Bar(b, {x, 0.3f, 1.86f}, {x, 0.7f, 1.86f}, 0.07f, pal::kTrimBlack);
  b.AddBox({0, 1.5f, -0.3f}, {0.5f, 0.1f, 0.5f}, pal::kMetal);  // roof hatch
}

// A truck cab at the front of a long chassis; returns the z of the cab's back.
float TruckCab(MeshBuilder& b, float length, float cabLength, float cabHeight, const Look& look) {
  // Only the cab is finished here. The chassis beam runs almost the full vehicle length, and the
  // caller adds the load body behind the returned z, the axles and the rear lamps.
  const float front = length * 0.5f;
  const float back = front - cabLength;
  b.AddBox({0, 0.42f, 0}, {1.2f, 0.2f, length - 0.1f}, pal::kTrimBlack);  // chassis
  // The shift of -0.075 is half of the 0.15 by which the top is shorter, so the front slopes and
  // the back stays upright against the load body.
  b.AddTaperedBox({0, 0.35f, front - cabLength * 0.5f}, {1.5f, cabLength}, {1.46f, cabLength - 0.15f},
                  cabHeight - 0.35f, {0, -0.075f}, look.paint);
  b.AddBox({0, cabHeight - 0.32f, front - 0.06f}, {1.3f, 0.42f, 0.04f}, pal::kGlass);
  Pair(b, {0.745f, cabHeight - 0.32f, front - cabLength * 0.5f}, {0.02f, 0.36f, cabLength * 0.5f}, pal::kGlass);
  Headlights(b, front, 0.62f, 0.55f, {0.2f, 0.12f});
  b.AddBox({0, 0.4f, front + 0.02f}, {1.5f, 0.14f, 0.08f}, look.trim);
  b.AddBox({0, 0.75f, front + 0.005f}, {0.8f, 0.24f, 0.02f}, pal::kChrome);
  return back;
}

void BuildGarbageTruck(MeshBuilder& b, const Look& look) {
  const float length = 4.6f;
  const float back = TruckCab(b, length, 1.2f, 1.4f, look);
  // The big container, its ribs and the slanted compactor at the rear.
  const float bodyLength = back - (-length * 0.5f + 0.45f);
  // Here back is 1.1, so the container is 2.95 long and runs from 1.05 to -1.9, where the
  // compactor overlaps it. Its top, 1.05 + 0.6 = 1.65, stays under 1.7.
  b.AddBox({0, 1.05f, back - bodyLength * 0.5f - 0.05f}, {1.5f, 1.2f, bodyLength}, look.paint);
  for (int i = 0; i < 4; ++i) {
    Pair(b, {0.76f, 1.05f, back - 0.4f - 0.6f * static_cast<float>(i)}, {0.03f, 1.16f, 0.08f}, look.accent);
  }
  // The foot reaches back to -2.305, while the shorter top is shifted forward and ends at -2.06;
  // the difference makes the slanted rear.
  b.AddTaperedBox({0, 0.45f, -length * 0.5f + 0.22f}, {1.44f, 0.45f}, {1.44f, 0.2f}, 1.1f, {0, 0.12f}, pal::kMetal);
  Taillights(b, -length * 0.5f, 0.6f, 0.6f, {0.14f, 0.14f});
  Beacon(b, {0, 1.4f, back + 0.6f}, pal::kSirenAmber);
  Axle(b, length * 0.5f - 0.7f, 0.36f, 0.3f, 0.79f);
  Axle(b, -length * 0.5f + 0.9f, 0.36f, 0.3f, 0.79f);
}

void BuildFiretruck(MeshBuilder& b, const Look& look) {
  const float length = 4.8f;
  const float back = TruckCab(b, length, 1.3f, 1.42f, look);
  // The cab's back at 1.1 plus the rear half of 2.4 gives 3.5, so the body fills everything behind
  // the cab.
  const float bodyLength = back + length * 0.5f;
  b.AddBox({0, 0.85f, back - bodyLength * 0.5f}, {1.5f, 0.8f, bodyLength}, look.paint);
  // Chrome lockers, the ladder on top and the warning lights.
  for (int i = 0; i < 3; ++i) {
    // Lockers 0.7 long at a pitch of 0.9 leave strips of 0.2 in the body colour between them.
    Pair(b, {0.755f, 0.85f, back - 0.5f - 0.9f * static_cast<float>(i)}, {0.02f, 0.5f, 0.7f}, pal::kChrome);
  }
  const float ladderY = 1.35f;
  for (const float x : {0.35f, -0.35f})
    Bar(b, {x, ladderY, back + 0.8f}, {x, ladderY, -length * 0.5f}, 0.06f, pal::kChrome);
  for (int i = 0; i < 10; ++i) {
    const float z = back + 0.7f - 0.38f * static_cast<float>(i);
    Bar(b, {-0.35f, ladderY, z}, {0.35f, ladderY, z}, 0.04f, pal::kChrome);
  }
  // Two pairs of blocks bridge the space from the body's top at 1.25 to the rails, so the ladder
  // does not float.
  for (const float z : {back + 0.2f, -length * 0.5f + 0.4f})
    Pair(b, {0.3f, 1.29f, z}, {0.1f, 0.08f, 0.1f}, pal::kMetal);
  LightBar(b, 1.42f, length * 0.5f - 0.6f, 1.1f, pal::kSirenRed, pal::kSirenRed);
  Pair(b, {0.755f, 0.52f, -0.2f}, {0.02f, 0.08f, 3.6f}, pal::kCheckerLight);
  Taillights(b, -length * 0.5f, 0.6f, 0.6f, {0.14f, 0.14f});
  Axle(b, length * 0.5f - 0.75f, 0.36f, 0.3f, 0.79f);
  Axle(b, -length * 0.5f + 0.9f, 0.36f, 0.3f, 0.79f);
}

void BuildDumper(MeshBuilder& b, const Look& look) {
  // A mining dump truck: huge wheels, a small cab and a tipping bed over it.
  Axle(b, 1.15f, 0.5f, 0.4f, 0.8f);
  Axle(b, -1.1f, 0.5f, 0.4f, 0.8f);
  b.AddBox({0, 0.55f, 0}, {0.8f, 0.3f, 3.4f}, pal::kTrimBlack);
  b.AddBox({0, 0.75f, 1.6f}, {1.44f, 0.4f, 0.6f}, look.paint);  // engine front
  // The cab stands on the +x side only, hence a single box and not a Pair.
  b.AddBox({0.45f, 1.08f, 1.35f}, {0.5f, 0.36f, 0.5f}, pal::kGlass);
  b.AddBox({0.45f, 1.28f, 1.35f}, {0.54f, 0.04f, 0.54f}, look.paint);
  // The bed: wide at the top, sloped to the rear, with a canopy over the cab.
  b.AddTaperedBox({0, 0.9f, -0.55f}, {1.3f, 2.6f}, {1.56f, 2.8f}, 0.7f, {0, -0.05f}, look.paint);
  // The canopy overlaps the front edge of the bed, at z = 0.8, by 0.2, and its upper face at 1.61
  // lies just above the bed's rim at 1.6.
  b.AddBox({0, 1.58f, 1.0f}, {1.56f, 0.06f, 0.8f}, look.paint);
  for (int i = 0; i < 3; ++i) {
    Pair(b, {0.74f, 1.25f, -1.4f + 0.8f * static_cast<float>(i)}, {0.06f, 0.6f, 0.06f}, look.accent);
  }
  Headlights(b, 1.9f, 0.8f, 0.4f, {0.2f, 0.1f});
  Taillights(b, -1.72f, 0.6f, 0.3f, {0.14f, 0.1f});
}

void BuildBus(MeshBuilder& b, const Look& look) {
  const float length = 4.9f;
  const float half = length * 0.5f;
  // The bus nearly fills its limits: with bumpers centred on both ends it measures 4.98 of the
  // allowed 5.0, and the hubs at 0.79 stay just outside the widest trim at 0.785.
  b.AddTaperedBox({0, 0.28f, 0}, {1.56f, length}, {1.5f, length - 0.1f}, 1.3f, {0, -0.05f}, look.paint);
  // A row of windows along each side, the windscreen, a door and a roof hatch.
  for (int i = 0; i < 6; ++i) {
    // Window centres go from 1.25 to -1.85 in steps of 0.62; with panes of 0.5 this leaves pillars
    // of 0.12.
    const float z = half - 1.2f - 0.62f * static_cast<float>(i);
    Pair(b, {0.765f, 1.17f, z}, {0.02f, 0.36f, 0.5f}, pal::kGlass);
  }
  b.AddBox({0, 1.1f, half - 0.03f}, {1.4f, 0.5f, 0.04f}, pal::kGlass);
  // A single box, not a Pair, since the door is on the +x side only.
  b.AddBox({0.775f, 0.8f, half - 0.55f}, {0.02f, 0.9f, 0.5f}, pal::kGlass);
  b.AddBox({0, 1.6f, -0.5f}, {0.5f, 0.06f, 0.6f}, look.accent);
  Pair(b, {0.775f, 0.7f, 0}, {0.02f, 0.08f, 4.8f}, look.accent);
  Pair(b, {0.775f, 0.9f, 0}, {0.02f, 0.04f, 4.8f}, look.accent);
  Headlights(b, half, 0.5f, 0.55f, {0.2f, 0.12f});
  Taillights(b, -half, 0.5f, 0.6f, {0.16f, 0.2f});
  b.AddBox({0, 0.32f, half}, {1.56f, 0.14f, 0.08f}, look.trim);
  b.AddBox({0, 0.32f, -half}, {1.56f, 0.14f, 0.08f}, look.trim);
  b.AddBox({0, 1.5f, half - 0.01f}, {1.2f, 0.14f, 0.04f}, pal::kTrimBlack);  // destination sign
  // Its face is 0.005 ahead of the black panel behind it, enough to be seen in front.
  b.AddBox({0, 1.5f, half + 0.005f}, {1.0f, 0.08f, 0.02f}, pal::kSirenAmber);
  Axle(b, half - 0.9f, 0.36f, 0.3f, 0.79f);
  Axle(b, -half + 1.0f, 0.36f, 0.3f, 0.79f);
}

// ---------------------------------------------------------------------------------------------
// Machines

// A crawler track along z between z0 and z1, centred at x.
void Track(MeshBuilder& b, float x, float z0, float z1, float height, float width) {
  const float r = height * 0.5f;
  // The box is shorter than the track by one height, and the end cylinders of radius height / 2
  // fill the rest, so the track ends exactly at z0 and z1. With z from -1.2 to 1.0 and a height of
  // 0.44 the box is 1.76 long. The span must be longer than the height.
  b.AddBox({x, r, 0.5f * (z0 + z1)}, {width, height, z1 - z0 - height}, pal::kTyre);
  b.AddCylinder({x, r, z1 - r}, r, width, 10, pal::kTyre, Axis::X);
  b.AddCylinder({x, r, z0 + r}, r, width, 10, pal::kTyre, Axis::X);
  // It is 0.02 wider than the dark box, so the metal shows as a band on the sides.
  b.AddBox({x, r, 0.5f * (z0 + z1)}, {width + 0.02f, height * 0.35f, z1 - z0 - height}, pal::kMetal);
  b.AddBox({x, 0.005f, 0.5f * (z0 + z1)}, {width, 0.01f, z1 - z0 - height}, pal::kTyre);  // ground contact
}

// Four posts and a roof over an operator seat.
void Canopy(MeshBuilder& b, float y0, float y1, float z0, float z1, float halfWidth, vec4 roof) {
  for (const float x : {halfWidth, -halfWidth}) {
    for (const float z : {z0, z1}) Bar(b, {x, y0, z}, {x, y1, z}, 0.05f, pal::kTrimBlack);
  }
  // The slab lies on the post tops, from y1 to y1 + 0.06, and overhangs the post lines by 0.06 all
  // round. z0 has to be the smaller z, or the depth would come out wrong.
  b.AddBox({0, y1 + 0.03f, 0.5f * (z0 + z1)}, {halfWidth * 2.0f + 0.12f, 0.06f, (z1 - z0) + 0.12f}, roof);
}

void BuildTractor(MeshBuilder& b, const Look& look) {
  Axle(b, -0.7f, 0.56f, 0.34f, 0.8f, pal::kHazardYellow);
  // The front wheels are smaller and sit further in, with hubs at 0.62 against 0.8, so the rear
  // axle alone sets the width.
  Axle(b, 0.9f, 0.3f, 0.2f, 0.62f, pal::kHazardYellow);
  b.AddBox({0, 0.55f, 0.75f}, {0.6f, 0.5f, 1.3f}, look.paint);  // bonnet
  b.AddBox({0, 0.5f, -0.4f}, {0.8f, 0.4f, 1.0f}, look.paint);
  b.AddBox({0, 0.55f, 1.42f}, {0.5f, 0.36f, 0.04f}, pal::kTrimBlack);
  Pair(b, {0.58f, 1.0f, -0.7f}, {0.3f, 0.04f, 0.7f}, look.paint);  // mudguards
  b.AddBox({0, 0.8f, -0.65f}, {0.7f, 0.12f, 0.5f}, pal::kSeat);
  Canopy(b, 0.7f, 1.55f, -1.0f, -0.2f, 0.5f, look.paint);
  b.AddBox({0, 1.2f, -0.2f}, {0.9f, 0.5f, 0.03f}, pal::kGlass);
  b.AddCylinder({0.18f, 1.05f, 1.1f}, 0.04f, 0.5f, 8, pal::kTrimBlack);  // exhaust stack
  Headlights(b, 1.4f, 0.7f, 0.2f, {0.1f, 0.08f});
  b.AddBox({0, 0.3f, -1.3f}, {0.2f, 0.1f, 0.3f}, pal::kMetal);  // hitch
}

void BuildExcavator(MeshBuilder& b, const Look& look) {
  Track(b, 0.58f, -1.2f, 1.0f, 0.44f, 0.36f);
  Track(b, -0.58f, -1.2f, 1.0f, 0.44f, 0.36f);
  // The turntable spans 0.45 to 0.59 and links the tracks, 0.44 high, with the house, which starts
  // at 0.59.
  b.AddCylinder({0, 0.52f, -0.1f}, 0.4f, 0.14f, 10, pal::kTrimBlack);  // turntable
  b.AddBox({0, 0.82f, -0.3f}, {1.4f, 0.46f, 1.5f}, look.paint);        // house
  b.AddBox({0, 0.85f, -1.1f}, {1.4f, 0.4f, 0.2f}, pal::kTrimBlack);    // counterweight
  b.AddBox({-0.4f, 1.3f, 0.15f}, {0.56f, 0.5f, 0.6f}, pal::kGlass);    // cab
  b.AddBox({-0.4f, 1.58f, 0.15f}, {0.6f, 0.06f, 0.64f}, look.paint);
  b.AddCylinder({0.5f, 1.35f, -0.7f}, 0.04f, 0.3f, 8, pal::kTrimBlack);
  // Boom up and forward, arm down, bucket at the ground.
  Bar(b, {0.3f, 1.0f, 0.3f}, {0.3f, 1.5f, 1.2f}, 0.2f, look.paint);
  // The arm starts at the exact point where the boom ends, (0.3, 1.5, 1.2); both have to move
  // together or the joint opens.
  Bar(b, {0.3f, 1.5f, 1.2f}, {0.3f, 0.6f, 1.95f}, 0.16f, look.paint);
  Bar(b, {0.3f, 1.15f, 0.8f}, {0.3f, 1.45f, 1.15f}, 0.06f, pal::kChrome);  // ram
  // The half turn about y reverses the bucket's slope along z. The bucket lies far in front of the
  // tracks, so the footprint's centre is well away from z = 0 until CentredOnFootprint moves it.
  b.PushTransform(glm::translate(glm::mat4(1.0f), {0.3f, 0.4f, 2.0f}) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), {0, 1, 0}));
  b.AddWedge({0, 0, 0}, {0.6f, 0.36f, 0.4f}, pal::kMetal);
  b.PopTransform();
  Pair(b, {0.71f, 0.82f, -0.3f}, {0.02f, 0.1f, 1.4f}, pal::kHazardBlack);
}

void BuildRoller(MeshBuilder& b, const Look& look) {
  // The drum replaces the front axle: its radius equals its centre height, so it stands on the
  // ground like a wheel.
  b.AddCylinder({0, 0.45f, 1.0f}, 0.45f, 1.5f, 14, pal::kMetal, Axis::X);  // drum
  // The side plates begin at x = 0.75, where the 1.5 wide drum ends.
  Pair(b, {0.77f, 0.55f, 1.0f}, {0.04f, 0.4f, 0.7f}, look.paint);          // drum frame
  b.AddBox({0, 1.0f, 1.0f}, {1.58f, 0.1f, 0.9f}, look.paint);
  Axle(b, -0.9f, 0.4f, 0.34f, 0.8f);
  b.AddTaperedBox({0, 0.45f, -0.4f}, {1.2f, 1.6f}, {1.1f, 1.4f}, 0.5f, {0, 0}, look.paint);
  b.AddBox({0, 1.06f, -0.35f}, {0.5f, 0.12f, 0.4f}, pal::kSeat);
  Canopy(b, 0.95f, 1.4f, -0.8f, 0.05f, 0.5f, look.accent);
  Pair(b, {0.6f, 0.72f, -0.4f}, {0.02f, 0.1f, 1.3f}, pal::kHazardBlack);
  // The base, 1.46, is the upper face of the canopy: 1.4 + 0.06.
  Beacon(b, {0, 1.46f, -0.38f}, pal::kSirenAmber);
  Headlights(b, 1.45f, 1.0f, 0.6f, {0.1f, 0.06f});
}

void BuildPaver(MeshBuilder& b, const Look& look) {
  Track(b, 0.6f, -1.2f, 1.1f, 0.4f, 0.34f);
  Track(b, -0.6f, -1.2f, 1.1f, 0.4f, 0.34f);
  // The body starts at 0.65 - 0.25 = 0.4, the height of the tracks, and so rests directly on them.
  b.AddBox({0, 0.65f, -0.1f}, {1.4f, 0.5f, 1.8f}, look.paint);
  // The hopper out front: an open box of four walls.
  const float hz = 1.45f;
  b.AddBox({0, 0.45f, hz}, {1.5f, 0.06f, 0.7f}, pal::kTrimBlack);
  Pair(b, {0.73f, 0.7f, hz}, {0.04f, 0.5f, 0.7f}, look.paint);
  b.AddBox({0, 0.7f, hz + 0.33f}, {1.5f, 0.5f, 0.04f}, look.paint);
  b.AddBox({0, 0.6f, hz + 0.05f}, {1.3f, 0.2f, 0.4f}, pal::kHazardBlack);  // asphalt inside
  // The screed behind and the operator's canopy.
  b.AddBox({0, 0.2f, -1.55f}, {1.6f, 0.3f, 0.4f}, pal::kMetal);
  Pair(b, {0.6f, 0.45f, -1.55f}, {0.04f, 0.2f, 0.3f}, pal::kHazardBlack);
  b.AddBox({0, 1.0f, -0.5f}, {0.6f, 0.2f, 0.5f}, pal::kSeat);
  Canopy(b, 0.9f, 1.45f, -0.9f, 0.2f, 0.55f, look.accent);
  // Stands on the canopy slab, whose top is 1.45 + 0.06 = 1.51, and ends at 1.67.
  Beacon(b, {0.3f, 1.51f, -0.35f}, pal::kSirenAmber);
  Pair(b, {0.71f, 0.7f, -0.1f}, {0.02f, 0.1f, 1.6f}, pal::kHazardBlack);
}

void BuildHarvester(MeshBuilder& b, const Look& look) {
  Axle(b, 0.55f, 0.5f, 0.34f, 0.8f, pal::kHazardYellow);
  // The rear wheels are smaller and set in to 0.7, the reverse of the tractor's layout.
  Axle(b, -1.3f, 0.34f, 0.26f, 0.7f, pal::kHazardYellow);
  b.AddBox({0, 0.95f, -0.5f}, {1.1f, 0.9f, 2.6f}, look.paint);
  b.AddBox({0, 1.45f, -0.8f}, {1.0f, 0.1f, 1.6f}, look.paint);  // grain tank lid
  b.AddBox({0, 1.3f, 0.75f}, {0.8f, 0.6f, 0.6f}, pal::kGlass);
  b.AddBox({0, 1.62f, 0.75f}, {0.86f, 0.05f, 0.66f}, look.paint);
  // Header with a reel out front, and the unloading pipe.
  b.AddBox({0, 0.3f, 1.75f}, {1.6f, 0.25f, 0.7f}, look.accent);
  b.AddCylinder({0, 0.62f, 1.85f}, 0.24f, 1.5f, 8, look.accent, Axis::X);
  for (int i = 0; i < 4; ++i) {
    // Starting at 45 degrees spreads the four bats in an X around the drum's axis; at a distance
    // of 0.26 they are centred just outside its radius of 0.24.
    const float a = glm::radians(45.0f + 90.0f * static_cast<float>(i));
    b.AddBox({0, 0.62f + 0.26f * std::sin(a), 1.85f + 0.26f * std::cos(a)}, {1.5f, 0.04f, 0.04f}, pal::kWood);
  }
  Bar(b, {0.45f, 1.3f, -1.3f}, {0.65f, 1.55f, 0.2f}, 0.12f, look.paint);
  // Bar serves as a thick sloping box here, 0.5 square, running down from the body to the header.
  Bar(b, {0.0f, 0.6f, 1.0f}, {0.0f, 0.35f, 1.45f}, 0.5f, look.paint);  // feeder
  Beacon(b, {0, 1.5f, -0.8f}, pal::kSirenAmber);
}

void BuildForklift(MeshBuilder& b, const Look& look) {
  Axle(b, 0.6f, 0.3f, 0.24f, 0.72f);
  Axle(b, -0.7f, 0.26f, 0.22f, 0.66f);
  b.AddTaperedBox({0, 0.2f, -0.05f}, {1.2f, 2.0f}, {1.1f, 1.8f}, 0.5f, {0, 0}, look.paint);
  b.AddBox({0, 0.75f, -0.85f}, {1.2f, 0.6f, 0.4f}, pal::kTrimBlack);  // counterweight
  b.AddBox({0, 0.85f, -0.2f}, {0.5f, 0.14f, 0.4f}, pal::kSeat);
  Canopy(b, 0.7f, 1.6f, -0.6f, 0.45f, 0.5f, pal::kTrimBlack);
  // Mast, carriage and forks reaching forward at the ground.
  for (const float x : {0.3f, -0.3f}) b.AddBox({x, 0.85f, 1.02f}, {0.08f, 1.5f, 0.08f}, pal::kMetal);
  b.AddBox({0, 0.4f, 1.08f}, {0.7f, 0.3f, 0.05f}, pal::kMetal);
  // The forks hover between 0.07 and 0.11 above the ground and reach z = 1.69, the foremost point
  // of the vehicle.
  for (const float x : {0.2f, -0.2f}) b.AddBox({x, 0.09f, 1.38f}, {0.1f, 0.04f, 0.62f}, pal::kTrimBlack);
  // Stands on the counterweight, whose top is 0.75 + 0.3 = 1.05, and not on the canopy, whose roof
  // already reaches 1.66.
  Beacon(b, {0.4f, 1.05f, -0.85f}, pal::kSirenAmber);
  Pair(b, {0.6f, 0.5f, -0.05f}, {0.02f, 0.1f, 1.6f}, pal::kHazardBlack);
}

// ---------------------------------------------------------------------------------------------

void BuildBody(MeshBuilder& b, CarBody body, const Look& look) {
  // There is no default case, so a compiler that warns about unhandled enumerators will point here
  // when CarBody grows. A value without a case adds no geometry.
  switch (body) {
    case CarBody::Speedster: BuildSpeedster(b, look); return;
    case CarBody::Racer: BuildRacer(b, look); return;
    case CarBody::Muscle: BuildMuscle(b, look); return;
    case CarBody::Pony: BuildPony(b, look); return;
    case CarBody::Knight: BuildKnight(b, look); return;
    case CarBody::Samurai: BuildSamurai(b, look); return;
    case CarBody::Star: BuildStar(b, look); return;
    case CarBody::Falcon: BuildFalcon(b, look); return;
    case CarBody::Titan: BuildTitan(b, look); return;
    case CarBody::Stinger: BuildStinger(b, look); return;
    case CarBody::Brawler: BuildBrawler(b, look); return;
    case CarBody::Jumper: BuildJumper(b, look); return;
    case CarBody::Jeep: BuildJeep(b, look); return;
    case CarBody::Buggy: BuildBuggy(b, look); return;
    case CarBody::Sedan: BuildSedan(b, look); return;
    case CarBody::Taxi: BuildTaxi(b, look); return;
    case CarBody::Patrol: BuildPatrol(b, look); return;
    case CarBody::Limousine: BuildLimousine(b, look); return;
    case CarBody::Compact: BuildCompact(b, look); return;
    case CarBody::Suv: BuildSuv(b, look); return;
    case CarBody::Pickup: BuildPickup(b, look); return;
    case CarBody::ServiceTruck: BuildServiceTruck(b, look); return;
    case CarBody::Snowmobile: BuildSnowmobile(b, look); return;
    case CarBody::IceCreamVan: BuildIceCreamVan(b, look); return;
    case CarBody::Ambulance: BuildAmbulance(b, look); return;
    case CarBody::ArmouredVan: BuildArmouredVan(b, look); return;
    case CarBody::GarbageTruck: BuildGarbageTruck(b, look); return;
    case CarBody::Firetruck: BuildFiretruck(b, look); return;
    case CarBody::Dumper: BuildDumper(b, look); return;
    case CarBody::Bus: BuildBus(b, look); return;
    case CarBody::Tractor: BuildTractor(b, look); return;
    case CarBody::Excavator: BuildExcavator(b, look); return;
    case CarBody::Roller: BuildRoller(b, look); return;
    case CarBody::Paver: BuildPaver(b, look); return;
    case CarBody::Harvester: BuildHarvester(b, look); return;
    case CarBody::Forklift: BuildForklift(b, look); return;
  }
}

// Moves the finished car so that its footprint is centred on x = 0, z = 0.
engine::MeshPtr CentredOnFootprint(const engine::MeshPtr& built) {
  // Works on a copy, so the mesh handed in stays as it was.
  auto mesh = std::make_shared<engine::Mesh>(*built);
  // With z bounds of -1.4 and 1.6 the shift is -0.1, which gives -1.5 to 1.5. The y part is 0
  // because the wheels must stay on the ground.
  const vec3 shift{-0.5f * (mesh->boundsMin.x + mesh->boundsMax.x), 0.0f,
                   -0.5f * (mesh->boundsMin.z + mesh->boundsMax.z)};
  // Vertices and bounds move by the same amount, or the stored bounds would no longer describe the
  // mesh.
  for (engine::MeshVertex& v : mesh->vertices) v.position += shift;
  mesh->boundsMin += shift;
  mesh->boundsMax += shift;
  return mesh;
}

}  // namespace

// Runs the full name reading and keeps only the body, so it agrees with what CarModel builds.
CarBody CarBodyFor(int carNumber, std::string_view name) { return ReadName(carNumber, name).body; }

// A style that is not listed counts as an ordinary car, so a new long or tall body has to be added
// here to get the larger limit.
bool IsLargeBody(CarBody body) {
  switch (body) {
    case CarBody::IceCreamVan:
    case CarBody::Ambulance:
    case CarBody::ArmouredVan:
    case CarBody::GarbageTruck:
    case CarBody::Firetruck:
    case CarBody::Dumper:
    case CarBody::Bus:
    case CarBody::Limousine:
    case CarBody::Tractor:
    case CarBody::Excavator:
    case CarBody::Roller:
    case CarBody::Paver:
    case CarBody::Harvester:
    case CarBody::Forklift: return true;
    default: return false;
  }
}

// Width, height and length in the builders' x, y, z order. The builders do not read these numbers,
// so a moved or enlarged part has to be checked against them by hand.
glm::vec3 CarSizeLimit(CarBody body) { return IsLargeBody(body) ? vec3{1.6f, 1.7f, 5.0f} : vec3{1.6f, 1.2f, 3.0f}; }

// Returns the paint the model uses, including the default taken from the body or the number when
// the name has no colour word.
glm::vec4 CarPaint(int carNumber, std::string_view name) { return ReadName(carNumber, name).look.paint; }

engine::MeshPtr CarModel(int carNumber, std::string_view name) {
  // Lives as long as the program, and nothing here removes entries. Calls with an equal number and
  // name share one mesh instead of building another.
  static std::map<std::pair<int, std::string>, engine::MeshPtr> cache;
  // The key owns a copy of the name because the view may refer to text that is gone by the next
  // call. The name is compared as written, so "Taxi" and "TAXI" are stored separately though they
  // read alike.
  auto key = std::make_pair(carNumber, std::string(name));
  const auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const Reading reading = ReadName(carNumber, name);
  MeshBuilder builder("car " + std::to_string(carNumber) + " " + std::string(name));
  BuildBody(builder, reading.body, reading.look);
  // Centring comes before caching, so later calls receive the finished mesh.
  engine::MeshPtr mesh = CentredOnFootprint(builder.Build());
  // The key can be moved only now that the lookup is done with it; the mesh pointer is copied, so
  // it can still be returned.
  cache.emplace(std::move(key), mesh);
  return mesh;
}

}  // namespace bm::content
