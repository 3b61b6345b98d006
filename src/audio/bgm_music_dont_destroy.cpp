#include "audio/bgm_music_dont_destroy.hpp"

#include "audio/music_player_script.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void BGMMusicDontDestroy::Awake() {
  MusicPlayerScript::isBGMPresent = false;
  if (scene().FindGameObjectsWithTag("BGM").size() > 1) {
    MusicPlayerScript::isBGMPresent = true;
    // The duplicate is not also marked to survive: it must be gone with the end of this frame
    // whatever loads next.
    scene().Destroy(gameObject());
    return;
  }
  scene().DontDestroyOnLoad(gameObject());
}

}  // namespace bm
