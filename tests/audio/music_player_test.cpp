// The sound player, the surviving music and the two mute toggles, on the scene's own audio parts.
#include <gtest/gtest.h>

#include <string>

#include "audio/bgm_music_dont_destroy.hpp"
#include "audio/music_player_script.hpp"
#include "audio/mute_music_detect.hpp"
#include "audio/mute_sounds_detect.hpp"
#include "content/scene_parts.hpp"
#include "content/ui_kit.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/ui/widgets.hpp"
#include "save/save_system.hpp"
#include "support/temp_data_folder.hpp"

namespace bm {
namespace {

// Each test gets its own data folder and a small scene with a canvas, a Settings panel and the
// audio parts, so the real scripts run without the rest of the game.
class MusicPlayerTest : public ::testing::Test {
 protected:
  // The process values are reset before the scene loads, because statics such as isBGMPresent
  // outlive a scene and would carry over from the test before. The builder stays set on the scene,
  // so a reload or a restart builds the same parts again.
  void SetUp() override {
    engine::ProcessValues::ResetAll();
    scene.SetBuilder([](engine::Scene& s) {
      content::SceneParts parts;
      parts.scene = &s;
      parts.canvas = &content::ui_kit::MakeCanvas(s, "Canvas");
      parts.settings = &content::ui_kit::MakePanel(*parts.canvas, "Settings", {}, glm::vec4(1.0f));
      parts.settings->SetActive(false);
      content::BuildAudioParts(parts);
    });
    scene.Load();
    Frames(1);
  }
  void TearDown() override {
    scene.Clear();
    engine::ProcessValues::ResetAll();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(1.0f / 60.0f);
  }
  // Stays within the same process: the process values are left alone, which lets the surviving
  // music and isBGMPresent carry over into the new scene. The two frames let the requested reload
  // happen and the new scene run.
  void Reload() {
    scene.RequestReload();
    Frames(2);
  }
  // Imitates quitting and starting again: scene, process values, loaded prefs and clock all go
  // before the new load. The data folder is kept, so whatever a test still finds afterwards must
  // have come from the saved files.
  void Restart() {
    scene.Clear();
    engine::ProcessValues::ResetAll();
    storage::Prefs::ResetForNewProcess();
    scene.ResetClock();
    scene.Load();
    Frames(1);
  }
  void OpenSettings() {
    scene.FindByName("Settings")->SetActive(true);
    Frames(1);
  }
  // A failed ASSERT in a helper returns from the helper alone; the calling test carries on with
  // its next line.
  void Press(const char* toggle) { ASSERT_TRUE(scene.FindByName(toggle)->GetComponent<ui::Button>()->Click()); }

  MusicPlayerScript& player() { return *scene.FindByName("Sounds")->GetComponent<MusicPlayerScript>(); }
  audio::AudioSource& music() { return *scene.FindWithTag("BGM")->GetComponent<audio::AudioSource>(); }
  // The reference points into the live widget, so it follows later changes of the text and must
  // not be kept across a reload.
  const std::string& Label(const engine::ObjectRef& label) { return label->GetComponent<ui::Text>()->text; }
  const std::string& MusicIcon() {
    return scene.FindByName("MusicToggle")
        ->GetComponent<MuteMusicDetect>()
        ->musicImage->GetComponent<ui::Image>()
        ->sprite;
  }
  const std::string& SoundIcon() {
    return scene.FindByName("SoundsToggle")
        ->GetComponent<MuteSoundsDetect>()
        ->soundImage->GetComponent<ui::Image>()
        ->sprite;
  }

  // Declared before the scene on purpose: members are destroyed in reverse order, so the folder is
  // still there while the scene is torn down.
  test::TempDataFolder folder;
  engine::Scene scene;
};

TEST_F(MusicPlayerTest, ANewPlayerStartsWithMusicAndSoundsOn) {
  OpenSettings();
  EXPECT_EQ(Label(player().musicOnOffText), "MUSIC: ON");
  EXPECT_EQ(Label(player().soundsOnOffText), "SOUNDS: ON");
  EXPECT_EQ(MusicIcon(), "Icon_MusicOn");
  EXPECT_EQ(SoundIcon(), "Icon_SoundOn");
  EXPECT_TRUE(music().isPlaying());
  EXPECT_FALSE(music().mute());
  EXPECT_FALSE(player().buttonSound->mute());
  // False marks the first scene of a process; after a reload the same flag is expected to be true.
  EXPECT_FALSE(MusicPlayerScript::isBGMPresent);
}

TEST_F(MusicPlayerTest, EachSwitchPersistsAcrossARestart) {
  struct Case {
    const char* toggle;
    bool music;
  };
  for (const Case c : {Case{"MusicToggle", true}, Case{"SoundsToggle", false}}) {
    SCOPED_TRACE(c.toggle);
    OpenSettings();
    Press(c.toggle);
    Restart();
    OpenSettings();
    const SaveData saved = *SaveSystem::Load();
    // The record holds 1 for muted and 0 for audible. The case picks the field its toggle should
    // have changed, and the labels and icons below check that the other side stayed as it was.
    EXPECT_EQ(c.music ? saved.muteMusic : saved.muteSounds, 1);
    EXPECT_EQ(Label(player().musicOnOffText), c.music ? "MUSIC: OFF" : "MUSIC: ON");
    EXPECT_EQ(Label(player().soundsOnOffText), c.music ? "SOUNDS: ON" : "SOUNDS: OFF");
    EXPECT_EQ(MusicIcon(), c.music ? "Icon_MusicOff" : "Icon_MusicOn");
    EXPECT_EQ(SoundIcon(), c.music ? "Icon_SoundOn" : "Icon_SoundOff");
    // Starts silent: the track runs muted, the effects are muted.
    EXPECT_EQ(music().mute(), c.music);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(player().buySound->mute(), !c.music);
    EXPECT_EQ(player().hitSounds.back()->mute(), !c.music);
    // Switch it back for the next case.
    Press(c.toggle);
    EXPECT_EQ(c.music ? SaveSystem::Load()->muteMusic : SaveSystem::Load()->muteSounds, 0);
  }
}

TEST_F(MusicPlayerTest, AReloadNeitherRestartsNorDuplicatesTheMusic) {
  // Three values together prove that the track was left alone: the same voice, an unchanged count
  // of starts, and a playback time that has moved on past the 60 frames played before the reload.
  const int plays = music().plays();
  const audio::VoiceId voice = music().voice();
  Frames(60);
  const double before = music().playbackTime();
  Reload();
  EXPECT_EQ(scene.FindGameObjectsWithTag("BGM").size(), 1u);
  EXPECT_EQ(music().voice(), voice);
  EXPECT_EQ(music().plays(), plays);
  EXPECT_GT(music().playbackTime(), before);
  EXPECT_TRUE(MusicPlayerScript::isBGMPresent);
  // The new sound player found the surviving track.
  EXPECT_EQ(player().BGMusic.get(), scene.FindWithTag("BGM"));
}

TEST_F(MusicPlayerTest, MusicUnmutedAfterAReloadResumesWhereItIs) {
  OpenSettings();
  Press("MusicToggle");
  EXPECT_TRUE(music().mute());
  Reload();
  // Counted after the reload, so the last check shows that unmuting lifts the mute without
  // starting the track a second time.
  const int plays = music().plays();
  OpenSettings();
  Press("MusicToggle");
  EXPECT_FALSE(music().mute());
  EXPECT_TRUE(music().isPlaying());
  EXPECT_EQ(music().plays(), plays);
  EXPECT_EQ(Label(player().musicOnOffText), "MUSIC: ON");
}

TEST_F(MusicPlayerTest, MusicUnmutedInTheFirstSceneStartsAgain) {
  OpenSettings();
  Press("MusicToggle");
  // Here the count must rise by one, unlike after a reload, where unmuting leaves it unchanged.
  const int plays = music().plays();
  Press("MusicToggle");
  EXPECT_EQ(music().plays(), plays + 1);
}

TEST_F(MusicPlayerTest, SwitchingSoundsOffMakesNoClickAndOnClicks) {
  OpenSettings();
  audio::AudioSource& click = *player().buttonSound;
  const int plays = click.plays();
  Press("SoundsToggle");
  // Whatever the toggle starts is already silenced.
  EXPECT_TRUE(click.mute());
  // A muted source still counts its starts: one for switching off, unheard, and a second one for
  // switching on, heard.
  EXPECT_EQ(click.plays(), plays + 1);
  Press("SoundsToggle");
  EXPECT_FALSE(click.mute());
  EXPECT_TRUE(click.isPlaying());
  EXPECT_EQ(click.plays(), plays + 2);
}

TEST_F(MusicPlayerTest, MutingOneSideLeavesTheOtherAudible) {
  OpenSettings();
  Press("SoundsToggle");
  EXPECT_FALSE(music().mute());
  // The null check comes first because the next line dereferences the source; a failed ASSERT
  // leaves this one call of the lambda and the remaining sources are still visited.
  player().ForEachSource([](std::string_view name, audio::AudioSource* s) {
    ASSERT_NE(s, nullptr) << name;
    EXPECT_TRUE(s->mute()) << name;
  });
  Press("SoundsToggle");
  Press("MusicToggle");
  EXPECT_TRUE(music().mute());
  player().ForEachSource([](std::string_view name, audio::AudioSource* s) { EXPECT_FALSE(s->mute()) << name; });
}

TEST_F(MusicPlayerTest, DrivingSoundRestartsFromItsBeginning) {
  player().PlayDrivingSound();
  // 60 frames of 1/60 s are about one second, so the position is past 0.9 before the second start
  // must bring it back to 0.
  Frames(60);
  EXPECT_GT(player().drivingSound->playbackTime(), 0.9);
  player().PlayDrivingSound();
  EXPECT_NEAR(player().drivingSound->playbackTime(), 0.0, 1e-9);
  EXPECT_TRUE(player().drivingSound->isPlaying());
  player().StopDrivingSound();
  EXPECT_FALSE(player().drivingSound->isPlaying());
}

TEST_F(MusicPlayerTest, RandomHitPicksEveryEntryAndAnEmptyListPicksNone) {
  // The fixed seed makes the 200 draws repeatable, so the check that each entry was hit cannot
  // fail by chance on some runs. The total of 200 shows that each call starts exactly one sound.
  engine::Random::Shared().Seed(3);
  for (int i = 0; i < 200; ++i) player().PlayRandomHit();
  int total = 0;
  for (const auto& hit : player().hitSounds) {
    EXPECT_GT(hit->plays(), 0);
    total += hit->plays();
  }
  EXPECT_EQ(total, 200);
  player().hitSounds.clear();
  // Messages captured so far are dropped first, so whatever is found afterwards was logged by the
  // call on the empty list.
  log::ClearCaptured();
  player().PlayRandomHit();
  EXPECT_FALSE(log::TakeCaptured().empty());
}

}  // namespace
}  // namespace bm
