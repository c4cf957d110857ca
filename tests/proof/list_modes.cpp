// Prints the game's mode table for the proofs' CMake, one mode a line:
// NAME FIRST LAST SCENE Type.LevelNo (the rows of `kerbside --list-levels`).
#include <cstdio>

#include "state/game_modes.h"

int main() {
  for (const kerbside::modes::Mode& m : kerbside::modes::kAll)
    std::printf("%s %d %d %s %s.LevelNo\n", m.name, m.first, m.last, m.scene, m.level_owner);
  return 0;
}
