#pragma once
// The car roster as a new save record names it, cars 1..70 in order: written out here, apart
// from the game's own table, so that a test compares the two.
#include <array>
#include <string_view>

namespace bm::test {

inline constexpr std::array<std::string_view, 70> kCarRoster{{
    "ROAD SERVICE",   "RED SPEEDSTER",     "SNOWMOBILE",
    "STINGER",        "BLUE MUSCLE",       "TAXI DRIVER",
    "SHADE BRAWLER",  "RED PICKUP",        "TRACTOR",
    "FRESH COCO",     "OCEAN SPEEDSTER",   "SNOW MARSHAL",
    "BLAZE RACER",    "PIZZA KING",        "LAVENDER KNIGHT",
    "ORANGE BRAWLER", "LIME FORK",         "MIDNIGHT SAMURAI",
    "COSMIC RACER",   "WHITE FALCON",      "GARBAGE TRUCK",
    "BONE KNIGHT",    "NAVY SEDAN",        "DUMPER",
    "RED BRAWLER",    "MATCHA SPEEDSTER",  "ROLLER",
    "HYPER RACER",    "SUNSET SAMURAI",    "PATROL",
    "VANILLA MUSCLE", "SKY SPEEDSTER",     "STRAWBERRY JEEP",
    "ORANGE MUSCLE",  "EXCAVATOR",         "RED CHILI MUSCLE",
    "VIOLET KNIGHT",  "SCARLET BRAWLER",   "CHARCOAL KNIGHT",
    "ROYAL MUSCLE",   "APRICOT SPEEDSTER", "PONY",
    "RUBY STAR",      "MOSS JUMPER",       "AQUA SPEEDSTER",
    "ICECREAM VAN",   "LATTE SPEEDSTER",   "CASH SECURE",
    "PUMPKIN FALCON", "MOCHA MUSCLE",      "AMBULANCE",
    "KIWI STAR",      "SHADOW JUMPER",     "FIRETRUCK",
    "PICKLE MUSCLE",  "SILVER MUSCLE",     "BUS",
    "ICY STAR",       "PAPAYA JUMPER",     "SHADOWROCK SAMURAI",
    "PAVER",          "AMETHYST MUSCLE",   "ALBINO STAR",
    "HARVESTER",      "JAZZY RACER",       "ROSE FALCON",
    "AMBER RACER",    "BLACK STAR",        "LIMOUSINCE",
    "MOLTEN TITAN",
}};

}  // namespace bm::test
