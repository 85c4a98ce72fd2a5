#pragma once
#include <cstdint>
#include <string>

namespace plat {

class AudioClip;

// The mixer: a pool of channels that play decoded effects, plus the one music
// stream, addressed as channel kMusicChannel; one device for the whole
// application. Never fails: without a sound device it runs on the
// silent dummy driver, so every call keeps its real state.
class Audio {
 public:
  // Holds all output (an advertisement covering the game). Clips started
  // while paused wait too, until the pause ends.
  static void SetPaused(bool paused);
  static bool paused();
  static bool deviceOpen();
  static std::string driverName();  // empty while closed

  // The music stream's channel number, past every pooled channel.
  static constexpr int kMusicChannel = 1 << 16;

  // What the channels do (the music stream's too), for tests and diagnostics.
  static int channelCount();  // pooled channels
  static bool ChannelPlaying(int channel);  // a paused channel still plays
  static bool ChannelPaused(int channel);
  static float ChannelVolume(int channel);  // 0..1
  static int playingChannels();

  // Engine side. Open and Close are called by the audio system and may be
  // repeated (one application after another in a process).
  static void Open(bool headless);
  // Instead of Open: no mixer and no device, for a run nobody hears (--no-audio).
  // Clips then load as silent ones without reading their files, and every
  // Start answers -1, as with a closed mixer.
  static void OpenSilent();
  static bool silent();
  static void Close();
  // Starts a clip for `owner` (from NewOwner): an effect on a free channel,
  // music on the stream (replacing what it played); -1 when the mixer is
  // closed or the clip has no sound.
  static int Start(const AudioClip& clip, bool loop, float volume, uint64_t owner);
  // The channel is still playing something `owner` started on it.
  static bool Owns(int channel, uint64_t owner);
  static void Halt(int channel);
  static void SetVolume(int channel, float volume);
  static uint64_t NewOwner();
  // Music clips with a stream open; the mixer closes them when it closes.
  static void TrackStream(const AudioClip* clip);
  static void UntrackStream(const AudioClip* clip);
};

}  // namespace plat
