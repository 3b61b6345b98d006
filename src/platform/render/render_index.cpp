/*
 * Keeps one Item per renderer component in a slot array and links items by slot number in the
 * buckets, the wide list, the mover list and each owner's chain. Collect applies the queued scene
 * changes, updates recent movers and a share of all slots, then tests what lies in the view's
 * buckets. Update gives a moved item its new matrix, box and buckets; when it returns false the
 * caller must call RemoveItem, which unlinks the slot before it is reused. References into items_
 * do not survive AddItem, which may grow the array.
 */
#include "platform/render/render_index.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::render {
namespace {

// Counted in Collect calls: an item that last moved in frame 1000 is still checked every frame
// through 1300 and leaves movers_ in 1301.
constexpr int64_t kMoverCooldownFrames = 300;
// Bounds the bucket loop for a finite but huge view: at 10 units per bucket it reaches about
// 40,960 units of Z from the view's low end.
constexpr int32_t kMaxBucketsPerCollect = 4096;

int32_t BucketOf(float z) {
  // Clamped first: a cast of an out-of-range float is undefined.
  const float clamped = std::clamp(z, -1.0e8f, 1.0e8f);
  // Rounds down, not toward zero: z -3 goes to bucket -1 and z 3 to bucket 0, where a bare cast
  // would put both in 0.
  return static_cast<int32_t>(std::floor(clamped / RenderIndex::kBucketLength));
}

Aabb MeshBounds(const engine::Mesh& mesh) {
  // Equal corners are taken as a box nobody filled in, so it is measured from the vertices.
  // Without vertices the stored box has to do.
  if (mesh.boundsMin != mesh.boundsMax || mesh.vertices.empty()) return {mesh.boundsMin, mesh.boundsMax};
  Aabb box{mesh.vertices.front().position, mesh.vertices.front().position};
  for (const auto& v : mesh.vertices) {
    box.min = glm::min(box.min, v.position);
    box.max = glm::max(box.max, v.position);
  }
  return box;
}

}  // namespace

Aabb RenderIndex::LocalBounds(const Item& item) const {
  switch (item.kind) {
    case RenderKind::Mesh: {
      const auto* r = static_cast<const engine::MeshRenderer*>(item.component);
      // A renderer without a mesh is still indexed; Examine skips it until it has one.
      return r->mesh ? MeshBounds(*r->mesh) : Aabb{};
    }
    case RenderKind::Particles: {
      // Pieces fly out at `speed` and fall under gravity for one lifetime.
      const auto* p = static_cast<const engine::ParticleRenderer*>(item.component);
      const float t = std::max(p->lifetime, 0.0f);
      // With speed 4, gravity 10 and lifetime 2, reach is 4 * 2 + 1 = 9 and fall is 0.5 * 10 * 4 =
      // 20, so y runs from -29 to 9.
      const float reach = std::abs(p->speed) * t + 1.0f;
      const float fall = 0.5f * std::abs(p->gravity) * t * t;
      return {glm::vec3(-reach, -reach - fall, -reach), glm::vec3(reach)};
    }
    case RenderKind::Text: {
      const auto* t = static_cast<const engine::TextMesh*>(item.component);
      // The box is as deep and tall as it is wide because labels are drawn along the camera's
      // axes, so the text may run in any world direction. Four characters of size 1 give half =
      // 0.5 * (2.8 + 2) = 2.4.
      const float half = 0.5f * t->characterSize * (static_cast<float>(t->text.size()) * 0.7f + 2.0f);
      return {glm::vec3(-half, -half, -half), glm::vec3(half)};
    }
  }
  return {};
}

void RenderIndex::Collect(const Frustum& frustum, const glm::vec3& eye, std::vector<VisibleItem>& out) {
  ++frame_;
  ++stamp_;
  lastExamined_ = 0;
  Refresh();

  // Things that moved lately may have moved into view from buckets this frame does not visit.
  for (size_t i = 0; i < movers_.size();) {
    const uint32_t index = movers_[i];
    if (!Update(index)) {
      RemoveItem(index);  // erases it from movers_
      continue;
    }
    Item& item = items_[index];
    if (frame_ - item.lastMoved > kMoverCooldownFrames) {
      item.mover = false;
      // The last mover fills the gap and i stays put, so that one still gets its turn. The dropped
      // item keeps its buckets.
      movers_[i] = movers_.back();
      movers_.pop_back();
      continue;
    }
    ++i;
  }
  // A slow sweep over everything catches whatever moved while nobody looked.
  for (size_t n = 0; n < kSweepPerFrame && !items_.empty(); ++n) {
    // Free slots take a turn too. At 32 slots a call, 3200 slots need 100 calls for a full round,
    // so an unvisited item's box can be that old.
    sweep_ = (sweep_ + 1) % items_.size();
    const auto index = static_cast<uint32_t>(sweep_);
    if (items_[index].live && !Update(index)) RemoveItem(index);
  }

  const Aabb& view = frustum.bounds();
  if (!view.finite()) return;
  const int32_t lo = BucketOf(view.min.z);
  const int32_t hi = std::min(BucketOf(view.max.z), lo + kMaxBucketsPerCollect);
  // Gather first: examining an item may move it between buckets. The list keeps its capacity.
  std::vector<uint32_t>& candidates = candidates_;
  candidates.assign(wide_.begin(), wide_.end());
  for (int32_t b = lo; b <= hi; ++b) {
    auto it = buckets_.find(b);
    if (it != buckets_.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  }
  for (const uint32_t index : candidates) Examine(index, frustum, eye, out);
}

void RenderIndex::Examine(uint32_t index, const Frustum& frustum, const glm::vec3& eye, std::vector<VisibleItem>& out) {
  if (index >= items_.size()) return;
  Item& item = items_[index];
  // A box from z 5 to 25 is listed in buckets 0, 1 and 2; the stamp lets it through once per
  // Collect. The live test stops further copies of an item that was removed at its first.
  if (!item.live || item.stamp == stamp_) return;
  item.stamp = stamp_;
  ++lastExamined_;
  if (!Update(index)) {
    RemoveItem(index);
    return;
  }
  const engine::GameObject* object = scene_.Get(item.owner);
  // Switched-off objects and components stay indexed and are only passed over here, so switching
  // them on needs no new item.
  if (!object || !object->activeInHierarchy() || !item.component->enabled()) return;
  if (item.kind == RenderKind::Mesh && !static_cast<engine::MeshRenderer*>(item.component)->mesh) return;
  if (!frustum.Intersects(item.bounds)) return;
  const glm::vec3 centre = 0.5f * (item.bounds.min + item.bounds.max);
  out.push_back({item.kind, item.component, item.world, glm::length(centre - eye)});
}

// Nothing is indexed yet: lastLoad_ starts at -1, which makes the first Refresh scan. The scene
// must outlive the index, as the destructor calls it.
RenderIndex::RenderIndex(engine::Scene& scene) : scene_(scene) { scene_.AddListener(this); }

RenderIndex::~RenderIndex() { scene_.RemoveListener(this); }

void RenderIndex::Refresh() {
  if (scene_.loadCount() != lastLoad_) {
    Scan();
    return;
  }
  // The changes in the order they happened: a slot destroyed and refilled in one frame ends with
  // the new object's items.
  for (const Change& change : pending_) Apply(change);
  pending_.clear();
}

// The index lists are emptied together with items_, or their old numbers would name other items.
// Queued changes are dropped because the walk reads the scene as it stands now.
void RenderIndex::Scan() {
  ++scans_;
  items_.clear();
  freeItems_.clear();
  buckets_.clear();
  wide_.clear();
  movers_.clear();
  owners_.clear();
  pending_.clear();
  sweep_ = 0;
  lastLoad_ = scene_.loadCount();
  scene_.ForEachObject([this](engine::GameObject& object) { AddObject(object); });
}

void RenderIndex::Apply(const Change& change) {
  if (change.destroyed) {
    RemoveObject(change.id);
    return;
  }
  // Null when the object was destroyed later in the same batch; its own destroy entry then removes
  // any items.
  if (engine::GameObject* object = scene_.Get(change.id)) AddObject(*object);
}

bool RenderIndex::Holds(const Owner& owner, const engine::Component* component) const {
  for (uint32_t i = owner.first; i != kNone; i = items_[i].nextOfOwner) {
    if (items_[i].component == component) return true;
  }
  return false;
}

void RenderIndex::AddObject(engine::GameObject& object) {
  const engine::ObjectId id = object.id();
  if (owners_.size() <= id.index) owners_.resize(static_cast<size_t>(id.index) + 1);
  // Items of an earlier object in this slot belong to one that is gone.
  if (owners_[id.index].seen && owners_[id.index].generation != id.generation) {
    RemoveObject(engine::ObjectId{id.index, owners_[id.index].generation});
  }
  Owner& owner = owners_[id.index];
  owner.seen = true;
  owner.generation = id.generation;
  for (const auto& c : object.components()) {
    RenderKind kind;
    if (dynamic_cast<engine::MeshRenderer*>(c.get())) {
      kind = RenderKind::Mesh;
    } else if (dynamic_cast<engine::ParticleRenderer*>(c.get())) {
      kind = RenderKind::Particles;
    } else if (dynamic_cast<engine::TextMesh*>(c.get())) {
      kind = RenderKind::Text;
    } else {
      continue;
    }
    // One object can be reported many times, so a component that already has an item is left
    // alone.
    if (Holds(owners_[id.index], c.get())) continue;
    AddItem(kind, c.get(), object);
  }
}

void RenderIndex::RemoveObject(engine::ObjectId id) {
  if (id.index >= owners_.size()) return;
  Owner& owner = owners_[id.index];
  // A notice for another generation must not take the items of the object that holds the slot now.
  if (!owner.seen || owner.generation != id.generation) return;
  uint32_t i = owner.first;
  // Reset before the loop, so RemoveItem sees an unseen owner and does not search the chain being
  // taken apart.
  owner = Owner{};
  while (i != kNone) {
    const uint32_t next = items_[i].nextOfOwner;
    items_[i].nextOfOwner = kNone;
    RemoveItem(i);
    i = next;
  }
}

void RenderIndex::AddItem(RenderKind kind, engine::Component* component, engine::GameObject& object) {
  uint32_t index;
  if (!freeItems_.empty()) {
    index = freeItems_.back();
    freeItems_.pop_back();
  } else {
    index = static_cast<uint32_t>(items_.size());
    items_.emplace_back();
  }
  Item& item = items_[index];
  item = Item{};
  item.kind = kind;
  item.component = component;
  item.owner = object.id();
  item.live = true;
  Owner& owner = owners_[object.id().index];
  item.nextOfOwner = owner.first;
  owner.first = index;
  // Kind and component must be set before LocalBounds, and the box before Place, which picks the
  // buckets from it.
  item.world = object.transform().drawnLocalToWorld();
  item.bounds = Aabb::Transformed(LocalBounds(item), item.world);
  Place(index);
}

void RenderIndex::RemoveItem(uint32_t index) {
  Item& item = items_[index];
  // A second removal stops here; otherwise the slot would be on the free list twice and be given
  // to two items.
  if (!item.live) return;
  // Out of its owner's list (RemoveObject has already taken the whole list).
  if (item.owner.index < owners_.size()) {
    Owner& owner = owners_[item.owner.index];
    if (owner.seen && owner.generation == item.owner.generation) {
      // Walks the links themselves rather than the items, so the first item is unlinked the same
      // way as a later one.
      for (uint32_t* link = &owner.first; *link != kNone; link = &items_[*link].nextOfOwner) {
        if (*link == index) {
          *link = item.nextOfOwner;
          break;
        }
      }
    }
  }
  Unplace(index);
  if (item.mover) movers_.erase(std::remove(movers_.begin(), movers_.end(), index), movers_.end());
  item = Item{};
  freeItems_.push_back(index);
}

bool RenderIndex::Update(uint32_t index) {
  Item& item = items_[index];
  const engine::GameObject* object = scene_.Get(item.owner);
  if (!object) return false;
  const glm::mat4 world = object->transform().drawnLocalToWorld();
  const Aabb bounds = Aabb::Transformed(LocalBounds(item), world);
  // An item that stood still leaves here with its lists untouched.
  if (world == item.world && bounds.min == item.bounds.min && bounds.max == item.bounds.max) return true;
  item.world = world;
  item.bounds = bounds;
  item.lastMoved = frame_;
  if (!item.mover) {
    item.mover = true;
    movers_.push_back(index);
  }
  // A box from z 0 to 639 spans buckets 0 to 63 and is bucketed; one reaching 640 differs by 64
  // and is wide.
  const bool wide = !bounds.finite() || BucketOf(bounds.max.z) - BucketOf(bounds.min.z) >= kMaxBucketsPerItem;
  if (wide != item.wide ||
      (!wide && (BucketOf(bounds.min.z) != item.bucketLo || BucketOf(bounds.max.z) != item.bucketHi))) {
    // Unplace must run first: it finds the old entries through the range and wide flag that Place
    // overwrites.
    Unplace(index);
    Place(index);
  }
  return true;
}

void RenderIndex::Place(uint32_t index) {
  Item& item = items_[index];
  const int32_t lo = item.bounds.finite() ? BucketOf(item.bounds.min.z) : 0;
  const int32_t hi = item.bounds.finite() ? BucketOf(item.bounds.max.z) : 0;
  if (!item.bounds.finite() || hi - lo >= kMaxBucketsPerItem) {
    item.wide = true;
    wide_.push_back(index);
    return;
  }
  item.wide = false;
  item.bucketLo = lo;
  item.bucketHi = hi;
  for (int32_t b = lo; b <= hi; ++b) buckets_[b].push_back(index);
}

void RenderIndex::Unplace(uint32_t index) {
  Item& item = items_[index];
  // Order within a list does not matter, so the last entry fills the gap.
  auto drop = [index](std::vector<uint32_t>& list) {
    auto it = std::find(list.begin(), list.end(), index);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  };
  if (item.wide) {
    drop(wide_);
    item.wide = false;
    return;
  }
  for (int32_t b = item.bucketLo; b <= item.bucketHi; ++b) {
    auto it = buckets_.find(b);
    if (it == buckets_.end()) continue;
    drop(it->second);
    // Empty buckets are erased so the map does not grow as items travel along the road.
    if (it->second.empty()) buckets_.erase(it);
  }
  // The empty range makes another Unplace before the next Place do nothing.
  item.bucketLo = 0;
  item.bucketHi = -1;
}

}  // namespace bm::render
