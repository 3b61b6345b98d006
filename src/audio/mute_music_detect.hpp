#pragma once
// The music toggle of the settings panel: shows the stored switch and flips it when pressed.
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "save/save_data.hpp"

namespace bm {

class MuteMusicDetect : public engine::Component {
  BM_COMPONENT(MuteMusicDetect)
 public:
  SaveData saveData;
  std::string musicOn;  // icon sprites
  std::string musicOff;
  engine::ObjectRef musicImage;  // carries the toggle's ui::Image
  engine::ObjectRef musicOnOffText;

  MuteMusicDetect();

  // First frame (the settings panel's first opening): load the record and show its icon.
  void Start() override;
  void Inspect(engine::Inspector& inspector) override;

  void ChangeSprite();
  // Bound to the toggle button.
  void MuteMusicOnOff();
};

}  // namespace bm
