// Renders Meadow Dash's music loops and sound effects from the scores in this file
// into 16-bit mono PCM WAV files. Standard library only, fully deterministic.
//
//   md_synth OUT_DIR           writes OUT_DIR/music/<name>.wav and OUT_DIR/sfx/<name>.wav
//   md_synth --check OUT_DIR   renders the same, reads every file back and verifies it
//
// tools/audio/build.sh runs it and turns the music into OGG Vorbis.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMusicRate = 44100;
constexpr int kSfxRate = 44100;  // the mixer's rate: no resampling at load
constexpr double kMusicLoudness = -16.0;  // LUFS, integrated, every music loop

// Linear up to 0.7 of full scale, then bending smoothly towards 0.95.
float softLimit(float x) {
  constexpr float kKnee = 0.7f, kRoom = 0.25f;
  const float a = std::abs(x);
  if (a <= kKnee) return x;
  return std::copysign(kKnee + kRoom * std::tanh((a - kKnee) / kRoom), x);
}

// ---------------------------------------------------------------------------
// WAV files

void putU32(std::ofstream& f, uint32_t v) {
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  f.write(b, 4);
}
void putU16(std::ofstream& f, uint16_t v) {
  const char b[2] = {char(v), char(v >> 8)};
  f.write(b, 2);
}

// Samples are expected in [-1, 1]; anything outside is clamped rather than wrapped.
void writeWav(const fs::path& path, const std::vector<float>& samples, int rate) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  const auto dataBytes = uint32_t(samples.size() * 2);
  f.write("RIFF", 4);
  putU32(f, 36 + dataBytes);
  f.write("WAVEfmt ", 8);
  putU32(f, 16);
  putU16(f, 1);  // PCM
  putU16(f, 1);  // mono
  putU32(f, uint32_t(rate));
  putU32(f, uint32_t(rate * 2));
  putU16(f, 2);
  putU16(f, 16);
  f.write("data", 4);
  putU32(f, dataBytes);
  for (float s : samples) {
    const double c = std::clamp(double(s), -1.0, 1.0);
    putU16(f, uint16_t(int16_t(std::lround(c * 32767.0))));
  }
  if (!f) throw std::runtime_error("write failed for " + path.string());
}

struct Wav {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};

// A reader independent of the writer above, walking the chunks as any loader would.
std::optional<Wav> readWav(const fs::path& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) { return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24; };
  auto u16 = [&](size_t at) { return uint16_t(d[at] | d[at + 1] << 8); };
  if (d.size() < 12 || std::string_view(reinterpret_cast<char*>(d.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(d.data()) + 8, 4) != "WAVE") {
    error = "not a RIFF/WAVE file";
    return std::nullopt;
  }
  if (u32(4) + 8 != d.size()) {
    error = "RIFF size does not match the file size";
    return std::nullopt;
  }
  Wav w;
  bool haveFmt = false;
  for (size_t at = 12; at + 8 <= d.size();) {
    const std::string_view id(reinterpret_cast<char*>(d.data()) + at, 4);
    const uint32_t len = u32(at + 4);
    if (at + 8 + len > d.size()) {
      error = "chunk runs past the end of the file";
      return std::nullopt;
    }
    if (id == "fmt " && len >= 16) {
      if (u16(at + 8) != 1) {
        error = "not PCM";
        return std::nullopt;
      }
      w.channels = u16(at + 10);
      w.rate = int(u32(at + 12));
      w.bits = u16(at + 22);
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt || w.bits != 16) {
        error = "data before a 16-bit fmt chunk";
        return std::nullopt;
      }
      w.samples.resize(len / 2);
      for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(u16(at + 8 + 2 * i));
      return w;
    }
    at += 8 + len + (len & 1);
  }
  error = "no data chunk";
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Loudness

// Integrated loudness in LUFS of a mono signal, as broadcast meters measure it:
// K-weighting (a high shelf for the head, a high pass), mean square over 400 ms
// blocks every 100 ms, blocks under -70 LUFS and then those 10 LU under the mean
// left out. A loop is measured as it plays, wrapping round its end.
double integratedLoudness(const std::vector<float>& x, int rate, bool wraps) {
  struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double in) {
      const double out = b0 * in + z1;
      z1 = b1 * in - a1 * out + z2;
      z2 = b2 * in - a2 * out;
      return out;
    }
  };
  double K = std::tan(kPi * 1681.974450955533 / rate);
  const double Q1 = 0.7071752369554196;
  const double Vh = std::pow(10.0, 3.999843853973347 / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
  double a0 = 1 + K / Q1 + K * K;
  Biquad shelf{(Vh + Vb * K / Q1 + K * K) / a0, 2 * (K * K - Vh) / a0, (Vh - Vb * K / Q1 + K * K) / a0,
               2 * (K * K - 1) / a0, (1 - K / Q1 + K * K) / a0};
  K = std::tan(kPi * 38.13547087602444 / rate);
  const double Q2 = 0.5003270373238773;
  a0 = 1 + K / Q2 + K * K;
  Biquad highPass{1, -2, 1, 2 * (K * K - 1) / a0, (1 - K / Q2 + K * K) / a0};
  const size_t n = x.size();
  std::vector<double> power(n);
  // A loop runs the filters round once first, so their state wraps too.
  for (int pass = wraps ? 2 : 1; pass > 0; --pass)
    for (size_t i = 0; i < n; ++i) {
      const double y = highPass.run(shelf.run(x[i]));
      power[i] = y * y;
    }
  const size_t block = size_t(0.4 * rate), hop = size_t(0.1 * rate);
  std::vector<double> blocks;
  const size_t last = wraps ? n : (n >= block ? n - block + 1 : 0);
  for (size_t start = 0; start < last; start += hop) {
    double sum = 0;
    for (size_t i = 0; i < block; ++i) sum += power[(start + i) % n];
    blocks.push_back(sum / double(block));
  }
  auto lufs = [](double meanSquare) { return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-20)); };
  auto gatedMean = [&](double gate) {
    double sum = 0;
    size_t count = 0;
    for (double z : blocks)
      if (lufs(z) > gate) sum += z, ++count;
    return count ? sum / double(count) : 0.0;
  };
  const double relative = lufs(gatedMean(-70.0)) - 10.0;
  return lufs(gatedMean(std::max(relative, -70.0)));
}

// ---------------------------------------------------------------------------
// Sound sources

// Small deterministic generator so every build renders the same bytes.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

double midiToHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

// "C5", "F#4", "Bb3" -> MIDI note number.
int parsePitch(std::string_view s) {
  static constexpr std::array<int, 7> kSteps = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') throw std::runtime_error("bad pitch '" + std::string(s) + "'");
  int pc = kSteps[size_t(s[0] - 'A')];
  size_t i = 1;
  if (s[i] == '#') ++pc, ++i;
  else if (s[i] == 'b') --pc, ++i;
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') throw std::runtime_error("bad pitch '" + std::string(s) + "'");
  return 12 * (s[i] - '0' + 1) + pc;
}

enum class Wave { Sine, Triangle, Square, Saw, Noise };

struct Envelope {
  double attack = 0.005;  // seconds to full level
  double decay = 0.1;     // time constant towards the sustain level
  double sustain = 0.7;
  double release = 0.1;  // seconds from gate end to silence
};

struct Instrument {
  Wave wave = Wave::Square;
  double duty = 0.5;
  Envelope env;
  double gain = 0.3;
  double cutoffHz = 0;  // 0 = unfiltered; otherwise two one-pole low-passes
  double vibratoHz = 0;
  double vibratoSemis = 0;
  double vibratoDelay = 0.15;  // vibrato fades in after this long, as a player would
  double glideSemis = 0;       // pitch drift over the gate (slides, boings)
  double layerSemis = 0;       // optional second oscillator (sine) this many semitones up
  double layerGain = 0;
  double echoSend = 0;
};

// Band-limited step correction so squares and saws do not alias into hiss.
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double oscillator(Wave wave, double phase, double dt, double duty, Noise& noise) {
  switch (wave) {
    case Wave::Sine: return std::sin(2.0 * kPi * phase);
    case Wave::Triangle: return 1.0 - 4.0 * std::abs(phase - 0.5);
    case Wave::Saw: return 2.0 * phase - 1.0 - polyBlep(phase, dt);
    case Wave::Square: {
      double v = phase < duty ? 1.0 : -1.0;
      v += polyBlep(phase, dt);
      v -= polyBlep(std::fmod(phase + 1.0 - duty, 1.0), dt);
      return v;
    }
    case Wave::Noise: return noise.next();
  }
  return 0.0;
}

double envelopeAt(const Envelope& e, double t, double gate) {
  auto held = [&](double u) {
    if (u < e.attack) return u / e.attack;
    return e.sustain + (1.0 - e.sustain) * std::exp(-(u - e.attack) / std::max(e.decay, 1e-4));
  };
  if (t < gate) return held(t);
  const double u = (t - gate) / std::max(e.release, 1e-4);
  if (u >= 1.0) return 0.0;
  // Exponential fall with a linear taper so the tail lands exactly on zero.
  return held(gate) * std::exp(-5.0 * u) * (1.0 - u);
}

// ---------------------------------------------------------------------------
// Mixing

struct Echo {
  double delaySec = 0.25;
  double feedback = 0.35;
  double level = 0.5;
  double toneHz = 3500;  // repeats get darker, like a tape echo
};

// A mono mix bus. In loop mode anything past the end wraps to the start, so release
// tails and echoes of the last bar sound under the first: the file loops without a seam.
class Mix {
 public:
  Mix(int rate, size_t length, bool loop) : rate_(rate), loop_(loop), dry_(length), send_(length) {}

  int rate() const { return rate_; }
  size_t length() const { return dry_.size(); }

  void add(size_t at, double v, double send) {
    if (loop_) at %= dry_.size();
    else if (at >= dry_.size()) return;
    dry_[at] += v;
    send_[at] += v * send;
  }

  void tone(const Instrument& ins, size_t start, double gateSec, double hz, double velocity = 1.0) {
    const double total = gateSec + ins.env.release;
    const auto count = size_t(total * rate_);
    const double lp = ins.cutoffHz > 0 ? 1.0 - std::exp(-2.0 * kPi * ins.cutoffHz / rate_) : 1.0;
    double phase = 0, layerPhase = 0, y1 = 0, y2 = 0;
    Noise noise;
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / rate_;
      double semis = ins.glideSemis * std::min(t / std::max(gateSec, 1e-3), 1.0);
      if (ins.vibratoSemis > 0 && t > ins.vibratoDelay) {
        const double fadeIn = std::min((t - ins.vibratoDelay) / 0.2, 1.0);
        semis += ins.vibratoSemis * fadeIn * std::sin(2.0 * kPi * ins.vibratoHz * t);
      }
      const double f = hz * std::exp2(semis / 12.0);
      const double dt = f / rate_;
      double v = oscillator(ins.wave, phase, dt, ins.duty, noise);
      if (ins.layerGain > 0) {
        v += ins.layerGain * std::sin(2.0 * kPi * layerPhase);
        layerPhase = std::fmod(layerPhase + dt * std::exp2(ins.layerSemis / 12.0), 1.0);
      }
      phase = std::fmod(phase + dt, 1.0);
      y1 += lp * (v - y1);
      y2 += lp * (y1 - y2);
      add(start + i, y2 * envelopeAt(ins.env, t, gateSec) * ins.gain * velocity, ins.echoSend);
    }
  }

  // Struck-metal tone: inharmonic partials, the higher ones dying sooner.
  void bell(size_t start, double hz, double seconds, double gain, double send) {
    static constexpr std::array<std::pair<double, double>, 5> kPartials = {
        {{1.0, 1.0}, {2.0, 0.45}, {2.76, 0.35}, {5.4, 0.18}, {8.93, 0.08}}};
    const auto count = size_t(seconds * rate_);
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / rate_;
      const double u = t / seconds;
      double v = 0;
      for (auto [ratio, amp] : kPartials)
        if (hz * ratio < 0.45 * rate_)  // partials past Nyquist would fold back as noise
          v += amp * std::sin(2.0 * kPi * hz * ratio * t) * std::exp(-t * ratio * 3.0 / seconds);
      const double attack = std::min(t / 0.002, 1.0);
      add(start + i, v * gain * attack * (1.0 - u), send);
    }
  }

  void kick(size_t start, double vel) {
    const auto count = size_t(0.32 * rate_);
    double phase = 0;
    Noise noise;
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / rate_;
      const double f = 46.0 + 120.0 * std::exp(-t / 0.03);
      phase += f / rate_;
      double v = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.1);
      if (t < 0.004) v += 0.3 * noise.next() * (1.0 - t / 0.004);
      v *= std::min(t / 0.0008, 1.0) * (1.0 - double(i) / count);
      add(start + i, 0.9 * vel * v, 0.0);
    }
  }

  void snare(size_t start, double vel, double send) {
    const auto count = size_t(0.25 * rate_);
    Noise noise;
    double prev = 0;
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / rate_;
      const double n = noise.next();
      const double hp = n - prev;
      prev = n;
      double v = 0.5 * std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.045) + 0.55 * hp * std::exp(-t / 0.065);
      v *= std::min(t / 0.001, 1.0) * (1.0 - double(i) / count);
      add(start + i, 0.55 * vel * v, send);
    }
  }

  // Closed hat, open hat and shaker differ only in length and attack.
  void hat(size_t start, double vel, double decay, double attack, double gain) {
    const auto count = size_t(std::min(decay * 6.0, 0.4) * rate_);
    Noise noise;
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / rate_;
      const double n = noise.next();
      const double hp = n - 2.0 * p1 + p2;  // second difference: only the fizz is left
      p2 = p1;
      p1 = n;
      const double env = std::min(t / attack, 1.0) * std::exp(-t / decay) * (1.0 - double(i) / count);
      add(start + i, gain * vel * 0.5 * hp * env, 0.0);
    }
  }

  void rim(size_t start, double vel, double send) {
    const auto count = size_t(0.06 * rate_);
    Noise noise;
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / rate_;
      const double v = (0.7 * std::sin(2.0 * kPi * 820.0 * t) + 0.3 * noise.next()) * std::exp(-t / 0.012);
      add(start + i, 0.35 * vel * v * (1.0 - double(i) / count), send);
    }
  }

  // Dry + echo, scaled so the loudest sample sits at `peak` of full scale.
  // A peak of 0 returns the raw mix (used to compare renders with each other).
  std::vector<float> finish(const Echo& echo, double peak) const {
    const size_t n = dry_.size();
    std::vector<double> out = dry_;
    if (echo.level > 0) {
      // Darken the send; in loop mode run the filter round twice so its state wraps too.
      std::vector<double> dark(n);
      const double a = 1.0 - std::exp(-2.0 * kPi * echo.toneHz / rate_);
      double y = 0;
      for (int pass = loop_ ? 2 : 1; pass > 0; --pass)
        for (size_t i = 0; i < n; ++i) dark[i] = y += a * (send_[i] - y);
      const auto delay = size_t(echo.delaySec * rate_);
      double g = echo.level;
      for (size_t tap = 1; g > 0.002 && delay > 0; ++tap, g *= echo.feedback) {
        const size_t shift = tap * delay;
        for (size_t i = 0; i < n; ++i) {
          if (loop_) out[(i + shift) % n] += g * dark[i];
          else if (i + shift < n) out[i + shift] += g * dark[i];
        }
      }
    }
    double maxAbs = 0;
    for (double v : out) maxAbs = std::max(maxAbs, std::abs(v));
    const double scale = peak <= 0 ? 1.0 : maxAbs > 0 ? peak / maxAbs : 0.0;
    std::vector<float> result(n);
    for (size_t i = 0; i < n; ++i) result[i] = float(out[i] * scale);
    if (!loop_ && peak > 0) {
      // One-shot clips end on silence so they never click when cut off.
      const size_t fade = std::min(n, size_t(rate_ * 0.01));
      for (size_t i = 0; i < fade; ++i) result[n - 1 - i] *= float(double(i) / fade);
    }
    return result;
  }

 private:
  int rate_;
  bool loop_;
  std::vector<double> dry_;
  std::vector<double> send_;
};

// ---------------------------------------------------------------------------
// Scores: a bar is 16 steps of a sixteenth note.

struct Chord {
  int root = 0;  // pitch class
  std::vector<int> intervals;
};

Chord parseChord(std::string_view s) {
  Chord c;
  c.root = parsePitch(std::string(s.substr(0, s[1] == '#' || s[1] == 'b' ? 2 : 1)) + "4") % 12;
  std::string_view q = s.substr(s.size() > 1 && (s[1] == '#' || s[1] == 'b') ? 2 : 1);
  if (q == "") c.intervals = {0, 4, 7};
  else if (q == "m") c.intervals = {0, 3, 7};
  else if (q == "7") c.intervals = {0, 4, 7, 10};
  else if (q == "m7") c.intervals = {0, 3, 7, 10};
  else if (q == "sus4") c.intervals = {0, 5, 7};
  else throw std::runtime_error("bad chord '" + std::string(s) + "'");
  return c;
}

// Splits "E5:2 G5:2 C6:4" into (token, steps); a missing length repeats the last one.
std::vector<std::pair<std::string, int>> tokens(std::string_view text) {
  std::vector<std::pair<std::string, int>> out;
  int len = 4;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '|')) ++i;
    if (i >= text.size()) break;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '|') ++j;
    std::string_view tok = text.substr(i, j - i);
    const size_t colon = tok.find(':');
    if (colon != std::string_view::npos) len = std::stoi(std::string(tok.substr(colon + 1)));
    if (len <= 0) throw std::runtime_error("bad length in '" + std::string(tok) + "'");
    out.emplace_back(std::string(tok.substr(0, colon)), len);
    i = j;
  }
  return out;
}

// A lane or pattern repeated to fill `steps` exactly, so a song can change its
// drums or accompaniment from one section to the next.
std::string fill(std::string_view lane, int steps) {
  std::string out;
  for (int i = 0; i < steps; ++i) out += lane[size_t(i) % lane.size()];
  return out;
}

// How a song is rendered. The game gets one wrapped loop; the check also plays the score
// several times end to end to prove the loop sounds like continuous playback.
struct Take {
  int repeats = 1;
  bool raw = false;  // no normalising, so two takes can be compared sample by sample
};

class Song {
 public:
  Song(int bpm, int bars, Take take)
      : bars_(bars), step_(stepFor(bpm)), take_(take),
        mix_(kMusicRate, size_t(bars) * 16 * step_ * size_t(take.repeats), take.repeats == 1) {}

  size_t at(int step) const { return size_t(step) * step_; }
  double seconds(int steps) const { return double(steps * step_) / kMusicRate; }
  double stepSeconds() const { return seconds(1); }
  int steps() const { return bars_ * 16; }
  Mix& mix() { return mix_; }
  // The game's take is brought to kMusicLoudness; a soft limiter keeps the few
  // peaks that would pass full scale under it.
  std::vector<float> finish(const Echo& echo) const {
    std::vector<float> out = mix_.finish(echo, take_.raw ? 0.0 : 0.89);
    if (take_.raw || take_.repeats != 1) return out;
    const std::vector<float> raw = out;
    double gain = 1;
    for (int round = 0; round < 3; ++round) {
      gain *= std::pow(10.0, (kMusicLoudness - integratedLoudness(out, kMusicRate, true)) / 20.0);
      for (size_t i = 0; i < raw.size(); ++i) out[i] = softLimit(float(raw[i] * gain));
    }
    return out;
  }

  void chords(std::string_view progression) {
    int step = 0;
    for (auto& [name, len] : tokens(progression)) {
      for (int i = 0; i < len; ++i) chordAt_.push_back(parseChord(name));
      step += len;
    }
    if (step != steps()) throw std::runtime_error("chord progression covers " + std::to_string(step) + " steps, song has " + std::to_string(steps()));
  }

  // A line of notes ("r" rests, "C4+E4" plays together). It must fill the song exactly,
  // which catches a miscounted bar.
  void melody(const Instrument& ins, std::string_view notes, double legato = 0.85, int transpose = 0) {
    int step = 0;
    for (auto& [tok, len] : tokens(notes)) {
      if (tok != "r") {
        size_t from = 0;
        while (from <= tok.size()) {
          const size_t plus = std::min(tok.find('+', from), tok.size());
          const double hz = midiToHz(parsePitch(tok.substr(from, plus - from)) + transpose);
          each([&](size_t offset) { mix_.tone(ins, offset + at(step), seconds(len) * legato, hz); });
          from = plus + 1;
        }
      }
      step += len;
    }
    if (step != steps()) throw std::runtime_error("melody covers " + std::to_string(step) + " steps, song has " + std::to_string(steps()));
  }

  // Pattern over the chord timeline, cycling through the song. 'R' root, 'T' third,
  // 'F' fifth, 'S' seventh (octave when the chord has none), 'O' octave, 'C' the whole
  // chord, '1'..'6' triad tones upwards (arpeggios), '-' holds the previous note, '.' rests.
  void pattern(const Instrument& ins, std::string_view pat, int octave, double legato = 0.9) {
    const int n = steps();
    if (chordAt_.size() != size_t(n)) throw std::runtime_error("pattern needs the chord progression first");
    for (int s = 0; s < n; ++s) {
      const char ch = pat[size_t(s) % pat.size()];
      if (ch == '-' || ch == '.') continue;
      int len = 1;
      while (s + len < n && pat[size_t(s + len) % pat.size()] == '-') ++len;
      const Chord& c = chordAt_.at(size_t(s));
      const int base = 12 * (octave + 1) + c.root;
      auto tone = [&](int semis, double vel) {
        each([&](size_t offset) { mix_.tone(ins, offset + at(s), seconds(len) * legato, midiToHz(base + semis), vel); });
      };
      const auto& iv = c.intervals;
      switch (ch) {
        case 'R': tone(0, 1.0); break;
        case 'T': tone(iv[1], 0.9); break;
        case 'F': tone(iv[2], 0.9); break;
        case 'S': tone(iv.size() > 3 ? iv[3] : 12, 0.9); break;
        case 'O': tone(12, 0.9); break;
        case 'C':
          for (int semis : iv) tone(semis, 0.7);
          break;
        default: {
          if (ch < '1' || ch > '6') throw std::runtime_error(std::string("bad pattern char '") + ch + "'");
          const int k = ch - '1';
          const int size = int(std::min<size_t>(iv.size(), 3));  // arpeggios stay on the triad
          tone(iv[size_t(k % size)] + 12 * (k / size), 0.85);
        }
      }
    }
  }

  // A drum lane: 'X' accent, 'x' normal, 'o' ghost, '.' nothing; cycles through the song.
  void drums(std::string_view lane, const std::function<void(size_t, double)>& hit) {
    for (int s = 0; s < steps(); ++s) {
      const char ch = lane[size_t(s) % lane.size()];
      const double vel = ch == 'X' ? 1.0 : ch == 'x' ? 0.75 : ch == 'o' ? 0.4 : 0.0;
      if (vel > 0) each([&](size_t offset) { hit(offset + at(s), vel); });
    }
  }

 private:
  void each(const std::function<void(size_t)>& schedule) {
    for (int r = 0; r < take_.repeats; ++r) schedule(size_t(r) * at(steps()));
  }

  static size_t stepFor(int bpm) {
    // A whole number of samples per step keeps every bar the same length.
    if ((kMusicRate * 15) % bpm != 0) throw std::runtime_error("tempo " + std::to_string(bpm) + " gives a fractional step");
    return size_t(kMusicRate * 15 / bpm);
  }

  int bars_;
  size_t step_;
  Take take_;
  Mix mix_;
  std::vector<Chord> chordAt_;
};

// ---------------------------------------------------------------------------
// The instruments of the band

Instrument lead(double duty, double cutoff, double gain) {
  Instrument i;
  i.wave = Wave::Square;
  i.duty = duty;
  i.env = {0.006, 0.18, 0.65, 0.09};
  i.gain = gain;
  i.cutoffHz = cutoff;
  i.vibratoHz = 5.5;
  i.vibratoSemis = 0.12;
  i.echoSend = 0.35;
  return i;
}

Instrument bassOf(Wave wave, double cutoff, double gain) {
  Instrument i;
  i.wave = wave;
  i.duty = 0.5;
  i.env = {0.004, 0.12, 0.75, 0.05};
  i.gain = gain;
  i.cutoffHz = cutoff;
  return i;
}

Instrument pluck(Wave wave, double gain, double decay, double send) {
  Instrument i;
  i.wave = wave;
  i.duty = 0.25;
  i.env = {0.003, decay, 0.0, 0.08};
  i.gain = gain;
  i.cutoffHz = 3200;
  i.echoSend = send;
  return i;
}

// ---------------------------------------------------------------------------
// Music

// Title screen: C major, bouncy and unhurried.
std::vector<float> menuTheme(Take take) {
  Song s(126, 16, take);
  s.chords("C:16 G:16 Am:16 F:16 C:16 G:16 F:8 G:8 C:16 "
           "F:16 G:16 Em:16 Am:16 F:16 G:16 Dm:8 G:8 C:16");
  Instrument melody = lead(0.25, 4200, 0.30);
  s.melody(melody,
           "E5:2 G5:2 C6:4 B5:2 G5:2 E5:4 | D5:2 G5:2 B5:4 A5:2 G5:2 D5:4 |"
           "C5:2 E5:2 A5:4 G5:2 E5:2 C5:4 | F5:4 A5:4 G5:4 F5:2 E5:2 |"
           "E5:2 G5:2 C6:4 D6:2 C6:2 G5:4 | B5:2 D6:2 G6:4 F6:2 D6:2 B5:4 |"
           "A5:4 C6:4 B5:4 D6:4 | C6:8 r:4 G5:2 A5:2 |"
           "A5:4 A5:2 G5:2 F5:4 C5:4 | D5:4 G5:2 A5:2 B5:8 |"
           "G5:4 G5:2 A5:2 B5:4 E5:4 | C6:4 B5:2 A5:2 A5:8 |"
           "C6:4 A5:2 C6:2 F6:4 E6:2 D6:2 | D6:4 B5:2 D6:2 G6:4 F6:2 D6:2 |"
           "F6:2 E6:2 D6:2 A5:2 B5:2 D6:2 G5:2 B5:2 | C6:4 G5:2 E5:2 C5:4 r:4",
           0.85, -12);
  // A glockenspiel doubling in the second half lifts it without getting busier.
  Instrument glock = pluck(Wave::Sine, 0.12, 0.25, 0.5);
  s.melody(glock,
           "r:128 A5:4 A5:2 G5:2 F5:4 C5:4 | D5:4 G5:2 A5:2 B5:8 |"
           "G5:4 G5:2 A5:2 B5:4 E5:4 | C6:4 B5:2 A5:2 A5:8 |"
           "C6:4 A5:2 C6:2 F6:4 E6:2 D6:2 | D6:4 B5:2 D6:2 G6:4 F6:2 D6:2 |"
           "F6:2 E6:2 D6:2 A5:2 B5:2 D6:2 G5:2 B5:2 | C6:4 G5:2 E5:2 C5:4 r:4",
           0.8);
  s.pattern(bassOf(Wave::Triangle, 1800, 0.42), "R-..F-..R-..F-R-", 2);
  s.pattern(pluck(Wave::Square, 0.10, 0.07, 0.2), "..C...C...C...C.", 4);
  Mix& m = s.mix();
  s.drums("x.......x.......", [&](size_t at, double v) { m.kick(at, v * 0.8); });
  s.drums("....x.......x.......x.......x.......x.......x.......x.......x.x.", [&](size_t at, double v) { m.snare(at, v * 0.7, 0.1); });
  s.drums("..x...x...x...x.", [&](size_t at, double v) { m.hat(at, v, 0.02, 0.001, 0.5); });
  return s.finish({s.seconds(3), 0.3, 0.35, 3000});
}

// The level songs run 64 bars in four sections, A B A' B': the verse, a second
// theme on new chords, the verse again with a glockenspiel doubling and busier
// drums, and the second theme with a counter line. A two-minute map hears each
// part about once.
constexpr int kSection = 16 * 16;  // steps in a 16-bar section

// Sunny meadow: G major, quick and bright.
std::vector<float> level0Theme(Take take) {
  Song s(147, 64, take);
  const std::string verseChords = "G:16 D:16 Em:16 C:16 G:16 D:16 C:8 D:8 G:16 "
                                  "C:16 D:16 Bm:16 Em:16 C:16 D:16 Am:8 D:8 G:16 ";
  const std::string themeChords = "Em:16 C:16 G:16 D:16 Em:16 C:16 Am:16 D:16 "
                                  "C:16 D:16 Bm:16 Em:16 Am:16 C:16 D:8 D7:8 G:16 ";
  s.chords(verseChords + themeChords + verseChords + themeChords);
  const std::string verse =
      "G5:2 B5:2 D6:2 B5:2 G5:2 B5:2 D6:4 | A5:2 D6:2 F#6:2 D6:2 A5:2 D6:2 F#6:4 |"
      "G6:3 F#6:1 E6:2 B5:2 G5:2 B5:2 E6:4 | E6:2 D6:2 C6:2 B5:2 C6:2 D6:2 E6:4 |"
      "D6:2 B5:2 G5:2 B5:2 D6:2 G6:2 D6:4 | F#6:2 E6:2 D6:2 A5:2 F#5:2 A5:2 D6:4 |"
      "E6:2 D6:2 C6:2 E6:2 F#6:2 E6:2 D6:2 F#6:2 | G6:6 D6:2 B5:4 r:4 |"
      "E6:3 E6:3 D6:2 C6:4 G5:4 | F#6:3 F#6:3 E6:2 D6:4 A5:4 |"
      "D6:3 D6:3 B5:2 F#5:4 B5:4 | E6:2 F#6:2 G6:4 F#6:2 E6:2 B5:4 |"
      "C6:2 E6:2 G6:4 E6:2 G6:2 A6:4 | F#6:2 A6:2 F#6:2 D6:2 A5:2 D6:2 F#6:4 |"
      "E6:2 C6:2 A5:2 C6:2 D6:2 F#6:2 A6:2 F#6:2 | G6:4 D6:2 B5:2 G5:4 r:2 D6:2 | ";
  const std::string theme =
      "E6:4 D6:2 B5:2 G5:4 B5:4 | C6:4 E6:4 G6:6 E6:2 | D6:4 B5:2 D6:2 G6:4 F#6:2 E6:2 | F#6:8 A5:4 D6:4 |"
      "G6:4 F#6:2 E6:2 B5:4 E6:4 | E6:2 D6:2 C6:2 G5:2 C6:4 E6:4 | A5:4 C6:2 E6:2 A6:4 G6:2 E6:2 | F#6:12 r:4 |"
      "G6:2 E6:2 C6:2 E6:2 G6:4 C6:4 | A6:2 F#6:2 D6:2 F#6:2 A6:4 D6:4 | B6:4 A6:2 F#6:2 D6:4 F#6:4 |"
      "G6:4 E6:2 B5:2 E6:8 | C6:2 E6:2 A6:4 G6:2 E6:2 C6:4 | E6:2 G6:2 C7:4 B6:2 G6:2 E6:4 |"
      "D6:4 F#6:4 A6:4 C7:4 | B6:6 A6:2 G6:4 r:4 | ";
  s.melody(lead(0.5, 3600, 0.26), verse + theme + verse + theme, 0.8, -12);
  // Second time round: a glockenspiel on the verse, a low counter line on the theme.
  s.melody(pluck(Wave::Sine, 0.10, 0.22, 0.45), "r:512 " + verse + "r:256", 0.8);
  s.melody(lead(0.25, 2400, 0.14),
           "r:768 G4:16 | G4:16 | B4:16 | A4:16 | G4:16 | G4:16 | E4:16 | F#4:16 |"
           "E4:16 | F#4:16 | F#4:16 | G4:16 | E4:16 | G4:16 | F#4:16 | G4:16",
           0.9);
  s.pattern(pluck(Wave::Triangle, 0.16, 0.12, 0.25),
            fill("1-3-2-3-1-3-2-4-", kSection) + fill("1-2-3-2-", kSection) + fill("1-3-2-3-1-3-2-4-", kSection) +
                fill("1-2-3-2-", kSection),
            4);
  s.pattern(bassOf(Wave::Square, 900, 0.30), "R-O-R-O-R-O-R-F-", 2);
  Mix& m = s.mix();
  s.drums(fill("X...x...X...x...", kSection) + fill("X.......x.x.....", kSection) +
              fill("X...x...X...x.x.", kSection) + fill("X.......x.x.....", kSection),
          [&](size_t at, double v) { m.kick(at, v); });
  const std::string backbeat = "....x.......x.......x.......x......."
                               "x.......x.......x.......x.......x.......x.......x.......x...x.xx"
                               "....x.......x.......x.......x.......x.......x.......x.......x...";
  s.drums(fill(backbeat, kSection) + fill("........x.......", kSection) + fill(backbeat, kSection) +
              fill("........x...............x.....x.", kSection),
          [&](size_t at, double v) { m.snare(at, v * 0.8, 0.12); });
  s.drums(fill("x.o.x.o.x.o.x.oo", kSection) + fill("x...x...x...x.x.", kSection) + fill("xoxoxoxoxoxoxoxo", kSection) +
              fill("x.o.x.o.x.o.x.oo", kSection),
          [&](size_t at, double v) { m.hat(at, v, 0.015, 0.0008, 0.6); });
  return s.finish({s.seconds(3), 0.25, 0.3, 3500});
}

// Deep forest: A minor, hushed flute over running plucks, long echoes.
std::vector<float> level1Theme(Take take) {
  Song s(140, 64, take);
  const std::string verseChords = "Am:16 Am:16 F:16 G:16 Am:16 Am:16 F:16 E:16 "
                                  "Dm:16 Am:16 F:16 G:16 Dm:16 Am:16 F:8 G:8 E:16 ";
  const std::string themeChords = "C:16 G:16 Am:16 Em:16 F:16 C:16 Dm:16 E:16 "
                                  "F:16 G:16 Em:16 Am:16 Dm:16 F:16 E:8 E7:8 Am:16 ";
  s.chords(verseChords + themeChords + verseChords + themeChords);
  Instrument flute;
  flute.wave = Wave::Triangle;
  flute.env = {0.03, 0.3, 0.8, 0.18};
  flute.gain = 0.42;
  flute.cutoffHz = 2600;
  flute.vibratoHz = 5.0;
  flute.vibratoSemis = 0.2;
  flute.layerSemis = 12;
  flute.layerGain = 0.25;
  flute.echoSend = 0.55;
  const std::string verse =
      "A5:4 C6:2 E6:6 D6:2 C6:2 | D6:2 C6:2 A5:4 E5:8 |"
      "F5:2 A5:2 C6:4 A5:2 C6:2 F6:4 | E6:4 D6:2 B5:2 G5:8 |"
      "A5:4 C6:2 E6:6 G6:2 E6:2 | A6:4 G6:2 E6:2 D6:2 C6:2 A5:4 |"
      "C6:4 A5:2 C6:2 F6:2 E6:2 C6:4 | B5:8 G#5:4 E5:4 |"
      "D6:2 F6:2 A6:4 F6:2 D6:2 A5:4 | C6:2 E6:2 A6:4 G6:2 E6:2 C6:4 |"
      "F6:4 E6:2 C6:2 A5:4 C6:4 | D6:4 B5:2 D6:2 G6:8 |"
      "A6:2 G6:2 F6:2 D6:2 F6:2 E6:2 D6:2 A5:2 | C6:2 B5:2 A5:2 E5:2 A5:4 C6:4 |"
      "A5:4 F5:4 B5:4 D6:4 | E6:6 D6:2 B5:4 G#5:4 | ";
  const std::string theme =
      "E6:4 G6:4 C6:8 | D6:4 B5:2 D6:2 G6:8 | C6:2 B5:2 A5:4 E6:4 A5:4 | B5:12 r:4 |"
      "A5:4 C6:4 F6:4 E6:2 D6:2 | E6:4 C6:4 G5:8 | F5:2 A5:2 D6:4 F6:4 E6:2 D6:2 | E6:8 G#5:4 B5:4 |"
      "C6:4 A5:2 C6:2 F6:8 | D6:4 B5:2 D6:2 G6:4 F6:2 D6:2 | E6:4 G6:4 B6:4 G6:4 | A6:8 E6:4 C6:4 |"
      "D6:4 F6:2 A6:2 F6:4 D6:4 | C6:4 A5:2 F5:2 A5:4 C6:4 | B5:4 G#5:4 D6:4 B5:4 | A5:12 r:4 | ";
  s.melody(flute, verse + theme + verse + theme, 0.9, -12);
  s.melody(pluck(Wave::Sine, 0.08, 0.3, 0.7), "r:512 " + verse + "r:256", 0.8);
  s.melody(bassOf(Wave::Triangle, 1400, 0.16),
           "r:768 E4:16 | D4:16 | C4:16 | B3:16 | C4:16 | E4:16 | F4:16 | E4:16 |"
           "A3:16 | B3:16 | B3:16 | C4:16 | A3:16 | A3:16 | G#3:16 | A3:16",
           0.9);
  s.pattern(pluck(Wave::Sine, 0.22, 0.16, 0.6),
            fill("1.3.2.4.1.3.2.5.", kSection) + fill("1...3...2...4...", kSection) +
                fill("1.3.2.4.1.3.2.5.", kSection) + fill("1.2.3.4.5.4.3.2.", kSection),
            4);
  s.pattern(bassOf(Wave::Square, 520, 0.40), "R-.R..R.R-.R..F.", 1);
  Mix& m = s.mix();
  s.drums(fill("x.....x...x.....", kSection) + fill("x.........x.....", kSection) +
              fill("x.....x...x.....", kSection) + fill("x.....x...x...x.", kSection),
          [&](size_t at, double v) { m.kick(at, v * 0.9); });
  s.drums(fill("....x.......x.......x.......x..o", kSection) + fill("........x.......", kSection) +
              fill("....x.......x.......x.......x..o", kSection) + fill("....x.......x...", kSection),
          [&](size_t at, double v) { m.rim(at, v, 0.4); });
  s.drums(fill("xoxoxoxoxoxoxoxo", kSection) + fill("x...x...x...x...", kSection) + fill("xoxoxoxoxoxoxoxo", kSection) +
              fill("xoxoxoxoxoxoxoxo", kSection),
          [&](size_t at, double v) { m.hat(at, v, 0.03, 0.006, 0.45); });
  return s.finish({s.seconds(3), 0.45, 0.45, 2400});
}

// Sunset hills: F major, warm saw lead and held chords.
std::vector<float> level2Theme(Take take) {
  Song s(135, 64, take);
  const std::string verseChords = "F:16 Am:16 Bb:16 C:16 F:16 Am:16 Bb:8 C:8 F:16 "
                                  "Dm:16 Bb:16 F:16 C:16 Dm:16 Bb:16 Gm:8 C:8 F:16 ";
  const std::string themeChords = "Bb:16 C:16 Am:16 Dm:16 Gm:16 C:16 F:16 F7:16 "
                                  "Bb:16 C:16 Am:16 Dm:16 Gm:16 Bb:16 C:8 C7:8 F:16 ";
  s.chords(verseChords + themeChords + verseChords + themeChords);
  Instrument warm;
  warm.wave = Wave::Saw;
  warm.env = {0.012, 0.25, 0.7, 0.15};
  warm.gain = 0.24;
  warm.cutoffHz = 2200;
  warm.vibratoHz = 4.8;
  warm.vibratoSemis = 0.15;
  warm.echoSend = 0.4;
  const std::string verse =
      "C6:4 A5:4 F5:2 G5:2 A5:4 | E6:4 C6:4 A5:2 C6:2 E6:4 |"
      "D6:4 F6:4 D6:2 C6:2 Bb5:4 | C6:8 G5:4 E5:4 |"
      "F5:2 A5:2 C6:4 F6:4 E6:2 F6:2 | G6:4 E6:4 C6:2 E6:2 A6:4 |"
      "F6:4 D6:4 E6:4 G6:4 | F6:8 C6:4 A5:4 |"
      "A5:4 D6:2 F6:2 A6:4 F6:4 | G6:4 F6:2 D6:2 Bb5:8 |"
      "A5:4 C6:2 F6:2 A6:4 G6:2 F6:2 | E6:8 C6:4 G5:4 |"
      "F6:2 E6:2 D6:2 A5:2 D6:4 F6:4 | F6:2 D6:2 Bb5:2 F5:2 Bb5:4 D6:4 |"
      "D6:4 Bb5:4 C6:2 E6:2 G6:4 | F6:6 E6:2 C6:4 A5:4 | ";
  const std::string theme =
      "D6:4 F6:4 Bb5:8 | C6:4 E6:4 G6:8 | A5:2 C6:2 E6:4 A6:4 G6:2 E6:2 | F6:8 D6:4 A5:4 |"
      "Bb5:4 D6:2 G6:2 Bb6:4 A6:2 G6:2 | G6:4 E6:4 C6:8 | A5:2 C6:2 F6:4 A6:4 F6:4 | Eb6:8 C6:4 A5:4 |"
      "F6:4 D6:2 F6:2 Bb6:8 | G6:4 E6:2 G6:2 C7:8 | A6:4 G6:2 E6:2 C6:4 E6:4 | F6:4 A6:4 D6:8 |"
      "D6:4 Bb5:2 D6:2 G6:4 Bb6:4 | A6:2 G6:2 F6:2 D6:2 F6:4 Bb5:4 | C6:4 E6:4 G6:4 Bb6:4 | A6:6 G6:2 F6:4 r:4 | ";
  s.melody(warm, verse + theme + verse + theme, 0.85, -12);
  s.melody(pluck(Wave::Sine, 0.10, 0.25, 0.5), "r:512 " + verse + "r:256", 0.8);
  s.melody(lead(0.25, 2000, 0.13),
           "r:768 F4:16 | G4:16 | E4:16 | F4:16 | D4:16 | E4:16 | F4:16 | Eb4:16 |"
           "D4:16 | E4:16 | E4:16 | F4:16 | D4:16 | D4:16 | E4:16 | F4:16",
           0.9);
  Instrument pad;
  pad.wave = Wave::Triangle;
  pad.env = {0.08, 0.6, 0.6, 0.3};
  pad.gain = 0.10;
  pad.cutoffHz = 1800;
  pad.echoSend = 0.2;
  s.pattern(pad, "C-------C-------", 3);
  s.pattern(pluck(Wave::Square, 0.09, 0.09, 0.3),
            fill("..T...F...T..F.O", kSection) + fill("....T.......F...", kSection) +
                fill("..T...F...T..F.O", kSection) + fill("..T.F.O.T.F.O.T.", kSection),
            4);
  s.pattern(bassOf(Wave::Sine, 0, 0.55), "R-.R-.R-R-.R-.F-", 2);
  Mix& m = s.mix();
  s.drums(fill("x.....x.x.......", kSection) + fill("x.......x.......", kSection) +
              fill("x.....x.x.....x.", kSection) + fill("x.....x.x.......", kSection),
          [&](size_t at, double v) { m.kick(at, v); });
  const std::string backbeat = "....x.......x.......x.......x.......x.......x.......x.......x.oo";
  s.drums(fill(backbeat, kSection) + fill("........x.......", kSection) + fill(backbeat, kSection) +
              fill(backbeat, kSection),
          [&](size_t at, double v) { m.snare(at, v * 0.75, 0.15); });
  s.drums(fill("x.x.x.x.x.x.x.X.", kSection) + fill("x...x...x...x...", kSection) + fill("x.x.x.x.x.x.x.X.", kSection) +
              fill("xxx.xxx.xxx.x.X.", kSection),
          [&](size_t at, double v) { m.hat(at, v, v > 0.9 ? 0.09 : 0.018, 0.001, 0.5); });
  return s.finish({s.seconds(3), 0.3, 0.35, 3000});
}

// ---------------------------------------------------------------------------
// Effects (one-shot, so no wrap-around)

size_t sec(double s) { return size_t(s * kSfxRate); }

std::vector<float> carrotSfx() {
  Mix m(kSfxRate, sec(0.5), false);
  Instrument ping = pluck(Wave::Square, 0.35, 0.09, 0.3);
  ping.duty = 0.5;
  ping.cutoffHz = 6000;
  ping.layerSemis = 12;
  ping.layerGain = 0.6;
  m.tone(ping, 0, 0.05, midiToHz(parsePitch("E6")));
  m.tone(ping, sec(0.055), 0.16, midiToHz(parsePitch("B6")));
  return m.finish({0.07, 0.3, 0.35, 5000}, 0.89);
}

std::vector<float> cupSfx() {
  Mix m(kSfxRate, sec(1.2), false);
  Instrument brass = lead(0.5, 5000, 0.3);
  brass.env = {0.008, 0.2, 0.7, 0.2};
  brass.vibratoSemis = 0.25;
  brass.vibratoDelay = 0.08;
  double t = 0;
  for (const char* n : {"G5", "C6", "E6"}) {
    m.tone(brass, sec(t), 0.06, midiToHz(parsePitch(n)), 0.8);
    t += 0.075;
  }
  m.tone(brass, sec(t), 0.5, midiToHz(parsePitch("G6")));
  Instrument pad = brass;
  pad.wave = Wave::Triangle;
  pad.vibratoSemis = 0;
  for (const char* n : {"C5", "E5", "G5"}) m.tone(pad, sec(t), 0.5, midiToHz(parsePitch(n)), 0.6);
  // Sparkles falling off above the held note.
  double at = t + 0.06;
  double g = 0.22;
  for (const char* n : {"C8", "G7", "E7", "C8", "G7", "E7", "C7"}) {
    m.bell(sec(at), midiToHz(parsePitch(n)), 0.25, g, 0.4);
    at += 0.07;
    g *= 0.85;
  }
  return m.finish({0.09, 0.3, 0.3, 6000}, 0.89);
}

std::vector<float> checkpointSfx() {
  Mix m(kSfxRate, sec(1.3), false);
  m.bell(0, midiToHz(parsePitch("E6")), 1.0, 0.5, 0.3);
  m.bell(sec(0.13), midiToHz(parsePitch("B6")), 1.1, 0.45, 0.3);
  return m.finish({0.11, 0.25, 0.25, 5000}, 0.89);
}

std::vector<float> deathSfx() {
  Mix m(kSfxRate, sec(0.95), false);
  // Boing: a wobbling tone sliding down two octaves.
  Instrument boing;
  boing.wave = Wave::Triangle;
  boing.env = {0.004, 0.4, 0.8, 0.12};
  boing.gain = 0.6;
  boing.glideSemis = -26;
  boing.vibratoHz = 13;
  boing.vibratoSemis = 1.3;
  boing.vibratoDelay = 0.0;
  boing.layerSemis = 12;
  boing.layerGain = 0.25;
  m.tone(boing, 0, 0.58, midiToHz(parsePitch("A5")));
  m.kick(sec(0.62), 0.9);
  return m.finish({0, 0, 0, 0}, 0.89);
}

std::vector<float> smashSfx() {
  Mix m(kSfxRate, sec(0.5), false);
  // A crunch: a thump, two cracks and a bright splinter falling away.
  m.kick(0, 1.0);
  m.snare(0, 1.0, 0);
  m.snare(sec(0.05), 0.6, 0);
  m.hat(sec(0.02), 0.9, 0.18, 0.001, 0.5);
  Instrument shard;
  shard.wave = Wave::Triangle;
  shard.env = {0.002, 0.12, 0.3, 0.08};
  shard.gain = 0.35;
  shard.glideSemis = -14;
  m.tone(shard, sec(0.03), 0.16, midiToHz(parsePitch("E6")));
  return m.finish({0, 0, 0, 0}, 0.89);
}

std::vector<float> finishJingle() {
  Mix m(kSfxRate, sec(1.5), false);
  Instrument tune = lead(0.25, 5000, 0.3);
  tune.env = {0.005, 0.15, 0.7, 0.12};
  tune.vibratoSemis = 0.18;
  tune.vibratoDelay = 0.1;
  double t = 0;
  for (const char* n : {"G4", "C5", "E5", "G5"}) {
    m.tone(tune, sec(t), 0.1, midiToHz(parsePitch(n)), 0.85);
    t += 0.12;
  }
  m.tone(tune, sec(t), 0.08, midiToHz(parsePitch("E5")), 0.7);
  t += 0.12;
  const double hold = 0.62;
  m.tone(tune, sec(t), hold, midiToHz(parsePitch("C6")));
  Instrument chord = pluck(Wave::Triangle, 0.28, 0.4, 0.2);
  chord.env.sustain = 0.5;
  chord.env.release = 0.25;
  for (const char* n : {"C5", "E5", "G5"}) m.tone(chord, sec(t), hold, midiToHz(parsePitch(n)), 0.8);
  Instrument bass = bassOf(Wave::Triangle, 1200, 0.5);
  bass.env.release = 0.25;
  m.tone(bass, sec(t), hold, midiToHz(parsePitch("C3")));
  m.kick(sec(t), 0.8);
  m.snare(sec(t), 0.6, 0.2);
  for (int i = 0; i < 4; ++i) m.hat(sec(i * 0.12), 0.7, 0.015, 0.001, 0.6);
  return m.finish({0.12, 0.25, 0.3, 4000}, 0.89);
}

std::vector<float> clickSfx() {
  Mix m(kSfxRate, sec(0.06), false);
  Instrument tick;
  tick.wave = Wave::Sine;
  tick.env = {0.0015, 0.01, 0.0, 0.02};
  tick.gain = 0.8;
  tick.glideSemis = -5;
  m.tone(tick, 0, 0.02, 1400);
  Instrument air = tick;
  air.wave = Wave::Noise;
  air.cutoffHz = 3000;
  air.gain = 0.15;
  m.tone(air, 0, 0.006, 1);
  // Kept well below full scale: it plays on every tap.
  return m.finish({0, 0, 0, 0}, 0.5);
}

// ---------------------------------------------------------------------------

struct Clip {
  const char* folder;
  const char* name;
  int rate;
  bool loop;
  double minSec;
  double maxSec;
  std::function<std::vector<float>(Take)> render;
};

template <std::vector<float> (*Effect)()>
std::vector<float> oneShot(Take) {
  return Effect();
}

const std::vector<Clip>& clips() {
  static const std::vector<Clip> all = {
      {"music", "menu", kMusicRate, true, 20, 32, menuTheme},
      {"music", "level0", kMusicRate, true, 90, 125, level0Theme},
      {"music", "level1", kMusicRate, true, 90, 125, level1Theme},
      {"music", "level2", kMusicRate, true, 90, 125, level2Theme},
      {"sfx", "carrot", kSfxRate, false, 0.2, 0.6, oneShot<carrotSfx>},
      {"sfx", "cup", kSfxRate, false, 0.6, 1.5, oneShot<cupSfx>},
      {"sfx", "checkpoint", kSfxRate, false, 0.5, 1.5, oneShot<checkpointSfx>},
      {"sfx", "death", kSfxRate, false, 0.5, 1.2, oneShot<deathSfx>},
      {"sfx", "gameover_finish", kSfxRate, false, 1.2, 1.8, oneShot<finishJingle>},
      {"sfx", "click", kSfxRate, false, 0.02, 0.15, oneShot<clickSfx>},
      {"sfx", "smash", kSfxRate, false, 0.2, 0.6, oneShot<smashSfx>},
  };
  return all;
}

// Reads a rendered clip back and checks what the game and a listener rely on.
std::vector<std::string> verify(const Clip& c, const fs::path& file, size_t expectedSamples) {
  std::vector<std::string> faults;
  std::string error;
  const auto wav = readWav(file, error);
  if (!wav) return {error};
  if (wav->channels != 1) faults.push_back("not mono");
  if (wav->rate != c.rate) faults.push_back("rate " + std::to_string(wav->rate));
  if (wav->samples.size() != expectedSamples) faults.push_back("length differs from the render");
  const auto& s = wav->samples;
  if (s.size() < 2) return faults.empty() ? std::vector<std::string>{"empty"} : faults;
  const double secs = double(s.size()) / wav->rate;
  if (secs < c.minSec || secs > c.maxSec) faults.push_back("duration " + std::to_string(secs) + " s");
  int peak = 0;
  size_t railed = 0;
  double energy = 0;
  std::vector<int> steps;
  steps.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    peak = std::max(peak, std::abs(int(s[i])));
    railed += std::abs(int(s[i])) >= 32767;
    energy += double(s[i]) * s[i];
    if (i > 0) steps.push_back(std::abs(int(s[i]) - int(s[i - 1])));
  }
  const double rms = std::sqrt(energy / double(s.size())) / 32768.0;
  if (railed > 0) faults.push_back(std::to_string(railed) + " clipped samples");
  if (peak < 32768 * 0.3) faults.push_back("too quiet (peak " + std::to_string(peak) + ")");
  if (rms < 0.01) faults.push_back("nearly silent (rms " + std::to_string(rms) + ")");
  if (c.loop) {
    // Played twice end to end, the second pass must equal the wrapped loop: otherwise
    // tails are cut or doubled where the game jumps back to the start.
    const auto wrapped = c.render({1, true});
    const auto twice = c.render({2, true});
    double level = 0, worst = 0;
    if (twice.size() != 2 * wrapped.size()) {
      faults.push_back("two passes are not twice the loop length");
    } else {
      for (size_t i = 0; i < wrapped.size(); ++i) {
        level = std::max(level, double(std::abs(wrapped[i])));
        worst = std::max(worst, double(std::abs(wrapped[i] - twice[wrapped.size() + i])));
      }
    }
    if (worst > 1e-4 * level)
      faults.push_back("loop differs from continuous playback by " + std::to_string(100 * worst / level) + " %");
    // The jump from the last sample to the first must look like any other step of the
    // waveform, or the loop clicks.
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
    const int typical = steps[steps.size() * 99 / 100];
    const int seam = std::abs(int(s.front()) - int(s.back()));
    if (seam > typical) faults.push_back("loop seam jumps " + std::to_string(seam) + " (typical " + std::to_string(typical) + ")");
    // Every music loop plays at one loudness, so switching tracks never jumps.
    std::vector<float> read(s.size());
    for (size_t i = 0; i < s.size(); ++i) read[i] = float(s[i]) / 32768.0f;
    const double lufs = integratedLoudness(read, wav->rate, true);
    if (std::abs(lufs - kMusicLoudness) > 1.0)
      faults.push_back("loudness " + std::to_string(lufs) + " LUFS, not " + std::to_string(kMusicLoudness));
    // A loop made longer by playing its first half twice would repeat within itself.
    const size_t half = s.size() / 2;
    double diff = 0, ref = 0;
    for (size_t i = 0; i < half; ++i) {
      const double d = double(s[i]) - s[i + half];
      diff += d * d;
      ref += double(s[i]) * s[i];
    }
    if (diff < 0.05 * ref) faults.push_back("its second half repeats the first");
  } else {
    if (std::abs(int(s.back())) > 64) faults.push_back("does not end on silence");
    if (std::abs(int(s.front())) > 2000) faults.push_back("starts with a click");
  }
  return faults;
}

int run(const fs::path& outDir, bool check) {
  int failed = 0, passed = 0;
  for (const Clip& c : clips()) {
    const fs::path dir = outDir / c.folder;
    fs::create_directories(dir);
    const fs::path file = dir / (std::string(c.name) + ".wav");
    std::vector<float> samples;
    try {
      samples = c.render({});
      writeWav(file, samples, c.rate);
    } catch (const std::exception& e) {
      std::cerr << c.name << ": " << e.what() << "\n";
      ++failed;
      continue;
    }
    double peak = 0, energy = 0;
    for (float v : samples) peak = std::max(peak, double(std::abs(v))), energy += double(v) * v;
    std::printf("%-16s %6.2f s  %5d Hz  peak %5.1f dBFS  rms %5.1f dBFS  %5.1f LUFS%s\n", c.name,
                double(samples.size()) / c.rate, c.rate, 20 * std::log10(std::max(peak, 1e-9)),
                10 * std::log10(std::max(energy / double(samples.size()), 1e-18)),
                integratedLoudness(samples, c.rate, c.loop), c.loop ? "  loop" : "");
    if (!check) continue;
    const auto faults = verify(c, file, samples.size());
    for (const auto& f : faults) std::cerr << "FAIL " << c.folder << "/" << c.name << ".wav: " << f << "\n";
    faults.empty() ? ++passed : ++failed;
  }
  if (check) std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (!(argc == 2 && argv[1][0] != '-') && !check) {
    std::cerr << "usage: md_synth OUT_DIR | md_synth --check OUT_DIR\n";
    return 2;
  }
  try {
    return run(argv[argc - 1], check);
  } catch (const std::exception& e) {
    std::cerr << "md_synth: " << e.what() << "\n";
    return 1;
  }
}
