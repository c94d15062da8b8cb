-- The image view over the compressed scene (frame 2 draws a DXT1 and a DXT5 texture, texel for texel) at full size:
-- prints PanelProbe.grab's lines of the frame's second draw for the test beside quelt3d-replay's picture.
local Check = require "tests.Check"
local PanelProbe = require "quelt3d.PanelProbe"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(2)
Check.isTrue(Probe.window(900, 700), "the window took its size")
local panel = PanelProbe.openRendering()
PeliscaApp.preferences:set("Quelt3dSimulator.shrinkToFit", false)
PanelProbe.grab(panel, "compressed", PanelProbe.showDraw(panel, 2, 2))
Probe.line("done")
