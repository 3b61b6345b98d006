#pragma once
// On the music object tagged "BGM": the first one survives every scene reload; the copy each
// reloaded scene brings along removes itself, so the track is never restarted.
#include "platform/engine/component.hpp"

namespace bm {

class BGMMusicDontDestroy : public engine::Component {
  BM_COMPONENT(BGMMusicDontDestroy)
 public:
  // Creation: keep this object across loads, or remove it when another music object exists.
  void Awake() override;
};

}  // namespace bm
