#pragma once
// The advertising service: banners in three fixed slots and a full-screen
// interstitial. Requests return nothing and are made whether or not an ad is ready.
//
// The game asks for an interstitial at many moments; what the player sees is the
// service's choice, as with a real ad network's display rules: at most one every
// few minutes of play and none in the first minutes, none on a pause that comes
// within a minute of the last, and none over a win or a crash: one asked for then
// waits until the result panel is up (and a moment more), or is dropped.
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class AdCall {
  show_top_left,
  show_top_right,
  show_bottom_left,
  hide_top_left,
  hide_top_right,
  hide_bottom_left,
  interstitial,
};
const char* ad_call_name(AdCall call);  // "show-top-left", …, "interstitial"

// What the game is in the middle of when it asks (a display hint, not a call).
enum class AdMoment { other, pause, result };

// The display rules' timings, in seconds of play.
struct AdPacing {
  double first_after = 180.0;  // none in a run's first minutes
  double gap = 180.0;          // from one shown interstitial to the next
  double pause_gap = 60.0;     // a pause this soon after the last one shows none
  double after_panel = 1.5;    // a result's waits this long once its panel is up
};

class Ads {
 public:
  virtual ~Ads() = default;
  void show_top_left() { request(AdCall::show_top_left); }
  void show_top_right() { request(AdCall::show_top_right); }
  void show_bottom_left() { request(AdCall::show_bottom_left); }
  void hide_top_left() { request(AdCall::hide_top_left); }
  void hide_top_right() { request(AdCall::hide_top_right); }
  void hide_bottom_left() { request(AdCall::hide_bottom_left); }
  void show_interstitial() { request(AdCall::interstitial); }

  // Banners belong to the service and stay up across scene loads until hidden.
  bool top_left_shown() const { return top_left_; }
  bool top_right_shown() const { return top_right_; }
  bool bottom_left_shown() const { return bottom_left_; }
  int interstitials() const { return interstitials_; }
  // Every request in order (the scenario runner checks them).
  const std::vector<AdCall>& calls() const { return calls_; }

  // ---- what is shown ----
  // The moment the following requests belong to; the game sets it back to other.
  void set_moment(AdMoment moment) { moment_ = moment; }
  // The result panel is up: a result's interstitial held until now may come.
  void result_panel_up();
  // The scene changed: a result's interstitial still held is dropped.
  void scene_changed() { held_.reset(); }
  // Seconds of play go by (the engine calls this every frame with real time).
  void advance(double real_seconds);
  double played() const { return played_; }
  void set_played(double seconds) { played_ = seconds; }
  void set_pacing(const AdPacing& pacing) { pacing_ = pacing; }
  // Interstitials put on screen so far (the house ads show one for each new one).
  int interstitials_shown() const { return shown_; }

 protected:
  virtual void on_request(AdCall) {}  // where a real ad network would be called

 private:
  void request(AdCall call);
  void interstitial_asked();
  bool cap_allows() const;
  void show();

  bool top_left_ = false, top_right_ = false, bottom_left_ = false;
  int interstitials_ = 0;
  std::vector<AdCall> calls_;

  AdPacing pacing_;
  AdMoment moment_ = AdMoment::other;
  double played_ = 0.0;
  std::optional<double> last_shown_, last_pause_;
  // A result's interstitial: held (no time yet) until its panel is up, then due then.
  struct Held {
    std::optional<double> due;
  };
  std::optional<Held> held_;
  int shown_ = 0;
};

}  // namespace engine
