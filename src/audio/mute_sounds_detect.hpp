#pragma once
// The sounds toggle of the settings panel: shows the stored switch and flips it when pressed.
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "save/save_data.hpp"

namespace bm {

class MuteSoundsDetect : public engine::Component {
  BM_COMPONENT(MuteSoundsDetect)
 public:
  SaveData saveData;
  std::string soundOn;  // icon sprites
  std::string soundOff;
  engine::ObjectRef soundImage;  // carries the toggle's ui::Image
  engine::ObjectRef soundsOnOffText;

  MuteSoundsDetect();

  // First frame (the settings panel's first opening): load the record and show its icon.
  void Start() override;
  void Inspect(engine::Inspector& inspector) override;

  void ChangeSprite();
  // Bound to the toggle button.
  void MuteSoundsOnOff();
};

}  // namespace bm
