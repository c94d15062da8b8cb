-- The image view over the sizes scene (frame 2 draws into a 2048x2048 back buffer, frame 3 into a 40x40 one): the
-- large picture shrunk into the view, then at full size scrolled to the quad's corner, and the small one in its
-- 50x50 area. Prints "grab NAME ID" and, after each, Probe.rect lines and "viewed L T W H" (the part of the picture
-- the scroll view shows) for the test beside quelt3d-replay's pictures.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PanelProbe = require "quelt3d.PanelProbe"
local RectF32 = require "vellam.RectF32"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(3)
Check.isTrue(Probe.window(900, 700), "the window took its size")
local panel = PanelProbe.openRendering()
local simulator, list = panel.simulatorView, panel.commandListView
local view = simulator.screenScrollView
local preferences = PeliscaApp.preferences
local drawType = Quelt3DReplayEngine.kCmd_Context3D_drawTriangles

-- The frame's draw replayed and shown.
local function showDraw(frame)
  PanelProbe.select(frame)
  PanelProbe.waitReplay()
  local draw = PanelProbe.commandsOfType(list, drawType)[1]
  Check.isTrue(PanelProbe.chooseCommand(panel, draw), "the draw is listed")
  PanelProbe.waitReplay()
  Check.isTrue(Waiting.on(function() return simulator.image ~= nil end), "the view has the picture")
  Probe.settle()
  return draw
end

local function grab(name, draw)
  Probe.settle()
  Check.isTrue(Harness.grab(os.getenv("PROBE_PICTURE_DIR") .. "/" .. name .. ".png", view), "grabbed " .. name)
  Probe.line(string.format("grab %s %d", name, draw))
  Probe.rect("quelt3Dsimulator/screenDisplay")
  Probe.rect("quelt3Dsimulator/screenScrollView")
  local seen = view:GetViewedContentRectF()
  Probe.line(string.format("viewed %g %g %g %g", seen.left, seen.top, seen.width, seen.height))
end

-- Shrunk: the whole picture in the view below the header, square, drawn into the view's own rectangle.
preferences:set("Quelt3dSimulator.shrinkToFit", true)
local large = showDraw(2)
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
grab("large", large)

-- A picture under 50x50 is given a 50x50 area: at full size at its top left, shrunk to fit scaled into it.
local small = showDraw(3)
grab("small", small)
preferences:set("Quelt3dSimulator.shrinkToFit", true)
Probe.settle()
Probe.line("shrunk small")
Probe.rect("quelt3Dsimulator/screenScrollView")
Probe.line("done")
