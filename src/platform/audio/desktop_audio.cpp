#include "platform/audio/desktop_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRest = Synth::kRest;
// Frames per callback: short enough for a prompt hit sound on a real device. The
// silent driver plays to nobody, so its period only sets how long closing it
// waits for its thread (about two periods): there it is short.
constexpr int kPeriod = 1024;
constexpr int kSilentPeriod = 128;

// A tune: tempo, a melody and a bass line in eighth notes (semitones from the root).
struct Tune {
  double bpm;
  double root_hz;
  std::vector<int> melody;
  std::vector<int> bass;
  float brightness;        // 0 soft triangle … 1 reedy
  std::vector<int> scale;  // the notes a varied melody may move to
};

const std::vector<Tune>& tunes() {
  static const std::vector<Tune> t = {
      // Bright major hook.
      {124,
       261.63,
       {0, 4, 7, 12, 7,  4,  9, 7, 5, 9, 12, 9, 7, kRest, 4, 2,
        0, 4, 7, 12, 14, 12, 9, 7, 5, 4, 2,  4, 0, kRest, 0, kRest},
       {-24, kRest, -17, kRest, -19, kRest, -15, kRest, -22, kRest, -17, kRest, -20, kRest, -17,
        kRest},
       0.3f,
       {0, 2, 4, 5, 7, 9, 11}},
      // Minor groove.
      {104,
       220.0,
       {0, kRest, 3, 5, 7, kRest, 5, 3, 10, kRest, 7, 5, 3, kRest, 0,     kRest,
        0, 3,     5, 7, 8, 7,     5, 3, 2,  kRest, 3, 2, 0, kRest, kRest, kRest},
       {-24, -24, kRest, -24, -21, kRest, -19, kRest, -16, -16, kRest, -16, -19, kRest, -17, kRest},
       0.6f,
       {0, 2, 3, 5, 7, 8, 10}},
      // Slow pentatonic, for a calm scene.
      {84,
       293.66,
       {0, kRest, 2, kRest, 4, 7, kRest, 9, 7, kRest, 4,     kRest, 2,     kRest, 0,     kRest,
        9, kRest, 7, kRest, 4, 2, kRest, 4, 0, kRest, kRest, kRest, kRest, kRest, kRest, kRest},
       {-24, kRest, kRest, kRest, -17, kRest, kRest, kRest, -15, kRest, kRest, kRest, -20, kRest,
        kRest, kRest},
       0.1f,
       {0, 2, 4, 7, 9}},
      // Driving, on the off-beats.
      {140,
       196.0,
       {kRest, 7, kRest, 7, 10, 7,  5,  7,  kRest, 12, kRest, 10, 7, 5,     3, 5,
        kRest, 7, kRest, 7, 10, 12, 14, 12, 10,    7,  5,     3,  5, kRest, 7, kRest},
       {-12, -12, -12, -12, -14, -14, -14, -14, -16, -16, -16, -16, -14, -14, -12, -12},
       0.8f,
       {0, 3, 5, 7, 10}},
  };
  return t;
}

double note_hz(double root, int semis) {
  // Twelve semitones double the frequency: a root of 220 Hz with -24 gives 55 Hz.
  return root * std::pow(2.0, semis / 12.0);
}

// Band-limited enough for these low notes: a triangle blended with a soft square.
float osc(double phase, float brightness) {
  const double p = phase - std::floor(phase);
  const float tri = static_cast<float>(4.0 * std::abs(p - 0.5) - 1.0);
  const float sq = static_cast<float>(std::tanh(std::sin(2.0 * kPi * p) * 3.0));
  return tri * (1.0f - brightness) + sq * brightness * 0.6f;
}

}  // namespace

std::uint32_t Synth::hash_clip(const std::string& clip) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : clip) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// The plan depends on the hash alone, so a clip name sounds the same on each run. With four tunes,
// hash 30 gives style 30 % 4 = 2 and transposition (30 / 4) % 7 - 3 = -3; the transposition stays
// within -3 to 3 semitones.
Synth::TunePlan Synth::plan_for(std::uint32_t clip_hash) {
  TunePlan plan;
  const auto n = static_cast<std::uint32_t>(tunes().size());
  plan.style = static_cast<int>(clip_hash % n);
  plan.transpose = static_cast<int>((clip_hash / n) % 7u) - 3;
  const Tune& tune = tunes()[static_cast<std::size_t>(plan.style)];
  plan.melody = tune.melody;
  // About a third of the notes step to a neighbouring note of the scale.
  std::uint32_t r = clip_hash ^ 0x9e3779b9u;
  const int degrees = static_cast<int>(tune.scale.size());
  for (int& note : plan.melody) {
    // Drawn for rests as well, so a note's variation depends on its place in the melody. The tests
    // below use high bits because the low bits of such a generator repeat quickly.
    r = r * 1664525u + 1013904223u;
    if (note == kRest || (r >> 24) % 100 >= 34) continue;
    const int octave = static_cast<int>(std::floor(note / 12.0));
    const int within = note - octave * 12;
    int degree = 0;
    for (int d = 0; d < degrees; ++d)
      if (std::abs(tune.scale[static_cast<std::size_t>(d)] - within) <
          std::abs(tune.scale[static_cast<std::size_t>(degree)] - within))
        degree = d;
    degree += ((r >> 16) & 1) ? 1 : -1;
    // A step past either end of the scale moves to the next octave. In the major scale note 12 is
    // octave 1, degree 0; one step down gives degree -1, which becomes octave 0, degree 6, so note
    // 11.
    const int oct = octave + (degree < 0 ? -1 : degree >= degrees ? 1 : 0);
    degree = (degree + degrees) % degrees;
    note = oct * 12 + tune.scale[static_cast<std::size_t>(degree)];
  }
  return plan;
}

float Synth::music_sample(const TunePlan& plan, double t, bool loop) {
  const Tune& tune = tunes()[static_cast<std::size_t>(plan.style)];
  // At 124 bpm a step lasts about 0.242 s, so 32 steps take about 7.74 s and a one-shot track ends
  // after about 31 s.
  const double step_len = 60.0 / tune.bpm / 2.0;  // an eighth note
  const double length = step_len * static_cast<double>(plan.melody.size());
  if (t < 0.0) return 0.0f;
  if (!loop && t >= length * 4.0) return 0.0f;  // a one-shot track plays four times through
  t = std::fmod(t, length);
  const auto step = static_cast<std::size_t>(t / step_len);
  const double in_step = t - static_cast<double>(step) * step_len;
  const double root = note_hz(tune.root_hz, plan.transpose);
  float out = 0.0f;
  // The modulo also covers rounding: a time just short of the full length can divide to exactly
  // 32, which wraps to step 0.
  const int m = plan.melody[step % plan.melody.size()];
  if (m != kRest) {
    // Each note restarts its phase at 0, where the triangle is at its peak, so the 6 ms ramp is
    // what keeps the note from starting with a click. The exponential then lets it fade.
    const double env = std::min(1.0, in_step / 0.006) * std::exp(-in_step * 5.0);
    out += 0.22f * static_cast<float>(env) * osc(note_hz(root, m) * in_step, tune.brightness);
  }
  const int b = tune.bass[step % tune.bass.size()];
  if (b != kRest) {
    const double env = std::min(1.0, in_step / 0.008) * std::exp(-in_step * 3.0);
    out += 0.26f * static_cast<float>(env) * osc(note_hz(root, b) * in_step, 0.2f);
  }
  return out;
}

void Synth::set(const AudioSnapshot& snapshot) {
  snapshot_ = snapshot;
  // Cues are added to those still sounding and then removed from the stored snapshot. Mixing
  // several buffers from one snapshot therefore plays a cue once, and a second snapshot before the
  // next buffer loses none.
  for (CueSound c : snapshot.cues) cues_.push_back({c, 0.0});
  snapshot_.cues.clear();
}

namespace {

// A voice's volume eases to its target over about 10 ms, so starts and stops do
// not click.
constexpr double kVoiceEaseSeconds = 1.0 / 96.0;
// The engine's revs follow the pedal and the speed over about 0.1 s…
constexpr double kRevsEaseSeconds = 1.0 / 9.6;
// …and the tyres' squeal swells and fades over about 20 ms.
constexpr double kSquealEaseSeconds = 1.0 / 48.0;
// The music steps back under a running engine over about 0.3 s.
constexpr float kDuckEaseSeconds = 0.3f;
// The engine hum: a low note that climbs with the revs, an overtone a shade over
// the octave, and a slow wobble of its loudness.
constexpr double kHumIdleHz = 48.0;
constexpr double kHumRevsHz = 46.0;  // added at full revs
constexpr double kHumOvertone = 2.01;
constexpr double kHumWobbleHz = 7.0;
// The squeal: a whistle near 1 kHz that warbles.
constexpr double kSquealHz = 1050.0;
constexpr double kSquealWarbleDepthHz = 90.0;
constexpr double kSquealWarbleHz = 6.0;
// A cue is over (and dropped) this long after it started.
constexpr double kCueSeconds = 1.5;

// The step a one-pole ease takes each sample to settle over `seconds`.
float ease_step(double seconds, int rate) {
  return static_cast<float>(1.0 / (seconds * rate));
}

// A struck note for the stings: `u` seconds after it starts, dying away at `decay`.
double sting_note(double hz, double u, double decay, float brightness) {
  if (u < 0.0) return 0.0;
  return static_cast<double>(osc(hz * u, brightness)) * std::exp(-u * decay) *
         std::min(1.0, u / 0.005);
}

}  // namespace

Synth::Synth(int rate)
    : rate_(rate),
      dt_(1.0 / rate),
      voice_ease_(ease_step(kVoiceEaseSeconds, rate)),
      revs_ease_(ease_step(kRevsEaseSeconds, rate)),
      squeal_ease_(ease_step(kSquealEaseSeconds, rate)),
      duck_ease_(1.0f - std::exp(-1.0f / (kDuckEaseSeconds * static_cast<float>(rate)))) {}

double Synth::noise() {
  noise_ = noise_ * 1664525u + 1013904223u;
  return static_cast<double>(noise_ >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
}

// An impact: a short burst of noise over a low thump.
float Synth::impact_sample(double t) {
  const double n = noise();
  const double thump = std::sin(2.0 * kPi * (70.0 - 30.0 * t) * t) * std::exp(-t * 14.0);
  return static_cast<float>(0.35 * thump + 0.22 * n * std::exp(-t * 30.0));
}

// A bay reached: two bell notes.
float Synth::chime_sample(double t) {
  auto bell = [](double hz, double u) {
    if (u < 0.0) return 0.0;
    return (std::sin(2.0 * kPi * hz * u) + 0.3 * std::sin(2.0 * kPi * hz * 2.76 * u)) *
           std::exp(-u * 4.0) * std::min(1.0, u / 0.004);
  };
  return static_cast<float>(0.12 * (bell(1318.5, t) + bell(1975.5, t - 0.12)));
}

// The load falling: a heavy thud and the clatter after it.
float Synth::load_lost_sample(double t) {
  const double thud = std::sin(2.0 * kPi * (55.0 - 20.0 * t) * t) * std::exp(-t * 9.0);
  double clatter = 0.0;
  for (double at : {0.0, 0.13, 0.29, 0.41})
    if (t >= at) clatter += std::exp(-(t - at) * 45.0);
  return static_cast<float>(0.5 * thud + 0.2 * noise() * clatter);
}

// The win: a rising major arpeggio.
float Synth::win_sample(double t) {
  double v = 0.0;
  const double hz[] = {523.25, 659.25, 783.99, 1046.5};
  for (int i = 0; i < 4; ++i) v += sting_note(hz[i], t - 0.11 * i, i == 3 ? 4.0 : 6.0, 0.25f);
  return static_cast<float>(0.16 * v);
}

// The fail: three falling notes.
float Synth::fail_sample(double t) {
  double v = 0.0;
  const double hz[] = {392.0, 311.13, 261.63};
  for (int i = 0; i < 3; ++i) v += sting_note(hz[i], t - 0.2 * i, i == 2 ? 4.0 : 6.0, 0.55f);
  return static_cast<float>(0.16 * v);
}

float Synth::cue_sample(CueSound kind, double t) {
  switch (kind) {
    case CueSound::impact:
      return impact_sample(t);
    case CueSound::chime:
      return chime_sample(t);
    case CueSound::load_lost:
      return load_lost_sample(t);
    case CueSound::win:
      return win_sample(t);
    case CueSound::fail:
      return fail_sample(t);
  }
  return 0.0f;
}

float Synth::hum_sample(Voice& v, float revs) const {
  const double hz = kHumIdleHz + kHumRevsHz * revs;
  v.hum_phase += hz * dt_;
  v.hum_phase2 += hz * kHumOvertone * dt_;
  v.hum_phase -= std::floor(v.hum_phase);
  v.hum_phase2 -= std::floor(v.hum_phase2);
  const double wobble = 0.85 + 0.15 * std::sin(2.0 * kPi * v.time * kHumWobbleHz);
  return static_cast<float>(
      (0.10 * std::sin(2.0 * kPi * v.hum_phase) + 0.05 * std::sin(2.0 * kPi * v.hum_phase2)) *
      wobble * (0.6 + 0.4 * revs));
}

// The music steps back under a running engine and comes back when it stops.
void Synth::ease_music_duck(int frames, bool engine_running) {
  const float duck_target = engine_running ? kMusicUnderEngine : 1.0f;
  if (duck_gain_.size() < static_cast<std::size_t>(frames))
    duck_gain_.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    duck_ += (duck_target - duck_) * duck_ease_;
    duck_gain_[static_cast<std::size_t>(i)] = duck_;
  }
}

// One source: a music source plays its tune under the duck, an effect source hums.
void Synth::mix_voice(const VoiceSnapshot& s, float revs_target, float* out, int frames,
                      int channels) {
  auto [it, fresh] = voices_.try_emplace(s.id);
  Voice& v = it->second;
  v.seen = true;
  // A new source, or one started over (stop and play), takes the game's position.
  if (fresh || s.position + 0.25 < v.last_snapshot) v.time = s.position;
  if (s.music && (v.plan.melody.empty() || v.clip_hash != s.clip_hash)) {
    v.clip_hash = s.clip_hash;
    v.plan = plan_for(s.clip_hash);
  }
  v.last_snapshot = s.position;
  const float target = std::clamp(s.volume, 0.0f, 1.0f) * snapshot_.master *
                       (s.music ? snapshot_.music_volume : snapshot_.effects_volume);
  float revs = smooth_throttle_;
  for (int i = 0; i < frames; ++i) {
    v.gain += (target - v.gain) * voice_ease_;
    float sample;
    if (s.music) {
      sample = music_sample(v.plan, v.time, s.loop) * duck_gain_[static_cast<std::size_t>(i)];
    } else {
      revs += (revs_target - revs) * revs_ease_;
      sample = hum_sample(v, revs);
    }
    v.time += dt_;
    for (int c = 0; c < channels; ++c) out[i * channels + c] += sample * v.gain;
  }
}

// Tyres squeal on a hard turn at speed, while an engine runs.
void Synth::mix_squeal(bool engine_running, float* out, int frames, int channels) {
  const float turn = std::clamp((std::abs(snapshot_.steer) - 0.4f) / 0.4f, 0.0f, 1.0f);
  const float fast = std::clamp((std::abs(snapshot_.speed) - 5.0f) / 5.0f, 0.0f, 1.0f);
  const float squeal_target = engine_running ? turn * fast : 0.0f;
  for (int i = 0; i < frames; ++i) {
    smooth_squeal_ += (squeal_target - smooth_squeal_) * squeal_ease_;
    if (smooth_squeal_ < 1e-4f) continue;
    squeal_time_ += dt_;
    squeal_phase_ +=
        (kSquealHz + kSquealWarbleDepthHz * std::sin(2.0 * kPi * kSquealWarbleHz * squeal_time_)) *
        dt_;
    squeal_phase_ -= std::floor(squeal_phase_);
    const float v = static_cast<float>(0.07 * std::sin(2.0 * kPi * squeal_phase_)) *
                    smooth_squeal_ * snapshot_.master * snapshot_.effects_volume;
    for (int c = 0; c < channels; ++c) out[i * channels + c] += v;
  }
}

void Synth::mix_cues(float* out, int frames, int channels) {
  for (Playing& p : cues_)
    for (int i = 0; i < frames; ++i) {
      const float v = cue_sample(p.kind, p.t) * snapshot_.master * snapshot_.effects_volume;
      p.t += dt_;
      for (int c = 0; c < channels; ++c) out[i * channels + c] += v;
    }
  std::erase_if(cues_, [](const Playing& p) { return p.t > kCueSeconds; });
}

void Synth::mix(float* out, int frames, int channels) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
  // The engine revs with the pedal and climbs with the speed.
  const float revs_target =
      std::min(1.0f, 0.6f * std::abs(snapshot_.throttle) + std::abs(snapshot_.speed) / 20.0f);
  bool engine_running = false;
  for (const VoiceSnapshot& s : snapshot_.voices) engine_running = engine_running || !s.music;
  ease_music_duck(frames, engine_running);
  for (auto& [id, v] : voices_) v.seen = false;
  for (const VoiceSnapshot& s : snapshot_.voices) mix_voice(s, revs_target, out, frames, channels);
  for (auto it = voices_.begin(); it != voices_.end();)
    it = it->second.seen ? std::next(it) : voices_.erase(it);
  for (int i = 0; i < frames; ++i)
    smooth_throttle_ += (revs_target - smooth_throttle_) * revs_ease_;
  mix_squeal(engine_running, out, frames, channels);
  mix_cues(out, frames, channels);
  // Several tracks at once stay inside the range instead of clipping hard.
  for (int i = 0; i < frames * channels; ++i) out[i] = std::tanh(out[i]);
}

DesktopAudio::DesktopAudio() = default;

DesktopAudio::~DesktopAudio() {
  // Closing comes first: once it returns the callback no longer runs, and only then may the Synth
  // it uses be deleted.
  if (device_) SDL_CloseAudioDevice(device_);
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete synth_;
}

bool DesktopAudio::open() {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.callback = &DesktopAudio::callback;
  want.userdata = this;
  auto try_open = [&]() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    // The driver is known only after the subsystem is initialised, so the period is chosen here
    // and not with the other settings.
    want.samples = driver && std::string(driver) == "dummy" ? kSilentPeriod : kPeriod;
    SDL_AudioSpec got{};
    // The last argument allows no changes, so SDL converts for the hardware and the callback can
    // rely on 32-bit float samples.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!device_) {
      // SDL picks its driver at initialisation, so the subsystem is shut down to let the second
      // try read the changed driver variable.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    device_rate_ = got.freq;
    device_channels_ = got.channels;
    return true;
  };
  if (!try_open()) {
    // No sound card: the dummy driver keeps the clock of the sound running.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!try_open()) return false;
  }
  if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
  synth_ = new Synth(device_rate_);
  // A device opens paused, so the callback starts here, with the Synth and the device's format
  // already in place.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void DesktopAudio::hold(bool held) {
  if (device_) SDL_PauseAudioDevice(device_, held ? 1 : 0);
}

bool DesktopAudio::silent() const {
  return !device_ || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING;
}

void DesktopAudio::callback(void* self, std::uint8_t* stream, int len) {
  auto* a = static_cast<DesktopAudio*>(self);
  // The length is in bytes: 8192 bytes of stereo floats are 8192 / 4 / 2 = 1024 frames.
  const int frames = len / static_cast<int>(sizeof(float)) / a->device_channels_;
  if (!a->synth_) {
    SDL_memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  a->synth_->mix(reinterpret_cast<float*>(stream), frames, a->device_channels_);
}

void DesktopAudio::update(Scene* scene, Engine& engine, float speed) {
  std::vector<std::string> cues = engine.audio().take_cues();
  if (!device_ || !synth_) return;
  scratch_.voices.clear();
  scratch_.master = engine.audio().master_volume();
  scratch_.music_volume = engine.audio().music_volume();
  scratch_.effects_volume = engine.audio().effects_volume();
  scratch_.throttle = engine.input().throttle;
  scratch_.steer = engine.input().steer;
  scratch_.speed = speed;
  scratch_.cues.clear();
  for (const std::string& c : cues) {
    if (c == "impact") scratch_.cues.push_back(CueSound::impact);
    if (c == "chime") scratch_.cues.push_back(CueSound::chime);
    if (c == "load-lost") scratch_.cues.push_back(CueSound::load_lost);
    if (c == "win") scratch_.cues.push_back(CueSound::win);
    if (c == "fail") scratch_.cues.push_back(CueSound::fail);
  }
  if (scene) {
    for (AudioSource* s : scene->all<AudioSource>()) {
      if (!s->playing() || !s->active_and_enabled()) continue;
      VoiceSnapshot v;
      v.id = reinterpret_cast<std::uintptr_t>(s);
      v.clip_hash = Synth::hash_clip(s->clip);
      v.music = s->is_music();
      v.loop = s->loop;
      v.volume = s->volume;
      v.position = s->position();
      scratch_.voices.push_back(v);
    }
  }
  SDL_LockAudioDevice(device_);
  synth_->set(scratch_);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace engine
