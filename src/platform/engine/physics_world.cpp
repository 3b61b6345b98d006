/*
 * Finds which colliders have begun to touch since the last check. Colliders under a Rigidbody are
 * movers, measured afresh in each Detect; the rest are static and filed in cells along z, so a
 * mover looks only at those near its path. A mover is swept from its last box to the present one,
 * so a static collider it jumped over is still found. ApplyMoves puts pending body targets on the
 * transforms, and Detect sees those moves only if it runs afterwards.
 */
#include "platform/engine/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.hpp"

namespace bm::engine {
namespace {

bool Live(const Collider& c) { return c.enabled() && c.gameObject().activeInHierarchy(); }

// Far beyond any road (about five million units); a collider past it, or at a position that is
// not a number, shares the last cell instead of making the cast undefined and the table huge.
constexpr float kMaxCell = 1 << 20;

int CellOf(float z) {
  // Rounds down, not toward zero; a plain cast would put both -0.5 and 0.5 in cell 0 and make that
  // cell twice as wide.
  const float cell = std::floor(z / PhysicsWorld::kCellSize);
  // Negated so that NaN, which fails every comparison, ends up here too.
  if (!(cell > -kMaxCell)) return -static_cast<int>(kMaxCell);
  if (cell > kMaxCell) return static_cast<int>(kMaxCell);
  return static_cast<int>(cell);
}

// Segment from->to against a box: true when the segment touches it.
bool SegmentHitsBox(const glm::vec3& from, const glm::vec3& to, const Aabb& box) {
  // The stretch of the segment still within the box, narrowed axis by axis. Going from x = 0 to 10
  // past a box from 4 to 6 leaves 0.4 to 0.6; an empty stretch is a miss.
  float t0 = 0.0f;
  float t1 = 1.0f;
  const glm::vec3 d = to - from;
  for (int i = 0; i < 3; ++i) {
    // With no movement along this axis a division could fail, so the start must already lie
    // between the faces. A mover at rest reduces to a point test this way.
    if (std::fabs(d[i]) < 1e-9f) {
      if (from[i] < box.min[i] || from[i] > box.max[i]) return false;
      continue;
    }
    float a = (box.min[i] - from[i]) / d[i];
    float b = (box.max[i] - from[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

bool ShapesOverlap(const Collider& a, const Aabb& boundsA, const Collider& b, const Aabb& boundsB) {
  if (!boundsA.Overlaps(boundsB)) return false;
  const bool sa = a.shape == ColliderShape::Sphere;
  const bool sb = b.shape == ColliderShape::Sphere;
  if (!sa && !sb) return true;
  if (sa && sb) {
    const float r = a.WorldRadius() + b.WorldRadius();
    const glm::vec3 d = a.WorldCenter() - b.WorldCenter();
    return glm::dot(d, d) <= r * r;
  }
  const Collider& sphere = sa ? a : b;
  const Aabb& box = sa ? boundsB : boundsA;
  const glm::vec3 c = sphere.WorldCenter();
  // The box's nearest point to the sphere's centre; a centre inside the box is its own nearest
  // point, at distance 0.
  const glm::vec3 closest = glm::clamp(c, box.min, box.max);
  const glm::vec3 d = c - closest;
  const float r = sphere.WorldRadius();
  return glm::dot(d, d) <= r * r;
}

float DistanceToBox(const glm::vec3& p, const Aabb& box) { return glm::length(p - glm::clamp(p, box.min, box.max)); }

// Least value over t in [0, 1] of f, which is convex there: the distance between a shape moving
// in a straight line and a convex shape.
template <class F>
float LeastOverSweep(F f) {
  float lo = 0.0f;
  float hi = 1.0f;
  // Each round drops a third that cannot hold the minimum, leaving (2/3)^40, about 1e-7 of the
  // sweep.
  for (int i = 0; i < 40; ++i) {
    const float a = lo + (hi - lo) / 3.0f;
    const float b = hi - (hi - lo) / 3.0f;
    if (f(a) <= f(b)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  // The search can close in on an end without testing it, so both ends are tried directly.
  return std::min({f(0.0f), f(1.0f), f(0.5f * (lo + hi))});
}

}  // namespace

// Grows the table to take in the index: with cells from 5 on, asking for 3 inserts two in front
// and moves cellOffset_ to 3. Growth can move the cells, so use the reference before the next
// call.
std::vector<Collider*>& PhysicsWorld::Cell(int index) {
  if (cells_.empty()) {
    cellOffset_ = index;
    cells_.resize(1);
  } else if (index < cellOffset_) {
    cells_.insert(cells_.begin(), static_cast<size_t>(cellOffset_ - index), {});
    cellOffset_ = index;
  } else if (index >= cellOffset_ + static_cast<int>(cells_.size())) {
    cells_.resize(static_cast<size_t>(index - cellOffset_ + 1));
  }
  return cells_[static_cast<size_t>(index - cellOffset_)];
}

void PhysicsWorld::Bucket(Collider& c) {
  // The box and cell range are kept as filed, because Unbucket must search these cells even after
  // the collider has moved.
  c.box_ = c.WorldBounds();
  c.cellMin_ = CellOf(c.box_.min.z);
  c.cellMax_ = CellOf(c.box_.max.z);
  for (int i = c.cellMin_; i <= c.cellMax_; ++i) Cell(i).push_back(&c);
}

void PhysicsWorld::Unbucket(Collider& c) {
  for (int i = c.cellMin_; i <= c.cellMax_; ++i) {
    auto& cell = Cell(i);
    cell.erase(std::remove(cell.begin(), cell.end(), &c), cell.end());
  }
  // Leaves an empty range, so a second call does nothing.
  c.cellMax_ = c.cellMin_ - 1;
}

void PhysicsWorld::Add(Collider& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.serial_ = nextSerial_++;
  c.body_ = nullptr;
  // The nearest Rigidbody wins, starting at the collider's own object and climbing through its
  // parents.
  for (GameObject* o = &c.gameObject(); o && !c.body_; o = o->parent()) c.body_ = o->GetComponent<Rigidbody>();
  if (c.body_) {
    // With no last box, the first Detect tests it where it stands, without a sweep.
    c.hasPrevious_ = false;
    movers_.push_back(&c);
  } else {
    ++statics_;
    Bucket(c);
  }
}

void PhysicsWorld::Remove(Collider& c) {
  if (!c.registered_) return;
  c.registered_ = false;
  // The pairs hold raw pointers, so they must not outlive the collider's registration. If it is
  // added again, a touch counts as new.
  ForgetPairs(c);
  dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), &c), dirty_.end());
  if (c.body_) {
    movers_.erase(std::remove(movers_.begin(), movers_.end(), &c), movers_.end());
  } else {
    --statics_;
    Unbucket(c);
  }
}

void PhysicsWorld::MarkMoved(Collider& c) {
  if (!c.registered_ || c.body_ || c.dirty_) return;
  c.dirty_ = true;
  dirty_.push_back(&c);
}

void PhysicsWorld::AddBody(Rigidbody& b) { bodies_.push_back(&b); }
void PhysicsWorld::RemoveBody(Rigidbody& b) {
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
}

void PhysicsWorld::ApplyMoves() {
  for (Rigidbody* b : bodies_) {
    if (!b->hasTarget_) continue;
    b->hasTarget_ = false;
    b->gameObject().transform().SetPosition(b->target_);
  }
}

void PhysicsWorld::ForgetPairs(const Collider& c) {
  auto involves = [&c](const Pair& p) { return p.a == &c || p.b == &c; };
  overlapping_.erase(std::remove_if(overlapping_.begin(), overlapping_.end(), involves), overlapping_.end());
}

bool PhysicsWorld::Touching(Collider& mover, const Aabb& now, const glm::vec3& from, const glm::vec3& to,
                            Collider& other) const {
  const Aabb otherBounds = other.body_ ? other.WorldBounds() : other.box_;
  if (ShapesOverlap(mover, now, other, otherBounds)) return true;
  // Swept: the mover's box travelling from its last position, against the other's box.
  const glm::vec3 h = now.half();
  // Growing the other box by the mover's half extents lets the mover shrink to its centre, whose
  // path is then a plain segment.
  const Aabb grown{otherBounds.min - h, otherBounds.max + h};
  if (!SegmentHitsBox(from, to, grown)) return false;
  const bool moverSphere = mover.shape == ColliderShape::Sphere;
  const bool otherSphere = other.shape == ColliderShape::Sphere;
  if (!moverSphere && !otherSphere) return true;  // for two boxes the grown box is exact
  // A sphere fills only part of its box: follow the closest approach along the sweep. At time t
  // the mover stands at its end position shifted by (t - 1) * travel.
  const glm::vec3 travel = to - from;
  // c is the end position, so t = 0 gives c - travel, the start.
  if (moverSphere) {
    const glm::vec3 c = mover.WorldCenter();
    if (otherSphere) {
      const glm::vec3 oc = other.WorldCenter();
      const float reach = mover.WorldRadius() + other.WorldRadius();
      return LeastOverSweep([&](float t) { return glm::length(c + (t - 1.0f) * travel - oc); }) <= reach;
    }
    return LeastOverSweep([&](float t) { return DistanceToBox(c + (t - 1.0f) * travel, otherBounds); }) <=
           mover.WorldRadius();
  }
  // The mover is the box here: holding it at its end and moving the sphere the opposite way gives
  // the same distances.
  const glm::vec3 oc = other.WorldCenter();
  return LeastOverSweep([&](float t) { return DistanceToBox(oc - (t - 1.0f) * travel, now); }) <= other.WorldRadius();
}

void PhysicsWorld::Detect(std::vector<Contact>& entered) {
  entered.clear();
  // Moved static colliders are refiled before any query, so the cells and stored boxes read below
  // are current.
  for (Collider* c : dirty_) {
    c->dirty_ = false;
    Unbucket(*c);
    Bucket(*c);
  }
  dirty_.clear();

  current_.clear();
  for (Collider* m : movers_) {
    if (!Live(*m)) {
      // Forgets the last box, so a collider switched back on elsewhere is not swept across the
      // gap.
      m->hasPrevious_ = false;
      continue;
    }
    const Aabb now = m->WorldBounds();
    const Aabb before = m->hasPrevious_ ? m->box_ : now;
    m->box_ = now;
    m->hasPrevious_ = true;
    const glm::vec3 from = before.center();
    const glm::vec3 to = now.center();
    const Aabb swept{glm::min(before.min, now.min), glm::max(before.max, now.max)};

    // A static collider spanning several cells turns up in each; a new stamp per mover admits it
    // once with no marks to clear.
    const uint64_t stamp = ++stampCounter_;
    candidates_.clear();
    const int lo = CellOf(swept.min.z);
    const int hi = CellOf(swept.max.z);
    // Clipped to existing cells and read directly, since going through Cell would enlarge the
    // table for a mere query.
    for (int i = std::max(lo, cellOffset_); i <= hi && i < cellOffset_ + static_cast<int>(cells_.size()); ++i) {
      for (Collider* o : cells_[static_cast<size_t>(i - cellOffset_)]) {
        if (o->stamp_ == stamp) continue;
        o->stamp_ = stamp;
        candidates_.push_back(o);
      }
    }
    for (Collider* o : movers_) {
      // Each moving pair once; colliders on one body never touch each other.
      if (o->serial_ <= m->serial_ || o->body_ == m->body_) continue;
      candidates_.push_back(o);
    }
    for (Collider* o : candidates_) {
      if (!Live(*o)) continue;
      if (Touching(*m, now, from, to, *o)) current_.push_back({m, o});
    }
  }
  // Sorted by registration order, so the contacts do not depend on how the cells were walked.
  std::sort(current_.begin(), current_.end(), [](const Pair& x, const Pair& y) {
    return x.a->serial_ != y.a->serial_ ? x.a->serial_ < y.a->serial_ : x.b->serial_ < y.b->serial_;
  });
  for (const Pair& p : current_) {
    // A lasting touch is reported once. A pair that parted or went inactive is missing from
    // current_, so meeting again counts as new.
    if (std::find(overlapping_.begin(), overlapping_.end(), p) == overlapping_.end()) entered.push_back({p.a, p.b});
  }
  overlapping_.swap(current_);
}

}  // namespace bm::engine
