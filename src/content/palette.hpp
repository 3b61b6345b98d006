#pragma once
// The game's colours, in one place so that the road, the cars, the effects and the UI agree.
// Linear 0..1 RGBA; alpha below 1 only where a renderer may blend (glows, glass).
#include <glm/glm.hpp>

#include <optional>
#include <string_view>

namespace bm::content::palette {

// World
inline constexpr glm::vec4 kSkyTop{0.32f, 0.62f, 0.95f, 1.0f};
inline constexpr glm::vec4 kSkyBottom{0.78f, 0.90f, 0.98f, 1.0f};
inline constexpr glm::vec4 kFog{0.80f, 0.90f, 0.97f, 1.0f};
inline constexpr glm::vec4 kRoad{0.30f, 0.31f, 0.34f, 1.0f};
inline constexpr glm::vec4 kRoadDark{0.24f, 0.25f, 0.28f, 1.0f};
inline constexpr glm::vec4 kLanePaint{0.95f, 0.95f, 0.92f, 1.0f};
inline constexpr glm::vec4 kKerbRed{0.85f, 0.18f, 0.16f, 1.0f};
inline constexpr glm::vec4 kKerbWhite{0.93f, 0.93f, 0.93f, 1.0f};
inline constexpr glm::vec4 kShoulder{0.55f, 0.52f, 0.47f, 1.0f};
inline constexpr glm::vec4 kGrass{0.42f, 0.72f, 0.30f, 1.0f};
inline constexpr glm::vec4 kGrassAutumn{0.72f, 0.62f, 0.28f, 1.0f};
inline constexpr glm::vec4 kSand{0.91f, 0.80f, 0.55f, 1.0f};
inline constexpr glm::vec4 kSnow{0.92f, 0.95f, 0.98f, 1.0f};
inline constexpr glm::vec4 kHazardYellow{0.98f, 0.80f, 0.10f, 1.0f};
inline constexpr glm::vec4 kHazardBlack{0.10f, 0.10f, 0.11f, 1.0f};
inline constexpr glm::vec4 kCheckerDark{0.08f, 0.08f, 0.09f, 1.0f};
inline constexpr glm::vec4 kCheckerLight{0.97f, 0.97f, 0.97f, 1.0f};

// Nature and buildings
inline constexpr glm::vec4 kLeaf{0.27f, 0.62f, 0.25f, 1.0f};
inline constexpr glm::vec4 kLeafDark{0.16f, 0.45f, 0.22f, 1.0f};
inline constexpr glm::vec4 kLeafAutumn{0.90f, 0.50f, 0.15f, 1.0f};
inline constexpr glm::vec4 kTrunk{0.45f, 0.30f, 0.18f, 1.0f};
inline constexpr glm::vec4 kStone{0.56f, 0.56f, 0.58f, 1.0f};
inline constexpr glm::vec4 kStoneDark{0.42f, 0.42f, 0.45f, 1.0f};
inline constexpr glm::vec4 kWallCream{0.95f, 0.90f, 0.78f, 1.0f};
inline constexpr glm::vec4 kRoofRed{0.72f, 0.25f, 0.20f, 1.0f};
inline constexpr glm::vec4 kMetal{0.62f, 0.64f, 0.68f, 1.0f};
inline constexpr glm::vec4 kWood{0.62f, 0.44f, 0.26f, 1.0f};
inline constexpr glm::vec4 kWoodDark{0.45f, 0.31f, 0.18f, 1.0f};

// Vehicle parts
inline constexpr glm::vec4 kTyre{0.09f, 0.09f, 0.10f, 1.0f};
inline constexpr glm::vec4 kRim{0.78f, 0.79f, 0.82f, 1.0f};
inline constexpr glm::vec4 kGlass{0.20f, 0.30f, 0.40f, 1.0f};
inline constexpr glm::vec4 kChrome{0.85f, 0.87f, 0.90f, 1.0f};
inline constexpr glm::vec4 kTrimBlack{0.12f, 0.12f, 0.13f, 1.0f};
inline constexpr glm::vec4 kHeadlight{1.00f, 0.97f, 0.80f, 1.0f};
inline constexpr glm::vec4 kTaillight{0.85f, 0.05f, 0.08f, 1.0f};
inline constexpr glm::vec4 kSirenRed{1.00f, 0.10f, 0.10f, 1.0f};
inline constexpr glm::vec4 kSirenBlue{0.10f, 0.35f, 1.00f, 1.0f};
inline constexpr glm::vec4 kSirenAmber{1.00f, 0.65f, 0.05f, 1.0f};
inline constexpr glm::vec4 kSeat{0.20f, 0.17f, 0.16f, 1.0f};

// UI and effects
inline constexpr glm::vec4 kUiGold{1.00f, 0.80f, 0.20f, 1.0f};
inline constexpr glm::vec4 kUiGoldDark{0.80f, 0.55f, 0.10f, 1.0f};
inline constexpr glm::vec4 kUiText{1.00f, 1.00f, 1.00f, 1.0f};
inline constexpr glm::vec4 kUiPanel{0.10f, 0.12f, 0.20f, 0.85f};

// Interface: cards, shades and buttons of the game's own screens
inline constexpr glm::vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr glm::vec4 kShade{0.04f, 0.05f, 0.10f, 0.78f};
inline constexpr glm::vec4 kOffline{0.06f, 0.07f, 0.12f, 1.0f};
// Behind a panel that opens over the garage: the car stays in view, dimmed.
inline constexpr glm::vec4 kDim{0.03f, 0.04f, 0.09f, 0.55f};
inline constexpr glm::vec4 kCard{0.11f, 0.13f, 0.22f, 0.97f};
inline constexpr glm::vec4 kSoftText{1.0f, 1.0f, 1.0f, 0.78f};
inline constexpr glm::vec4 kMuted{1.0f, 1.0f, 1.0f, 0.75f};
inline constexpr glm::vec4 kPlayGreen{0.20f, 0.72f, 0.32f, 1.0f};  // PLAY, buy
inline constexpr glm::vec4 kButtonBlue{0.20f, 0.50f, 0.95f, 1.0f};
inline constexpr glm::vec4 kButtonGrey{0.38f, 0.40f, 0.46f, 1.0f};
inline constexpr glm::vec4 kBrowseGrey{0.30f, 0.32f, 0.40f, 0.9f};
inline constexpr glm::vec4 kToggleColor{0.26f, 0.30f, 0.40f, 1.0f};
inline constexpr glm::vec4 kBoostOrange{0.98f, 0.50f, 0.10f, 1.0f};
inline constexpr glm::vec4 kAlert{0.94f, 0.42f, 0.10f, 0.97f};
inline constexpr glm::vec4 kBoostFlame{1.00f, 0.55f, 0.10f, 1.0f};
inline constexpr glm::vec4 kSparkle{1.00f, 1.00f, 0.85f, 1.0f};

// Prop rarity, kinds 0 (common) to 5 (rarest). Out-of-range kinds get the common colour.
glm::vec4 RarityColor(int kind);
// A brighter tint of the same rarity for highlights and shine.
glm::vec4 RarityShine(int kind);

// The paint named by one colour word of a car name ("RED", "MATCHA", "SHADOWROCK"...), if the
// word names one. Upper case, as the names are stored.
std::optional<glm::vec4> PaintForWord(std::string_view word);

// Helpers for shading parts of one colour.
glm::vec4 Darker(glm::vec4 color, float amount);
glm::vec4 Lighter(glm::vec4 color, float amount);

}  // namespace bm::content::palette
