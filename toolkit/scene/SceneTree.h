// The scene's lines for multi-column trees: trees, headers and rows made, opened, sorted and scrolled, and their
// rows, cells, rectangles and selection printed with what they tell.
#pragma once

namespace toolkit::scene {

class Scene;

// Adds "tree", "header", "row", "gen", "open", "close", "remove", "sort", "scroll", "rows", "cell", "rect" and
// "selected" to the scene.
void AddTreeCommands(Scene& scene);

}
