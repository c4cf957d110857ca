#pragma once
#include <array>

#include "platform/core/component.h"
#include "platform/services/settings.h"

namespace kerbside {

// The driving mode's vehicle store: left and right browse the entries, one
// vehicle display at a time; next goes on to level selection, back to the menu.
class Store : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Store>& t);

  engine::GameObject* left = nullptr;
  engine::GameObject* right = nullptr;
  engine::GameObject* btnNext = nullptr;
  engine::GameObject* bike1 = nullptr;
  engine::GameObject* bike2 = nullptr;
  engine::GameObject* bike3 = nullptr;

  // Class-level state: lasts for the run, untouched by scene loads.
  static int Counter;  // the store entry shown, from 0

  engine::GameObject* music = nullptr;

  void CounterLeft();
  void CounterRight();
  void back();
  void backToPop();
  void next();

  void start() override;
  void update(float dt) override;

 private:
  std::array<engine::Settings::Key, 3> bike_keys_{};  // "bike4" … "bike6"
};

}  // namespace kerbside
