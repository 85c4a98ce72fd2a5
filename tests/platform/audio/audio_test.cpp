/*
 * Checks sound playback through the mixer's own view of its channels and, at the end, through the
 * samples a device would receive. Sources start clips on channels; effects are decoded whole and
 * can overlap, while music is streamed on one reserved channel that the latest source to play
 * takes over. The fixture's tests run on SDL's dummy driver with a loaded scene. The AudioDevice
 * tests set up the driver or the silent option themselves, because these are settled when the
 * mixer opens. The mixer and the SDL environment variables are shared by the whole process, so
 * those tests put the variables back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <unistd.h>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

// The dummy driver consumes sound in real time, so a clip's end is waited for.
bool WaitUntil(const std::function<bool()>& done, double seconds = 5) {
  // The steady clock keeps a change of the system time from shortening or stretching the wait. The
  // limit matters only for failures, as the loop ends soon after the condition holds.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/audio");
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the pointers
    // below without checking them.
    ASSERT_TRUE(app->LoadScene("Audio"));
    effects = app->world().FindPath("Effects")->Get<plat::AudioSource>();
    music = app->world().FindPath("Music")->Get<plat::AudioSource>();
    beep = plat::AssetLibrary::Get().Load<plat::AudioClip>("sfx/beep");
    tone = plat::AssetLibrary::Get().Load<plat::AudioClip>("sfx/tone");
    tune = plat::AssetLibrary::Get().Load<plat::AudioClip>("music/tune");
    ASSERT_TRUE(effects && music && beep && tone && tune);
  }
  // Ends the application while the fixture still stands. The source pointers are of no use after
  // this.
  void TearDown() override { app.reset(); }

  std::unique_ptr<plat::App> app;
  plat::AudioSource* effects = nullptr;
  plat::AudioSource* music = nullptr;
  plat::AudioClip* beep = nullptr;
  plat::AudioClip* tone = nullptr;  // an effect that outlasts a test's checks
  plat::AudioClip* tune = nullptr;  // music: streamed
};

TEST_F(AudioTest, OpensOnTheDummyDriverDecodesEffectsAndStreamsMusic) {
  EXPECT_TRUE(plat::Audio::deviceOpen());
  EXPECT_EQ(plat::Audio::driverName(), "dummy");
  // Leaves room for many effects at once; the overlap and pause tests count on free channels.
  EXPECT_GE(plat::Audio::channelCount(), 32);
  EXPECT_NEAR(beep->length(), 0.05f, 0.002f);
  EXPECT_NEAR(tune->length(), 0.5f, 0.01f);
  EXPECT_FALSE(beep->streamed());
  EXPECT_NE(beep->chunk(), nullptr);
  EXPECT_TRUE(tune->streamed());
  EXPECT_EQ(tune->chunk(), nullptr) << "music is never decoded whole";
  // The scene's clip and the one loaded by name are the same object, so clips can be compared by
  // pointer.
  EXPECT_EQ(effects->clip(), beep);
  EXPECT_TRUE(music->loop());
  EXPECT_TRUE(music->isPlaying()) << "playOnStart";
  EXPECT_EQ(music->channel(), plat::Audio::kMusicChannel);
  EXPECT_TRUE(plat::Audio::ChannelPlaying(plat::Audio::kMusicChannel));
  // Only the music counts here: the effects source has a clip but does not start with the scene.
  EXPECT_EQ(plat::Audio::playingChannels(), 1);
}

TEST_F(AudioTest, PlayAndStop) {
  // The scene's beep lasts about 0.05 s and could end between two checks, so the longer tone takes
  // its place.
  effects->SetClip(tone);
  effects->Play();
  ASSERT_TRUE(effects->isPlaying());
  // Kept before Stop, since afterwards the source answers -1 and the channel could no longer be
  // asked about.
  int ch = effects->channel();
  EXPECT_TRUE(plat::Audio::ChannelPlaying(ch));
  EXPECT_NE(ch, music->channel());

  effects->Play();  // from the beginning, replacing the running clip
  // Play replaces the source's running clip, so one channel is held and not two; PlayOneShot is
  // the call that adds channels.
  EXPECT_EQ(effects->channels().size(), 1u);

  effects->Stop();
  EXPECT_FALSE(effects->isPlaying());
  EXPECT_FALSE(plat::Audio::ChannelPlaying(ch));
  EXPECT_EQ(effects->channel(), -1);
  EXPECT_TRUE(music->isPlaying()) << "another source's clip is not touched";
}

TEST_F(AudioTest, LoopFlagKeepsTheClipRunningPastItsEnd) {
  auto* other = app->world().CreateObject("Other")->Add<plat::AudioSource>();
  other->SetClip(beep);
  other->SetLoop(true);
  // Both sources play the same beep, one pass against a loop, so the loop flag is what sets them
  // apart.
  effects->Play();
  other->Play();
  ASSERT_TRUE(effects->isPlaying());
  ASSERT_TRUE(WaitUntil([&] { return !effects->isPlaying(); })) << "a one-pass clip ends";
  // Two passes take about 2 x 50 = 100 ms, so after 120 ms a clip that did not loop would have
  // ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // past two more passes of the beep
  EXPECT_TRUE(other->isPlaying());

  // The stream: looping past the tune's end (playOnStart), then once only.
  ASSERT_TRUE(music->isPlaying());
  // The tune lasts about 500 ms, so 600 ms crosses its end wherever the stream stood.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(music->isPlaying()) << "a looping stream runs on past its end";
  music->SetLoop(false);
  // Started again after the flag is cleared, so that the wait below covers a single pass from the
  // beginning.
  music->Play();
  ASSERT_TRUE(music->isPlaying());
  EXPECT_TRUE(WaitUntil([&] { return !music->isPlaying(); })) << "a one-pass stream ends";
  EXPECT_FALSE(plat::Audio::ChannelPlaying(plat::Audio::kMusicChannel));
}

TEST_F(AudioTest, OneMusicStreamAtATime) {
  auto* other = app->world().CreateObject("Other")->Add<plat::AudioSource>();
  other->SetClip(tune);
  other->SetLoop(true);
  other->Play();
  EXPECT_TRUE(other->isPlaying());
  EXPECT_FALSE(music->isPlaying()) << "the stream went to the newer source";

  // The source must know that the channel has passed to another. Acting on the channel number
  // alone, this Stop would silence the newer source.
  music->Stop();  // no longer its stream: leaves the other's alone
  EXPECT_TRUE(other->isPlaying());
  music->SetMute(true);
  // The full volume is the newer source's; the music source's own mute would have made it 0.
  EXPECT_EQ(plat::Audio::ChannelVolume(plat::Audio::kMusicChannel), 1.0f) << "nor its volume";

  effects->PlayOneShot(tune);  // music as a one-shot takes the stream too
  EXPECT_FALSE(other->isPlaying());
  EXPECT_EQ(effects->channels(), std::vector<int>{plat::Audio::kMusicChannel});
  // The same rule with the roles changed: the stream now belongs to the one-shot, so only the Stop
  // on effects ends it.
  other->Stop();
  EXPECT_TRUE(plat::Audio::ChannelPlaying(plat::Audio::kMusicChannel));
  effects->Stop();
  EXPECT_FALSE(plat::Audio::ChannelPlaying(plat::Audio::kMusicChannel));
}

TEST_F(AudioTest, MuteKeepsPlayingSilentlyAndUnmuteIsHeardAgain) {
  int ch = music->channel();
  ASSERT_GE(ch, 0);
  // The music source plays at half volume in this scene, so unmuting must bring back 0.5 and not
  // full volume.
  EXPECT_NEAR(plat::Audio::ChannelVolume(ch), 0.5f, 0.01f);

  music->SetMute(true);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(plat::Audio::ChannelVolume(ch), 0.0f);

  // Setting the same clip must not stop the channel, and Play while muted must carry the mute over
  // to the newly started stream.
  music->SetClip(tune);  // unchanged clip: keeps playing
  music->Play();         // started while muted: plays, silently
  ASSERT_TRUE(music->isPlaying());
  ch = music->channel();
  EXPECT_EQ(plat::Audio::ChannelVolume(ch), 0.0f);

  music->SetMute(false);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(plat::Audio::ChannelVolume(ch), 0.5f, 0.01f);

  // A write through the field (scene data, scripts) reaches the channel within a frame.
  const plat::FieldInfo* f = music->classInfo()->FindField("mute");
  // Writing through the field info changes the value without a call to SetMute, so the channel
  // follows only once a frame has run. Hence the step before the check.
  ASSERT_TRUE(f && f->set(music, "true"));
  app->StepFrames(1);
  EXPECT_EQ(plat::Audio::ChannelVolume(ch), 0.0f);
  EXPECT_TRUE(music->mute());
}

TEST_F(AudioTest, OneShotsOverlapOnFreeChannelsWithTheSourcesMute) {
  effects->SetMute(true);
  effects->SetClip(tone);
  effects->Play();
  effects->PlayOneShot(tone);
  effects->PlayOneShot(tone);
  // One Play and two one-shots make three channels. The tone is long enough for all of them to be
  // running still.
  std::vector<int> chans = effects->channels();
  ASSERT_EQ(chans.size(), 3u);
  // unique drops only neighbouring duplicates, so the numbers must be sorted before it can prove
  // them distinct.
  std::sort(chans.begin(), chans.end());
  EXPECT_EQ(std::unique(chans.begin(), chans.end()), chans.end()) << "each on its own channel";
  for (int ch : chans) {
    EXPECT_TRUE(plat::Audio::ChannelPlaying(ch));
    EXPECT_EQ(plat::Audio::ChannelVolume(ch), 0.0f) << "muted one-shots play silently, not skipped";
  }
  effects->SetMute(false);
  // Unmuting reaches the running one-shots too, not just the channel that Play started.
  for (int ch : chans) EXPECT_EQ(plat::Audio::ChannelVolume(ch), 1.0f);

  effects->Stop();
  EXPECT_TRUE(effects->channels().empty());
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioTest, GlobalPauseHoldsEveryChannelAndNewOnes) {
  int ch = music->channel();
  plat::Audio::SetPaused(true);
  EXPECT_TRUE(plat::Audio::paused());
  EXPECT_TRUE(plat::Audio::ChannelPaused(ch));
  EXPECT_TRUE(music->isPlaying()) << "paused, not stopped";
  // A channel started during the pause must be held as well, or new sounds would be heard while
  // the game stands still.
  effects->PlayOneShot(tone);
  ASSERT_EQ(effects->channels().size(), 1u);
  EXPECT_TRUE(plat::Audio::ChannelPaused(effects->channels()[0]));
  music->Play();  // the stream started anew while paused waits too
  EXPECT_TRUE(plat::Audio::ChannelPaused(music->channel()));

  plat::Audio::SetPaused(false);
  // The number taken at the start still fits after the restart above, because music returns to its
  // reserved channel.
  EXPECT_FALSE(plat::Audio::ChannelPaused(ch));
  EXPECT_FALSE(plat::Audio::ChannelPaused(effects->channels()[0]));
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioTest, DestroyedAndSwitchedOffSourcesStopTheirChannels) {
  // Both channel numbers are read up front: once the object is destroyed, the music pointer must
  // not be used.
  int ch = music->channel();
  effects->PlayOneShot(tone);
  int shot = effects->channels().at(0);

  plat::Destroy(music->object());
  // Destruction is given a frame to take effect before the channel is checked. Switching a source
  // off, below, stops its channel with no step between.
  app->StepFrames(1);
  EXPECT_FALSE(plat::Audio::ChannelPlaying(ch));

  effects->SetEnabled(false);
  EXPECT_FALSE(plat::Audio::ChannelPlaying(shot));
  effects->Play();
  EXPECT_FALSE(effects->isPlaying()) << "a switched-off source plays nothing";
}

TEST_F(AudioTest, MissingOrBrokenClipLogsOneLineAndGivesNull) {
  for (const char* name : {"sfx/nothing", "sfx/broken", "music/nothing", "music/broken"}) {
    // Emptied for each name, so the count of 1 after two loads shows that the second failure adds
    // no line.
    plat::Log::ClearCapture();
    EXPECT_EQ(plat::AssetLibrary::Get().Load<plat::AudioClip>(name), nullptr) << name;
    EXPECT_EQ(plat::AssetLibrary::Get().Load<plat::AudioClip>(name), nullptr) << name;
    ASSERT_EQ(plat::Log::Captured().size(), 1u) << name;
    EXPECT_NE(plat::Log::Captured()[0].find(name), std::string::npos);
  }
  // A null clip, whether set or passed as a one-shot, is accepted and takes no channel.
  effects->SetClip(nullptr);
  effects->Play();
  effects->PlayOneShot(nullptr);
  EXPECT_TRUE(effects->channels().empty());
}

// Without a usable device the mixer falls back to the silent driver, with one line.
TEST(AudioDevice, UnusableDriverFallsBackToSilence) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string because setenv may invalidate the pointer that getenv returned. A null
  // result is remembered through before, so an unset variable is unset again.
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  plat::Log::ClearCapture();
  plat::Audio::Open(false);
  // Restored before the checks, so a failing ASSERT cannot leave the bad driver name to later
  // tests.
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_TRUE(plat::Audio::deviceOpen());
  EXPECT_EQ(plat::Audio::driverName(), "dummy");
  ASSERT_EQ(plat::Log::Captured().size(), 1u);
  EXPECT_EQ(plat::Log::Captured()[0].rfind("No sound device: ", 0), 0u);
  EXPECT_NE(plat::Log::Captured()[0].find("; playing on in silence"), std::string::npos);
  // No application exists in this test, so the mixer opened above has to be closed by hand.
  plat::Audio::Close();
  EXPECT_FALSE(plat::Audio::deviceOpen());
}

// --no-audio (the boards' check of a run): no mixer, no device and no file
// decoded, yet every clip a scene names loads (a missing one is still
// refused) and sources play and stop as calls that reach nothing.
TEST(AudioDevice, WithoutAudioClipsLoadSilentAndNothingPlays) {
  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/audio");
  // Must be set before the application is constructed, as the options are handed over there.
  o.silent = true;
  auto app = std::make_unique<plat::App>(o);
  plat::Log::ClearCapture();
  ASSERT_TRUE(app->LoadScene("Audio"));
  EXPECT_FALSE(plat::Audio::deviceOpen());
  EXPECT_TRUE(plat::Audio::silent());
  plat::AudioSource* music = app->world().FindPath("Music")->Get<plat::AudioSource>();
  plat::AudioSource* effects = app->world().FindPath("Effects")->Get<plat::AudioSource>();
  ASSERT_TRUE(music && effects && music->clip() && effects->clip());
  // "broken" is not a sound file: nothing read it.
  for (const char* name : {"sfx/beep", "sfx/broken", "music/tune", "music/broken"}) {
    plat::AudioClip* c = plat::AssetLibrary::Get().Load<plat::AudioClip>(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->chunk(), nullptr) << name;
  }
  // A missing file is still noticed without decoding. This failed load accounts for the one log
  // line expected below.
  EXPECT_EQ(plat::AssetLibrary::Get().Load<plat::AudioClip>("sfx/nothing"), nullptr);
  EXPECT_FALSE(music->isPlaying()) << "playOnStart reaches no mixer";
  effects->Play();
  effects->PlayOneShot(effects->clip());
  // Runs a frame after the calls, so a start put off until the next update would show as well.
  app->Step();
  EXPECT_TRUE(effects->channels().empty());
  EXPECT_EQ(plat::Audio::playingChannels(), 0);
  ASSERT_EQ(plat::Log::Captured().size(), 1u) << "only the missing clip is said";
  EXPECT_NE(plat::Log::Captured()[0].find("sfx/nothing"), std::string::npos);
  // Destroying the application clears the silent state, which would otherwise carry over to the
  // next test in the process.
  app.reset();
  EXPECT_FALSE(plat::Audio::silent()) << "the next application opens the mixer again";
}

// Samples the disk driver wrote that are not silence.
size_t LoudSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t loud = 0;
  // Takes the bytes in pairs as 16-bit samples; the bound i + 1 leaves out an odd last byte.
  // Comparing with zero gives the same answer in either byte order.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t v;
    // Copied out because the buffer holds chars, and reading it through an int16_t pointer would
    // break the aliasing rules.
    std::memcpy(&v, &bytes[i], 2);
    if (v != 0) ++loud;
  }
  return loud;
}

// The disk driver writes what a sound card would play: the stream is heard
// there, muted it is silence, and a clip whose stream the mixer closed opens
// it again.
TEST(AudioDevice, StreamedMusicReachesTheDeviceAndMuteSilencesIt) {
  auto app = mdtest::MakeApp(MD_TEST_DATA "/audio");
  ASSERT_TRUE(app->LoadScene("Audio"));
  plat::AudioClip* tune = plat::AssetLibrary::Get().Load<plat::AudioClip>("music/tune");
  ASSERT_TRUE(tune);
  auto* source = app->world().CreateObject("Out")->Add<plat::AudioSource>();
  source->SetClip(tune);
  source->SetLoop(true);

  const char* tmp = std::getenv("TEST_TMPDIR");
  // The process id keeps test processes running side by side from writing to the same file.
  std::string out = std::string(tmp ? tmp : "/tmp") + "/audio-disk-" + std::to_string(getpid()) + ".raw";
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  size_t loud[2] = {0, 0};
  for (bool mute : {false, true}) {
    // The driver is chosen when the mixer opens, so the one the application opened is closed
    // first. On the second pass this Close follows the one at the loop's end and must do no harm.
    plat::Audio::Close();
    plat::Audio::Open(false);
    ASSERT_EQ(plat::Audio::driverName(), "disk");
    // Muted before Play, so not even the first samples are heard; a single loud one would fail the
    // last check.
    source->SetMute(mute);
    source->Play();
    EXPECT_TRUE(source->isPlaying()) << "mute " << mute;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Closing ends the writing, so the file is complete before its samples are counted.
    plat::Audio::Close();
    // The bool serves as the index: false, the heard pass, fills loud[0], and true, the muted
    // pass, fills loud[1].
    loud[mute] = LoudSamples(out);
    // Removed between passes, so the muted count cannot include sound left over from the first.
    std::remove(out.c_str());
  }
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_GT(loud[0], 1000u) << "the tune is heard";
  EXPECT_EQ(loud[1], 0u) << "muted, the stream plays silence";
}

}  // namespace
