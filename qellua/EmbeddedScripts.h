// The bindings' script half, compiled at build time and kept in the library.
#pragma once

namespace qelui::utility {
class ResourceManager;
}

namespace qellua {

// Adds every script module as a resource of type "lua" named by its path below the scripts folder in upper case,
// "/" as "_" and without ".lua" (model/RunData.lua is "MODEL_RUNDATA").
void AddEmbeddedScripts(qelui::utility::ResourceManager& resources);

}
