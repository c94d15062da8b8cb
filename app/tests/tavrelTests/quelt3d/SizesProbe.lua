-- The image view over the sizes scene (frame 2 draws into a 2048x2048 back buffer, frame 3 into a 40x40 one): the
-- large picture shrunk into the view, then at full size scrolled to the quad's corner, and the small one in its
-- 50x50 area. Prints "grab NAME ID" and, after each, Probe.rect lines and "viewed L T W H" (the part of the picture
-- the scroll view shows) for the test beside quelt3d-replay's pictures.
local Check = require "tests.Check"
local PanelProbe = require "quelt3d.PanelProbe"
local RectF32 = require "vellam.RectF32"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(3)
Check.isTrue(Probe.window(900, 700), "the window took its size")
local panel = PanelProbe.openRendering()
local view = panel.simulatorView.screenScrollView
local preferences = PeliscaApp.preferences

-- Shrunk: the whole picture in the view below the header, square, drawn into the view's own rectangle.
preferences:set("Quelt3dSimulator.shrinkToFit", true)
local large = PanelProbe.showDraw(panel, 2)
local area = panel.simulatorContainer:UI_GetLocalRectF()
local shrunk = view:UI_GetLocalRectF()
Check.isTrue(shrunk.width <= area.width and shrunk.height <= area.height - 23, "the picture fits the view")
Check.isTrue(shrunk.width < 2048 and shrunk.width == shrunk.height, "shrunk, square")
local content = view:GetContentRectF()
Check.same({content.width, content.height}, {shrunk.width, shrunk.height}, "drawn into the view")

-- Full size: the content is the picture, scrolled to the quad's lower right corner.
preferences:set("Quelt3dSimulator.shrinkToFit", false)
Probe.settle()
content = view:GetContentRectF()
Check.same({content.width, content.height}, {2048, 2048}, "the content is the picture")
view:ScrollIntoView(RectF32.new(1536 - 40, 1536 - 40, 80, 80))
PanelProbe.grab(panel, "large", large)

-- A picture under 50x50 is given a 50x50 area: at full size at its top left, shrunk to fit scaled into it.
local small = PanelProbe.showDraw(panel, 3)
PanelProbe.grab(panel, "small", small)
preferences:set("Quelt3dSimulator.shrinkToFit", true)
Probe.settle()
Probe.line("shrunk small")
Probe.rect("quelt3Dsimulator/screenScrollView")
Probe.line("done")
