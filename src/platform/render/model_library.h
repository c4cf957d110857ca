#pragma once
// Every mesh a Renderer can name, made in code. Each fills the unit box about the
// origin, so `size` is the model's size in metres and its centre the object's
// position (plus the Renderer's `center`).
#include <string>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace engine {

// The names, "box" first (what an unknown name draws).
const std::vector<std::string>& model_names();
// False, leaving `out` alone, when no model has that name. `detail` below 1 gives
// round parts fewer sides (MeshBuilder::detail), for a model seen from afar; it
// fills the same box as the model at full detail.
bool build_model(const std::string& name, MeshBuilder* out, float detail = 1.0f);

}  // namespace engine
