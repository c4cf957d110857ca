#include "driving/store.h"

#include <array>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

int Store::Counter = 0;

namespace {

// What each store entry shows. Entries 3 to 5 have no display of their own and
// offer the next button only once their "bike" key is set.
struct Entry {
  int display;  // index into bike1 … bike3, or -1 for none
  bool left;
  bool right;
  int next_key;  // -1: next always shown; else 0 … 2 for "bike4" … "bike6"
};
constexpr std::array<Entry, 6> kEntries{{
    {0, false, true, -1},
    {1, true, true, -1},
    {2, true, false, -1},
    {-1, true, true, 0},
    {-1, true, true, 1},
    {-1, true, false, 2},
}};

}  // namespace

void Store::describe(engine::TypeBuilder<Store>& t) {
  t.field("left", &Store::left)
      .field("right", &Store::right)
      .field("btnNext", &Store::btnNext)
      .field("bike1", &Store::bike1)
      .field("bike2", &Store::bike2)
      .field("bike3", &Store::bike3)
      .field("music", &Store::music)
      .op("CounterLeft", &Store::CounterLeft)
      .op("CounterRight", &Store::CounterRight)
      .op("back", &Store::back)
      .op("backToPop", &Store::backToPop)
      .op("next", &Store::next)
      .static_field("Counter", &Counter);
}
KERB_COMPONENT(Store)

void Store::start() {
  enter_scene(engine());
  Counter = 0;
  music->set_active(music_on(engine().settings()));
  for (int i = 0; i < 3; ++i) bike_keys_[i] = engine().settings().resolve(keys::bike(4 + i));
}

void Store::update(float) {
  // Any other value (the left button can reach -1) leaves everything as it is.
  if (Counter < 0 || Counter >= static_cast<int>(kEntries.size())) return;
  const Entry& e = kEntries[Counter];
  const std::array<engine::GameObject*, 3> bikes{bike1, bike2, bike3};
  if (e.display >= 0) bikes[e.display]->set_active(true);  // the shown one first
  for (int i = 0; i < static_cast<int>(bikes.size()); ++i)
    if (i != e.display) bikes[i]->set_active(false);
  left->set_active(e.left);
  right->set_active(e.right);
  btnNext->set_active(e.next_key < 0 || engine().settings().get(bike_keys_[e.next_key]) == 1);
}

void Store::CounterLeft() {
  if (Counter <= 2) Counter -= 1;
}

void Store::CounterRight() {
  if (Counter >= 0) Counter += 1;
}

void Store::back() {
  engine().load_scene(scenes::MainMenu);
}

// Bound to the store's pop-up close button; it has nothing to do.
void Store::backToPop() {}

void Store::next() {
  engine().load_scene(scenes::LevelSelection1);
}

}  // namespace kerbside
