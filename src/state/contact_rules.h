#pragma once
// The vehicle's contact rules, one set for every mode that drives with chances: a
// goal volume completes the level, hazards cost chances and the second one fails
// it. They only raise the flags they are given.
#include "state/run_state.h"

namespace engine {
class GameObject;
}

namespace kerbside::contact_rules {

// A new vehicle starts with two chances.
void reset_chances();
// Goals ("Finish") and "Enemy2" hazards are trigger volumes.
void trigger(engine::GameObject& vehicle, engine::GameObject& other, run::LevelFlags& flags);
// "Enemy" and "Enemy3" hazards are solid; only "Enemy" shows the hit in red.
void collision(engine::GameObject& vehicle, engine::GameObject& other, run::LevelFlags& flags);

}  // namespace kerbside::contact_rules
