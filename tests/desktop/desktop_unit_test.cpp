// The desktop parts that need no window: the scripted-input reader, the keys' and
// the gamepad's controls, the synth.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/desktop_audio.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/desktop_script.h"
#include "platform/desktop/desktop_window.h"
#include "platform/services/settings.h"

namespace engine {
namespace {

// Frame 40 stands before frame 5 in the text, yet the click at frame 5 must come out first, so the
// reader has to sort by frame. The comment and the blank line yield no event, which leaves six
// from eight lines.
TEST(DesktopScript, ReadsEventsInFrameOrder) {
  std::vector<ScriptEvent> ev;
  std::string error;
  ASSERT_TRUE(parse_script(
      "# comment\n\n40 key Return\n5 click 800 540\n60 down Up\n90 up Up\n95 blur\n99 focus\n",
      "s.txt", &ev, &error))
      << error;
  // An assertion rather than an expectation, because the lines below index up to ev[5].
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].frame, 5);
  EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::click);
  EXPECT_FLOAT_EQ(ev[0].x, 800.0f);
  EXPECT_FLOAT_EQ(ev[0].y, 540.0f);
  EXPECT_EQ(ev[1].key, "Return");
  EXPECT_EQ(ev[2].kind, ScriptEvent::Kind::down);
  EXPECT_EQ(ev[3].kind, ScriptEvent::Kind::up);
  EXPECT_EQ(ev[4].kind, ScriptEvent::Kind::blur);
  EXPECT_EQ(ev[5].kind, ScriptEvent::Kind::focus);
}

TEST(DesktopScript, KeyNamesMayHoldSpaces) {
  std::vector<ScriptEvent> ev;
  std::string error;
  // The name runs to the end of the line, and the carriage return of a Windows line ending must
  // not become part of it.
  ASSERT_TRUE(parse_script("3 key Keypad Enter\r\n", "s.txt", &ev, &error)) << error;
  EXPECT_EQ(ev.at(0).key, "Keypad Enter");
}

TEST(DesktopScript, BadLinesNameFileAndLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"5 click 800\n", "s.txt:1: click needs X Y"},
      {"\nfive click 1 2\n", "s.txt:2: \"five\" is not a frame number"},
      {"5 swipe 1 2\n",
       "s.txt:1: unknown event \"swipe\" (click, tap, key, down, up, blur, focus, size, "
       "autopilot, played)"},
      {"5 key\n", "s.txt:1: key needs a key name"},
      {"5 played -3\n", "s.txt:1: played needs seconds, 0 or more"},
      {"5 size 800\n", "s.txt:1: size needs W H"},
      {"-1 key A\n", "s.txt:1: \"-1\" is not a frame number"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptEvent> ev;
    std::string error;
    EXPECT_FALSE(parse_script(c.text, "s.txt", &ev, &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
}

// Runs `seconds` of 1/60 s frames and returns the last frame's controls.
VehicleInput hold_for(DesktopInput& in, double seconds) {
  VehicleInput last;
  for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i)
    last = in.vehicle(1.0f / 60.0f);
  return last;
}

// A key held is a pedal pressed gently: the throttle builds up over a second and
// falls back within a fifth of one; against the way it was pressed it first
// falls back, then builds up that way.
TEST(DesktopInput, KeysRampTheThrottleInAndLetItFallBack) {
  DesktopInput in;
  DesktopInput::Actions act;
  act.key = [](const std::string&) {};
  in.press("Up", true, act);
  EXPECT_NEAR(hold_for(in, 0.25).throttle, 0.25f, 0.02f);
  EXPECT_NEAR(hold_for(in, 0.25).throttle, 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(hold_for(in, 0.6).throttle, 1.0f);
  in.release("Up");
  EXPECT_NEAR(hold_for(in, 0.1).throttle, 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(hold_for(in, 0.1).throttle, 0.0f);
  // Up again, then Down: back through nothing before reversing.
  in.press("W", true, act);
  hold_for(in, 1.0);
  in.release("W");
  in.press("Down", true, act);
  EXPECT_NEAR(hold_for(in, 0.1).throttle, 0.5f, 0.02f);
  EXPECT_NEAR(hold_for(in, 0.35).throttle, -0.25f, 0.02f);
  EXPECT_FLOAT_EQ(hold_for(in, 1.0).throttle, -1.0f);
  // Steering keys are not ramped here (the wheels turn at the vehicle's own rate).
  in.press("Left", true, act);
  EXPECT_FLOAT_EQ(hold_for(in, 1.0 / 60).steer, -1.0f);
  // Losing the focus lets go of everything at once.
  in.forget_held();
  EXPECT_FLOAT_EQ(hold_for(in, 1.0 / 60).throttle, 0.0f);
}

// A gamepad's trigger is the player's own measure: it is not ramped.
TEST(DesktopInput, AGamepadTriggerDrivesAtOnce) {
  DesktopInput in;
  DesktopInput::Actions act;
  SDL_Event ev{};
  ev.type = SDL_CONTROLLERAXISMOTION;
  ev.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  ev.caxis.value = 16384;
  in.handle(ev, act);
  EXPECT_NEAR(hold_for(in, 1.0 / 60).throttle, 0.5f, 0.01f);
  ev.caxis.value = 0;
  in.handle(ev, act);
  EXPECT_FLOAT_EQ(hold_for(in, 1.0 / 60).throttle, 0.0f);
}

// Mixes `seconds` of sound for one snapshot and returns the samples (mono).
std::vector<float> render(Synth& synth, const AudioSnapshot& snap, double seconds) {
  // Replaces the synth's snapshot but keeps the synth itself, so a second call on the same object
  // carries on from where the first one stopped.
  synth.set(snap);
  // The 8000 must match the rate each test gives its Synth; 0.5 seconds then makes 4000 samples.
  std::vector<float> out(static_cast<std::size_t>(seconds * 8000));
  synth.mix(out.data(), static_cast<int>(out.size()), 1);
  return out;
}

// Sum of squared samples, a measure of loudness that also grows with length. `from` is a sample
// index, used to leave out the start of a sound.
float energy(const std::vector<float>& s, std::size_t from = 0) {
  double e = 0.0;
  for (std::size_t i = from; i < s.size(); ++i) e += s[i] * s[i];
  return static_cast<float>(e);
}

VoiceSnapshot music(const char* clip, std::uintptr_t id = 1) {
  VoiceSnapshot v;
  v.id = id;
  v.clip_hash = Synth::hash_clip(clip);
  v.music = true;
  return v;
}

// The muted half gets a fresh Synth so nothing of the loud one carries over, and its energy must
// be exactly zero, from the very first sample.
TEST(DesktopSynth, PlayingMusicSoundsAndMasterVolumeZeroSilencesIt) {
  AudioSnapshot snap;
  snap.voices = {music("menu-theme")};
  Synth loud(8000);
  EXPECT_GT(energy(render(loud, snap, 2.0)), 1.0f);
  snap.master = 0.0f;
  Synth muted(8000);
  EXPECT_EQ(energy(render(muted, snap, 2.0)), 0.0f);
}

// The second render uses an empty snapshot on the same synth. Energy is summed from sample 0, so
// even a short fade-out would fail the test.
TEST(DesktopSynth, ASourceLeavingTheSnapshotFallsSilent) {
  Synth synth(8000);
  AudioSnapshot snap;
  snap.voices = {music("menu")};
  render(synth, snap, 1.0);
  const auto after = render(synth, AudioSnapshot{}, 0.5);
  EXPECT_EQ(energy(after), 0.0f);
}

// Each plan is checked against all those picked before it, 45 pairs for ten names. Two tunes may
// share a style, a transposition or a melody, but not all three at once.
TEST(DesktopSynth, ClipNamesPickDifferentTunes) {
  const char* names[] = {"menu-theme",    "menu",    "parking-groove", "parking-drive",
                         "parking-chill", "cargo-1", "cargo-2",        "cargo-3",
                         "drive1",        "drive2"};
  std::vector<Synth::TunePlan> picked;
  for (const char* n : names) {
    const Synth::TunePlan plan = Synth::plan_for(Synth::hash_clip(n));
    ASSERT_FALSE(plan.melody.empty());
    for (const auto& p : picked)
      EXPECT_FALSE(p.style == plan.style && p.transpose == plan.transpose &&
                   p.melody == plan.melody)
          << n;
    picked.push_back(plan);
  }
  // And the same name always plays the same tune.
  EXPECT_EQ(Synth::plan_for(Synth::hash_clip("menu")).melody,
            Synth::plan_for(Synth::hash_clip("menu")).melody);
}

TEST(DesktopSynth, EffectsHumAndTheHumRisesWithThrottle) {
  // Zero crossings count the pitch.
  auto crossings = [](const std::vector<float>& s) {
    int n = 0;
    // Starts past the middle so the pitch has time to settle: of 32000 samples only the last two
    // seconds count. A plain tone crosses zero twice per cycle, so 100 Hz would give about 400.
    for (std::size_t i = s.size() / 2 + 1; i < s.size(); ++i)
      if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++n;
    return n;
  };
  AudioSnapshot snap;
  VoiceSnapshot hum;
  hum.id = 7;
  hum.music = false;
  snap.voices = {hum};
  Synth idle(8000);
  const auto a = render(idle, snap, 4.0);
  snap.throttle = 1.0f;
  Synth revving(8000);
  const auto b = render(revving, snap, 4.0);
  // The hum has to be audible at idle; otherwise the comparison of crossings below would say
  // little.
  EXPECT_GT(energy(a, a.size() / 2), 0.5f);
  // Full throttle must raise the count by more than half: 400 crossings at idle would call for
  // over 600.
  EXPECT_GT(crossings(b), crossings(a) * 3 / 2);
}

// While an engine runs the music steps back 9 dB, so the engine is heard over it;
// alone again, it comes back.
TEST(DesktopSynth, TheMusicStepsBackUnderARunningEngine) {
  VoiceSnapshot music;
  music.id = 1;
  music.clip_hash = Synth::hash_clip("track1");
  VoiceSnapshot hum;
  hum.id = 2;
  hum.music = false;
  hum.volume = 0.0f;  // silent, but running: what is left of the mix is the music
  AudioSnapshot alone, driving;
  alone.voices = {music};
  driving.voices = {music, hum};
  Synth a(8000), b(8000);
  const auto plain = render(a, alone, 4.0);
  const auto under = render(b, driving, 4.0);
  const float db = 10.0f * std::log10(energy(under, 16000) / energy(plain, 16000));
  EXPECT_NEAR(db, -9.0f, 0.6f);
  // The engine off again: back to full within a second or two.
  const auto back = render(b, alone, 4.0);
  EXPECT_NEAR(energy(back, 16000) / energy(plain, 16000), 1.0f, 0.1f);
}

// The player's two levels: the music's, and the effects' (engine, tyres, cues).
TEST(DesktopSynth, MusicAndEffectsHaveTheirOwnVolume) {
  VoiceSnapshot music;
  music.id = 1;
  music.clip_hash = Synth::hash_clip("track1");
  VoiceSnapshot hum;
  hum.id = 2;
  hum.music = false;
  AudioSnapshot snap;
  snap.voices = {music};
  snap.effects_volume = 0.0f;
  Synth a(8000);
  EXPECT_GT(energy(render(a, snap, 2.0), 8000), 1.0f) << "the music plays on";
  snap.voices = {hum};
  snap.cues = {CueSound::impact};
  Synth b(8000);
  EXPECT_LT(energy(render(b, snap, 2.0)), 1e-6f) << "no engine, no knock";
  snap.effects_volume = 1.0f;
  snap.music_volume = 0.0f;
  snap.voices = {music};
  snap.cues.clear();
  Synth c(8000);
  EXPECT_LT(energy(render(c, snap, 2.0)), 1e-6f);
}

TEST(DesktopSynth, TheHumClimbsWithSpeedAlone) {
  AudioSnapshot snap;
  VoiceSnapshot hum;
  hum.id = 7;
  hum.music = false;
  snap.voices = {hum};
  auto crossings = [](const std::vector<float>& s) {
    int n = 0;
    for (std::size_t i = s.size() / 2 + 1; i < s.size(); ++i)
      if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++n;
    return n;
  };
  Synth standing(8000);
  // Rendered before the speed is set, as the baseline. The throttle is left alone in both renders,
  // so a higher pitch can only come from the speed.
  const auto a = render(standing, snap, 4.0);
  snap.speed = 20.0f;  // coasting at 72 km/h, no pedal
  Synth rolling(8000);
  const auto b = render(rolling, snap, 4.0);
  EXPECT_GT(crossings(b), crossings(a) * 3 / 2);
}

TEST(DesktopSynth, TyresSquealOnlyOnAHardTurnAtSpeed) {
  // The squeal sits near 1 kHz, far above the hum: count fast sign changes.
  auto squeal = [](float steer, float speed, bool engine) {
    AudioSnapshot snap;
    // Without the flag the snapshot has no voices at all, which is how a menu with no vehicle
    // looks to the synth.
    if (engine) {
      VoiceSnapshot hum;
      hum.id = 7;
      hum.music = false;
      hum.volume = 0.0f;  // the engine source plays, silent, so only the tyres sound
      snap.voices = {hum};
    }
    snap.steer = steer;
    snap.speed = speed;
    Synth synth(8000);
    // Skips the first second, so only a squeal that lasts is measured.
    return energy(render(synth, snap, 2.0), 8000);
  };
  // One case that must squeal, then three that each change a single input from it: the steering,
  // the speed or the engine.
  EXPECT_GT(squeal(1.0f, 15.0f, true), 0.01f);
  EXPECT_LT(squeal(0.2f, 15.0f, true), 1e-6f) << "a gentle turn";
  EXPECT_LT(squeal(1.0f, 2.0f, true), 1e-6f) << "too slow";
  EXPECT_LT(squeal(1.0f, 15.0f, false), 1e-6f) << "no engine running: a menu does not squeal";
}

TEST(DesktopSynth, CuesPlayOnceAndDieAway) {
  for (CueSound cue :
       {CueSound::impact, CueSound::chime, CueSound::load_lost, CueSound::win, CueSound::fail}) {
    AudioSnapshot snap;
    snap.cues = {cue};
    Synth synth(8000);
    synth.set(snap);
    std::vector<float> first(4000), later(4000);
    synth.mix(first.data(), 4000, 1);
    snap.cues.clear();
    synth.set(snap);  // the next frames carry no cue
    for (int i = 0; i < 4; ++i) synth.mix(later.data(), 4000, 1);
    EXPECT_GT(energy(first, 0), 1e-3f) << static_cast<int>(cue);
    EXPECT_LT(energy(later, 0), 1e-6f) << "one shot, not a loop: " << static_cast<int>(cue);
  }
}

// Mixes `seconds` of mono sound at `rate` for one snapshot, in blocks like a device's.
std::vector<float> render_at(int rate, const AudioSnapshot& snap, double seconds) {
  Synth synth(rate);
  synth.set(snap);
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t at = 0; at < out.size(); at += 512)
    synth.mix(out.data() + at, static_cast<int>(std::min<std::size_t>(512, out.size() - at)), 1);
  return out;
}

// The mean power between two times, so mixes at different rates compare.
double power(const std::vector<float>& s, int rate, double from, double to) {
  const auto a = static_cast<std::size_t>(from * rate), b = static_cast<std::size_t>(to * rate);
  double e = 0.0;
  for (std::size_t i = a; i < b && i < s.size(); ++i) e += double(s[i]) * s[i];
  return e / static_cast<double>(b - a);
}

// The sound is written in seconds and hertz: at a low and a high sample rate the
// cues last as long, and the fades, the revs and the squeal swell as fast.
TEST(DesktopSynth, TheSoundIsTheSameAtAnySampleRate) {
  const int low = 22050, high = 48000;
  for (CueSound cue :
       {CueSound::impact, CueSound::chime, CueSound::load_lost, CueSound::win, CueSound::fail}) {
    AudioSnapshot snap;
    snap.cues = {cue};
    auto heard_for = [&](int rate) {
      const auto s = render_at(rate, snap, 2.0);
      std::size_t last = 0;
      for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > 2e-3f) last = i;
      return static_cast<double>(last) / rate;
    };
    const double seconds = heard_for(high);
    EXPECT_GT(seconds, 0.1) << static_cast<int>(cue);
    EXPECT_NEAR(heard_for(low), seconds, 0.01) << static_cast<int>(cue);
  }
  VoiceSnapshot hum;
  hum.id = 7;
  hum.music = false;
  struct Case {
    const char* what;
    float throttle, steer, speed, volume;
  };
  const Case cases[] = {
      {"the hum fading in", 0.0f, 0.0f, 0.0f, 1.0f},
      {"the revs rising", 1.0f, 0.0f, 0.0f, 1.0f},
      {"the squeal swelling", 0.0f, 1.0f, 15.0f, 0.0f},
  };
  for (const Case& c : cases) {
    AudioSnapshot snap;
    hum.volume = c.volume;
    snap.voices = {hum};
    snap.throttle = c.throttle;
    snap.steer = c.steer;
    snap.speed = c.speed;
    const auto a = render_at(low, snap, 0.5), b = render_at(high, snap, 0.5);
    for (double from : {0.0, 0.01, 0.03, 0.1, 0.3}) {
      const double to = from < 0.01 ? 0.01 : from * 2.0;
      const double pb = power(b, high, from, to);
      EXPECT_GT(pb, 1e-5) << c.what << " at " << from << " s";
      EXPECT_NEAR(power(a, low, from, to) / pb, 1.0, 0.1) << c.what << " at " << from << " s";
    }
  }
}

// The mix of music, engine, tyres and cues at the device's rate, block by block,
// as measured before the mixer was split into its sounds: the split changed no sample.
TEST(DesktopSynth, TheMixAtTheDeviceRateIsAsBefore) {
  const int rate = 48000;
  Synth synth(rate);
  std::vector<float> block(1024 * 2);
  double stretch = 0.0;
  std::vector<double> stretches;
  for (int n = 0; n < 400; ++n) {
    AudioSnapshot snap;
    VoiceSnapshot tune = music("track1", 1);
    tune.position = n * 1024.0 / rate;
    VoiceSnapshot hum;
    hum.id = 2;
    hum.music = false;
    hum.volume = n < 200 ? 0.8f : 0.3f;
    VoiceSnapshot once = music("menu", 3);
    once.loop = false;
    snap.voices = {tune};
    if (n > 20 && n < 300) snap.voices.push_back(hum);
    if (n > 50 && n < 120) snap.voices.push_back(once);
    snap.throttle = n < 100 ? 0.0f : (n < 250 ? 1.0f : 0.3f);
    snap.speed = static_cast<float>(n) * 0.08f;
    snap.steer = (n / 40) % 2 ? 1.0f : 0.1f;
    snap.master = 0.9f;
    snap.effects_volume = 0.8f;
    if (n % 37 == 5) snap.cues = {CueSound::impact, CueSound::chime};
    if (n == 60) snap.cues = {CueSound::load_lost};
    if (n == 130) snap.cues = {CueSound::win};
    if (n == 230) snap.cues = {CueSound::fail};
    synth.set(snap);
    synth.mix(block.data(), 1024, 2);
    for (float v : block) stretch += double(v) * v;
    if (n % 50 == 49) {
      stretches.push_back(stretch);
      stretch = 0.0;
    }
  }
  const double before[] = {932.3756548322701, 829.8964457904437, 609.4265459633646,
                           684.5522167425061, 535.0353181115152, 437.73452579657254,
                           934.1939354523349, 1181.8186124856022};
  ASSERT_EQ(stretches.size(), std::size(before));
  for (std::size_t i = 0; i < stretches.size(); ++i)
    EXPECT_NEAR(stretches[i], before[i], before[i] * 1e-5) << "stretch " << i;
}

TEST(DesktopWindow, TheWindowIsRememberedInItsOwnRecords) {
  Settings settings(std::make_unique<MemoryBacking>());
  Records& records = settings.records();
  const WindowPlacement fresh = WindowPlacement::recall(records, 1280, 720);
  EXPECT_EQ(fresh.width, 1280);
  EXPECT_EQ(fresh.height, 720);
  EXPECT_FALSE(fresh.fullscreen) << "nothing stored: the default window";

  WindowPlacement{1600, 900, true}.remember(records);
  const WindowPlacement back = WindowPlacement::recall(records, 1280, 720);
  EXPECT_EQ(back.width, 1600);
  EXPECT_EQ(back.height, 900);
  EXPECT_TRUE(back.fullscreen);
  EXPECT_EQ(records.names("window"), (std::vector<std::string>{"fullscreen", "height", "width"}));
  for (const char* key : {"WindowWidth", "WindowHeight", "WindowFullscreen", "Number"})
    EXPECT_FALSE(settings.has(key)) << key << ": no settings key is written";

  // A stored size no window should open at (tiny, or taller than wide) is ignored.
  records.set_integer("window", "width", 50);
  EXPECT_EQ(WindowPlacement::recall(records, 1280, 720).width, 1280);
  records.set_integer("window", "width", 800);
  records.set_integer("window", "height", 1400);
  EXPECT_EQ(WindowPlacement::recall(records, 1280, 720).height, 720);
}

// An older game's window keys are read once into the records, and stay.
TEST(DesktopWindow, OldWindowKeysAreAdopted) {
  struct OldKeys final : SettingsBacking {
    std::vector<std::pair<std::string, std::int32_t>> load_all() override {
      return {{"WindowWidth", 1440}, {"WindowHeight", 900}, {"WindowFullscreen", 1}};
    }
    void write(const std::string&, std::int32_t) override {}
    void write_record(const StoredRecord&) override {}
  };
  Settings settings(std::make_unique<OldKeys>());
  const WindowPlacement p = WindowPlacement::recall(settings.records(), 1280, 720);
  EXPECT_EQ(p.width, 1440);
  EXPECT_EQ(p.height, 900);
  EXPECT_TRUE(p.fullscreen);
  EXPECT_EQ(settings.get("WindowWidth"), 1440) << "the old key is kept";
}

}  // namespace
}  // namespace engine
