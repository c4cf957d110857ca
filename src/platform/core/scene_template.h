#pragma once
// The template language of scene files: an element {"repeat": "1..40", "as": "N", …}
// of any list stands for one copy per number, with "{N}" and small expressions such
// as "{N*12+3}" filled in. Expansion works in place on the parsed document.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/registry.h"

namespace engine {

struct TemplateFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Expands every repeat element of `doc`, outermost first. Throws SceneError naming
// `file`, the location in the document and the limit or fault.
void expand_templates(Json& doc, const std::string& file);

// Fills each "{expr}" that uses `var` in strings and keys of `j`; a string that is
// one whole "{expr}" becomes a number. Braces naming another variable are left for
// later. Throws TemplateFault (what is wrong, no location: callers add theirs).
void substitute_in_place(Json& j, std::string_view var, double value);
// The same on a copy, made in the same walk.
Json substituted(const Json& j, std::string_view var, double value);

}  // namespace engine
