/*
 * Ties the game's canvas, the overlay layers and the input together around one screen frame.
 * BeginFrame rebuilds that frame and hands it to input, layout and layers in turn; DrawInterface
 * repeats this, then draws the game's interface with the layers over it. Locate finds a named
 * layer part or game object in the same frame.
 */
#include "platform/overlay/front_end_core.hpp"

#include <memory>

#include "platform/engine/game_object.hpp"
#include "platform/overlay/banner_layer.hpp"
#include "platform/overlay/consent_layer.hpp"
#include "platform/overlay/upright_notice_layer.hpp"

namespace bm::overlay {

void AddStandardLayers(OverlayStack& stack, engine::Scene& scene) {
  stack.Add(std::make_unique<BannerLayer>(), OverlayStack::kBanner);
  stack.Add(std::make_unique<VideoLayer>(scene), OverlayStack::kVideo);
  stack.Add(std::make_unique<ConsentLayer>(), OverlayStack::kConsent);
  stack.Add(std::make_unique<UprightNoticeLayer>(), OverlayStack::kNotice);
}

FrontEndCore::FrontEndCore(engine::Scene& scene, PressRouter::Hover hover)
    : scene_(scene), input_(scene, stack_, hover) {
  AddStandardLayers(stack_, scene);
  auto pause = std::make_unique<PauseLayer>(scene);
  // The stack owns the layer after the move, so the plain pointer is taken first and is good only
  // while the stack keeps it.
  pause_ = pause.get();
  stack_.Add(std::move(pause), OverlayStack::kNotice);
}

void FrontEndCore::BeginFrame(ScreenShape shape) {
  // Set before the frame is built from the shape, so that the frame can allow for the banner's
  // strip.
  shape.bannerShown = BannerLayer::BannerShown();
  frame_ = ScreenFrame(shape);
  input_.SetFrame(frame_);
  LayOut();
  stack_.Update(frame_);
  // Last, because the layers' update may change which of them is modal.
  input_.FollowModal();
}

void FrontEndCore::LayOut() {
  layout().SetArea(frame_.game().size, frame_.bleed());
  layout().Update();
}

void FrontEndCore::DrawInterface(render::UiRenderer& ui) {
  // The frame's game code may have shown the banner or opened a screen since BeginFrame.
  BeginFrame(frame_.shape());
  // Adding a half makes the cut to int round to the nearest pixel: 1079.6 gives 1080.
  const glm::ivec2 target(frame_.ToTarget(frame_.view()) + glm::vec2(0.5f));
  ui.Draw(layout(), input_.presses().press(), frame_.gameTarget(), target.x, target.y);
  ui.Begin(target.x, target.y);
  stack_.Draw(ui, frame_);
  ui.End();
}

// Returns x, y, width and height with y counted from the top: in a view 960 high, a box from y =
// 20 to 92 has its top at 868. A layer's name wins over a game object's, and among objects the
// first in the canvas list.
std::optional<glm::vec4> FrontEndCore::Locate(const std::string& name) {
  const auto topLeft = [this](const ViewBox& b) {
    return glm::vec4(b.min.x, frame_.view().y - b.max.y, b.size().x, b.size().y);
  };
  if (std::optional<ViewBox> box = stack_.Locate(name, frame_)) return topLeft(*box);
  // Objects may have moved or appeared since the last layout, so it is brought up to date before
  // the list is searched.
  LayOut();
  for (const render::CanvasItem& item : layout().items()) {
    const engine::GameObject* o = scene_.Get(item.id);
    if (o && o->name() == name)
      return topLeft({frame_.game().ToTarget(item.rect.min), frame_.game().ToTarget(item.rect.max)});
  }
  return std::nullopt;
}

}  // namespace bm::overlay
