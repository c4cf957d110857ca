#pragma once
// The advertising service: banners in three fixed slots and a full-screen
// interstitial. Requests return nothing and are made whether or not an ad is ready.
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

 protected:
  virtual void on_request(AdCall) {}  // where a real ad network would be called

 private:
  void request(AdCall call);
  bool top_left_ = false, top_right_ = false, bottom_left_ = false;
  int interstitials_ = 0;
  std::vector<AdCall> calls_;
};

}  // namespace engine
