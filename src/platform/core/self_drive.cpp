/*
 * Keeps the last maker offered in one static pointer and calls it per request; null before any
 * offer.
 */
#include "platform/core/self_drive.h"

namespace engine {

namespace {
SelfDriveMaker& maker() {
  static SelfDriveMaker m = nullptr;
  return m;
}
}  // namespace

bool offer_self_drive(SelfDriveMaker m) {
  maker() = m;
  return true;
}

std::unique_ptr<SelfDrive> make_self_drive(Engine& engine) {
  return maker() ? maker()(engine) : nullptr;
}

}  // namespace engine
