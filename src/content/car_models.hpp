#pragma once
// The 70 cars of the roster as procedural meshes. A car's shape follows the words of its name
// (SPEEDSTER, MUSCLE, BUS, TRACTOR...), its paint the colour word (RED, MATCHA, SHADOWROCK...),
// and the car number picks accents so that cars of one body style still differ.
//
// Frame: x right, y up, nose toward +z; centred on x = 0 and z = 0 with the wheels (or skis and
// tracks) standing on y = 0. Names are read as stored, so a renamed roster still gets a fitting
// car; an unknown name gets a body style and paint from its number.
#include "platform/engine/mesh.hpp"

#include <glm/glm.hpp>

#include <string_view>

namespace bm::content {

enum class CarBody {
  Speedster,
  Racer,
  Muscle,
  Pony,
  Knight,
  Samurai,
  Star,
  Falcon,
  Titan,
  Stinger,
  Brawler,
  Jumper,
  Jeep,
  Buggy,
  Sedan,
  Taxi,
  Patrol,
  Limousine,
  Compact,
  Suv,
  Pickup,
  ServiceTruck,
  Snowmobile,
  IceCreamVan,
  Ambulance,
  ArmouredVan,
  GarbageTruck,
  Firetruck,
  Dumper,
  Bus,
  Tractor,
  Excavator,
  Roller,
  Paver,
  Harvester,
  Forklift,
};

// The body style the name asks for.
CarBody CarBodyFor(int carNumber, std::string_view name);

// Buses, vans, trucks and machines may be longer and taller than a car.
bool IsLargeBody(CarBody body);

// The largest extent (x, y, z) a car of this body may take: 1.6 x 1.2 x 3 for cars,
// 1.6 x 1.7 x 5 for large bodies.
glm::vec3 CarSizeLimit(CarBody body);

// The car's main paint, as the UI shows it beside the name.
glm::vec4 CarPaint(int carNumber, std::string_view name);

// The car's mesh; built once per number and name, then shared. Main thread only.
engine::MeshPtr CarModel(int carNumber, std::string_view name);

}  // namespace bm::content
