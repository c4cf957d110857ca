#pragma once
// The desktop sound: a small procedural synth. Each playing music source loops a
// tune picked from its clip name; effect sources hum like an engine. The game
// thread hands over a snapshot once a frame; the audio thread mixes from that copy
// only and never touches scene objects.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene;
class Engine;

struct VoiceSnapshot {
  std::uintptr_t id = 0;  // which source (never dereferenced by the audio thread)
  std::uint32_t clip_hash = 0;
  bool music = true;
  bool loop = true;
  float volume = 1.0f;
  double position = 0.0;  // seconds into the clip when the snapshot was taken
};

// One-shot feedback sounds: a hit, a bay reached, the load falling, the win and
// the fail stings.
enum class CueSound { impact, chime, load_lost, win, fail };

struct AudioSnapshot {
  std::vector<VoiceSnapshot> voices;
  float master = 1.0f;
  float music_volume = 1.0f;  // the player's levels under the master
  float effects_volume = 1.0f;
  float throttle = 0.0f;       // the engine hum rises with it…
  float speed = 0.0f;          // …and with the vehicle's speed (m/s)
  float steer = 0.0f;          // hard turns at speed squeal the tyres
  std::vector<CueSound> cues;  // started by this snapshot, played once
};

// Pure mixing, so it can be driven without a device.
class Synth {
 public:
  explicit Synth(int rate);
  void set(const AudioSnapshot& snapshot);
  // While an engine runs the music steps back this far (-9 dB), so the engine, the
  // tyres and the hits are heard over it (it eases in and out over about 0.3 s).
  static constexpr float kMusicUnderEngine = 0.355f;
  // Interleaved float frames, `channels` per frame; overwrites `out`.
  void mix(float* out, int frames, int channels);
  // The tune a clip name plays: one of a few styles (tempo, scale, bass line),
  // a transposition and a melody varied from the style's by the name, so two clip
  // names practically never sound alike.
  struct TunePlan {
    int style = 0;
    int transpose = 0;
    std::vector<int> melody;  // semitones from the root per eighth note; kRest: silence
  };
  static TunePlan plan_for(std::uint32_t clip_hash);
  static constexpr int kRest = -99;
  static std::uint32_t hash_clip(const std::string& clip);

 private:
  struct Voice {
    double time = 0.0;  // seconds into the clip, advanced here
    double last_snapshot = 0.0;
    double hum_phase = 0.0, hum_phase2 = 0.0;
    float gain = 0.0f;  // smoothed volume, so starts and stops do not click
    bool seen = false;
    std::uint32_t clip_hash = 0;
    TunePlan plan;
  };
  struct Playing {
    CueSound kind;
    double t = 0.0;
  };
  static float music_sample(const TunePlan& plan, double t, bool loop);
  // The engine hum of one effect source at revs `revs` (0 idle … 1 flat out).
  float hum_sample(Voice& v, float revs) const;
  float cue_sample(CueSound kind, double t);
  float impact_sample(double t);
  static float chime_sample(double t);
  float load_lost_sample(double t);
  static float win_sample(double t);
  static float fail_sample(double t);
  double noise();  // white noise in [-1, 1), from a fixed seed so a mix repeats
  // Each adds its sound to `out` (interleaved, `channels` per frame).
  void ease_music_duck(int frames, bool engine_running);
  void mix_voice(const VoiceSnapshot& s, float revs_target, float* out, int frames, int channels);
  void mix_squeal(bool engine_running, float* out, int frames, int channels);
  void mix_cues(float* out, int frames, int channels);
  int rate_;
  double dt_;  // seconds a sample
  // How far a smoothed value moves toward its target each sample, from the time
  // each takes in seconds, so the sound is the same at any sample rate.
  float voice_ease_, revs_ease_, squeal_ease_, duck_ease_;
  AudioSnapshot snapshot_;
  float smooth_throttle_ = 0.0f;  // the engine's revs, smoothed
  float smooth_squeal_ = 0.0f;
  float duck_ = 1.0f;             // the music's gain under a running engine, smoothed…
  std::vector<float> duck_gain_;  // …sample by sample over the block being mixed
  double squeal_phase_ = 0.0, squeal_time_ = 0.0;
  std::vector<Playing> cues_;
  std::uint32_t noise_ = 12345u;
  std::unordered_map<std::uintptr_t, Voice> voices_;
};

// The SDL device around a Synth. Opens the default device, else the dummy driver;
// never fails the game for want of sound.
class DesktopAudio {
 public:
  DesktopAudio();
  ~DesktopAudio();
  bool open();  // false only when not even the dummy driver opens (then silent)
  // Called once a frame on the game thread; `speed` (m/s) is the player's vehicle's.
  void update(Scene* scene, Engine& engine, float speed = 0.0f);
  const std::string& driver() const { return driver_; }
  // A held game is silent; the sound goes on where it was when it resumes.
  void hold(bool held);
  // The device is paused, or there is none (as SDL reports it).
  bool silent() const;

 private:
  static void callback(void* self, std::uint8_t* stream, int len);
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID
  int device_rate_ = 48000;   // what the device gave us: frames a second…
  int device_channels_ = 2;   // …and channels per frame
  Synth* synth_ = nullptr;
  std::string driver_;
  AudioSnapshot scratch_;
};

}  // namespace engine
