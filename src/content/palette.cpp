/*
 * Supplies colours from two fixed tables, one indexed by rarity kind and one searched by paint
 * word, plus two helpers that shade a colour. RarityShine chains them: the kind is made a valid
 * index, its base colour is read and Lighter raises it. An unknown kind still yields a colour,
 * whereas an unknown word yields nullopt and leaves the fallback to the caller.
 */
#include "content/palette.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace bm::content::palette {
namespace {

// The position is the kind, so reordering entries recolours the rarities. Entry 0 also serves
// every kind out of range.
constexpr std::array<glm::vec4, 6> kRarity{{
    {0.62f, 0.52f, 0.40f, 1.0f},  // 0 common: dull wood brown
    {0.35f, 0.70f, 0.30f, 1.0f},  // 1 green
    {0.25f, 0.55f, 0.95f, 1.0f},  // 2 blue
    {0.95f, 0.30f, 0.45f, 1.0f},  // 3 ruby pink
    {1.00f, 0.78f, 0.15f, 1.0f},  // 4 gold
    {0.65f, 0.25f, 0.95f, 1.0f},  // 5 purple
}};

// The word is a view that owns no characters; the table below points it at string literals, which
// live as long as the program.
struct NamedPaint {
  std::string_view word;
  glm::vec4 color;
};

// Words are distinct and matched whole, so the order of entries does not affect the result.
constexpr NamedPaint kPaints[] = {
    {"RED", {0.86f, 0.10f, 0.10f, 1.0f}},        {"BLUE", {0.12f, 0.32f, 0.88f, 1.0f}},
    {"ORANGE", {1.00f, 0.50f, 0.05f, 1.0f}},     {"LIME", {0.62f, 0.92f, 0.12f, 1.0f}},
    {"LAVENDER", {0.72f, 0.62f, 0.92f, 1.0f}},   {"VIOLET", {0.50f, 0.18f, 0.82f, 1.0f}},
    {"SCARLET", {0.92f, 0.06f, 0.16f, 1.0f}},    {"CHARCOAL", {0.22f, 0.22f, 0.24f, 1.0f}},
    {"ROYAL", {0.16f, 0.22f, 0.72f, 1.0f}},      {"APRICOT", {1.00f, 0.70f, 0.45f, 1.0f}},
    {"RUBY", {0.76f, 0.05f, 0.26f, 1.0f}},       {"MOSS", {0.42f, 0.52f, 0.20f, 1.0f}},
    {"AQUA", {0.20f, 0.86f, 0.84f, 1.0f}},       {"LATTE", {0.78f, 0.64f, 0.48f, 1.0f}},
    {"PUMPKIN", {1.00f, 0.45f, 0.06f, 1.0f}},    {"MOCHA", {0.45f, 0.30f, 0.21f, 1.0f}},
    {"KIWI", {0.56f, 0.76f, 0.20f, 1.0f}},       {"SHADOW", {0.13f, 0.13f, 0.17f, 1.0f}},
    {"SHADOWROCK", {0.27f, 0.27f, 0.31f, 1.0f}}, {"PICKLE", {0.45f, 0.60f, 0.16f, 1.0f}},
    {"SILVER", {0.76f, 0.78f, 0.81f, 1.0f}},     {"ICY", {0.72f, 0.90f, 1.00f, 1.0f}},
    {"PAPAYA", {1.00f, 0.58f, 0.30f, 1.0f}},     {"AMETHYST", {0.60f, 0.36f, 0.80f, 1.0f}},
    {"ALBINO", {0.97f, 0.95f, 0.95f, 1.0f}},     {"JAZZY", {0.96f, 0.22f, 0.62f, 1.0f}},
    {"ROSE", {1.00f, 0.50f, 0.66f, 1.0f}},       {"AMBER", {1.00f, 0.74f, 0.08f, 1.0f}},
    {"BLACK", {0.07f, 0.07f, 0.08f, 1.0f}},      {"MOLTEN", {1.00f, 0.34f, 0.02f, 1.0f}},
    {"MIDNIGHT", {0.08f, 0.10f, 0.32f, 1.0f}},   {"COSMIC", {0.36f, 0.16f, 0.62f, 1.0f}},
    {"WHITE", {0.95f, 0.95f, 0.95f, 1.0f}},      {"BONE", {0.90f, 0.86f, 0.76f, 1.0f}},
    {"NAVY", {0.10f, 0.15f, 0.42f, 1.0f}},       {"MATCHA", {0.55f, 0.70f, 0.35f, 1.0f}},
    {"HYPER", {0.10f, 0.95f, 0.55f, 1.0f}},      {"SUNSET", {1.00f, 0.42f, 0.30f, 1.0f}},
    {"VANILLA", {0.98f, 0.91f, 0.70f, 1.0f}},    {"SKY", {0.45f, 0.75f, 1.00f, 1.0f}},
    {"STRAWBERRY", {0.95f, 0.24f, 0.40f, 1.0f}}, {"SNOW", {0.94f, 0.97f, 1.00f, 1.0f}},
    {"OCEAN", {0.05f, 0.45f, 0.66f, 1.0f}},      {"BLAZE", {1.00f, 0.30f, 0.04f, 1.0f}},
    {"COCO", {0.55f, 0.37f, 0.24f, 1.0f}},       {"SHADE", {0.30f, 0.31f, 0.36f, 1.0f}},
    {"GOLD", {1.00f, 0.78f, 0.18f, 1.0f}},       {"GREEN", {0.15f, 0.65f, 0.25f, 1.0f}},
    {"YELLOW", {1.00f, 0.85f, 0.10f, 1.0f}},     {"PINK", {1.00f, 0.55f, 0.75f, 1.0f}},
    {"PURPLE", {0.55f, 0.20f, 0.80f, 1.0f}},
};

// Out of range goes to 0, not to the nearest end: both -1 and 6 become 0, while 5 stays 5. This
// keeps the array index in RarityColor valid.
int ClampKind(int kind) { return (kind >= 0 && kind < static_cast<int>(kRarity.size())) ? kind : 0; }

}  // namespace

glm::vec4 RarityColor(int kind) { return kRarity[static_cast<std::size_t>(ClampKind(kind))]; }

// For kind 0, red goes from 0.62 to 0.62 + 0.38 * 0.45 = 0.791.
glm::vec4 RarityShine(int kind) { return Lighter(RarityColor(kind), 0.45f); }

// The comparison is exact and case-sensitive: "RED" is found, "Red" is not, and "SHADOW" does not
// pick up "SHADOWROCK".
std::optional<glm::vec4> PaintForWord(std::string_view word) {
  for (const NamedPaint& paint : kPaints) {
    if (paint.word == word) return paint.color;
  }
  return std::nullopt;
}

glm::vec4 Darker(glm::vec4 color, float amount) {
  const float k = 1.0f - std::clamp(amount, 0.0f, 1.0f);
  return {color.r * k, color.g * k, color.b * k, color.a};
}

// Closes the given share of each channel's gap to 1, so channels that start within 0 to 1 stay
// there. An amount of 1 gives white with the original alpha.
glm::vec4 Lighter(glm::vec4 color, float amount) {
  const float k = std::clamp(amount, 0.0f, 1.0f);
  return {color.r + (1.0f - color.r) * k, color.g + (1.0f - color.g) * k, color.b + (1.0f - color.b) * k, color.a};
}

}  // namespace bm::content::palette
