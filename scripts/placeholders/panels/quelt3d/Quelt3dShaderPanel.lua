-- Stands in for the panel until it is built: a tab of its type that shows its name.
return require("ui.PlaceholderPanel").register("Quelt3dShaders", "Quelt3D Program Editor")
