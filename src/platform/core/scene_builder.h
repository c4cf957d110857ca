#pragma once
// Builds a live scene from a parsed, expanded scene document: objects, their
// components with every field read and every reference wired, then the checks
// each component type declares.
#include <memory>
#include <string>

#include "platform/core/registry.h"

namespace engine {

class Engine;
class Scene;
struct ScenePlan;

// `file` names the scene in messages. Any fault is a SceneError naming the file,
// the object path, the field and the fault. Templates in `doc` must be expanded.
// With a `plan` kept beside `doc`: a ready plan builds the objects without
// reading the document's objects again; any other is filled in by this build
// if the document was built before (and left empty should it fail).
std::unique_ptr<Scene> build_expanded_scene(Engine& engine, const Json& doc,
                                            const std::string& file, std::string name,
                                            int build_index, ScenePlan* plan = nullptr);

// The same from a document that may still hold templates (expands a copy).
std::unique_ptr<Scene> build_scene(Engine& engine, const Json& doc, const std::string& file,
                                   std::string name, int build_index);

}  // namespace engine
