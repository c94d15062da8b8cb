// The scene's lines for controls: making them, setting and reading their values, and printing what they tell.
#pragma once

namespace toolkit::scene {

class Scene;

// Adds "control", "put", "range", "progress", "get" and "menu" to the scene.
void AddControlCommands(Scene& scene);

}
