-- The rendering tab over the panel scene (frames 2 to 4: clear, draw, present; frame 5: draws with other calls
-- between; frame 6: a draw without a program, which fails): lists, keys, options, find, the sheet and a grab.
-- Prints "row ...", "selected ...", "sheet ..." and "grab ..." lines for the test beside the drivers' output.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PanelProbe = require "quelt3d.PanelProbe"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(6)
local panel = PanelProbe.openRendering()
local list = panel.commandListView
local preferences = PeliscaApp.preferences
local drawType = Quelt3DReplayEngine.kCmd_Context3D_drawTriangles

local function printSelected(tag)
  Probe.line(string.format("selected %s %s", tag, tostring(PanelProbe.selectedCommand(panel))))
end

-- A range of frames lists nothing and asks for one frame.
PanelProbe.select(2, 3)
Check.equal(#PanelProbe.rows(list.treeDisplay), 0, "two frames list nothing")
Probe.line("sheet range " .. PanelProbe.sheetText(panel))

-- One frame: its commands, the model's command (the present) selected.
PanelProbe.select(5)
PanelProbe.waitReplay()
PanelProbe.printRows(panel, "row")
printSelected("frame")
Check.equal(PanelProbe.selectedCommand(panel), PanelProbe.model():getLastRequestedCommandId())

-- Space and Backspace step between draws only; Space on the last draw stays.
local draws = {}
for _, command in ipairs(list.commands3d) do
  if command.commandType == drawType then
    draws[#draws + 1] = command.id
  end
end
Check.isTrue(#draws >= 3, "frame 5 holds three draws")
Check.isTrue(PanelProbe.chooseCommand(panel, draws[#draws]), "the last draw is listed")
PanelProbe.waitReplay()
Check.equal(PanelProbe.model():getLastRequestedCommandId(), draws[#draws], "choosing a row asks for its command")
Check.isTrue(Harness.key("Space"), "a window took Space")
Probe.settle()
Check.equal(PanelProbe.selectedCommand(panel), draws[#draws], "Space on the last draw stays")
Check.isTrue(Harness.key("Backspace"), "a window took Backspace")
Check.isTrue(Waiting.on(function() return PanelProbe.selectedCommand(panel) == draws[#draws - 1] end),
  "Backspace went to the draw before, over the other calls")
printSelected("backspace")
Harness.key("Space")
Check.isTrue(Waiting.on(function() return PanelProbe.selectedCommand(panel) == draws[#draws] end), "Space went on")

-- Argument names: the list is rebuilt and keeps its command.
preferences:set("Quelt3dCommandList.verbose", true)
Probe.settle()
Check.equal(PanelProbe.selectedCommand(panel), draws[#draws], "verbose keeps the selection")
PanelProbe.printRows(panel, "verbose")
preferences:set("Quelt3dCommandList.verbose", false)
Probe.settle()

-- Find: the rows holding the text (without case), as plain text.
PeliscaApp.runManager:setFindText("DRAWTRIANGLES")
Probe.settle()
Check.equal(#list:findResults(), #draws, "the draws are found")
PeliscaApp.runManager:setFindText("draw(")
Check.equal(#list:findResults(), 0, "a pattern character is plain text")
PeliscaApp.runManager:setFindText("")

-- The first draw at full size, grabbed.
preferences:set("Quelt3dSimulator.shrinkToFit", false)
Check.isTrue(PanelProbe.chooseCommand(panel, draws[1]))
PanelProbe.waitReplay()
local simulator = panel.simulatorView
Check.isTrue(Waiting.on(function() return simulator.image ~= nil end), "the view has the picture")
Probe.settle()
local rect = panel.tabPanel:UI_LocalToGlobalRectF(
  simulator.screenDisplay:UI_LocalToGlobalRectF(simulator.screenScrollView:GetContentRectF()))
Check.isTrue(Harness.grab(os.getenv("PROBE_PICTURE")), "the window was grabbed")
Probe.line(string.format("grab %d %d %d %d %d", draws[1], rect.left, rect.top, rect.width, rect.height))
Probe.line("target " .. simulator.renderTargetText:GetLabelText())
preferences:set("Quelt3dSimulator.shrinkToFit", true)

-- A failing draw: its error at its frame, gone on another frame.
PanelProbe.select(6)
PanelProbe.waitReplay()
local failing
for _, command in ipairs(list.commands3d) do
  if command.commandType == drawType then
    failing = command.id
  end
end
PanelProbe.chooseCommand(panel, failing)
PanelProbe.waitReplay()
Check.isTrue(Waiting.on(function() return PanelProbe.sheetText(panel) ~= "" end), "the error shows")
Probe.line("sheet error " .. PanelProbe.sheetText(panel))
PanelProbe.select(5)
PanelProbe.waitReplay()
Check.equal(PanelProbe.sheetText(panel), "", "another frame shows no error")
-- The sheet beside the frames with 3D data, through a stand-in of the query (whose memory-limit flag the run never
-- sets): before the first frame, at and after the last one of a run stopped by the memory limit; the links go there.
local Panel = require "panels.quelt3d.Quelt3dRenderingPanel"
local query = Panel.frameRangeWith3dData
local cases = {
  {range = {3, 6, false}, frame = 2, text = "There are no Quelt3D commands on this frame. Go to frame 3 to view the first frame with data.", link = 3},
  {range = {2, 4, true}, frame = 4, text = "\226\128\162 The Quelt3D commands in this frame may be incomplete, because Pelisca's memory limit was reached.\n\226\128\162 You can increase this limit in Pelisca Preferences."},
  {range = {2, 4, true}, frame = 5, text = "\226\128\162 There are no Quelt3D commands after frame 4, because Pelisca's memory limit was reached.\n\226\128\162 You can increase this limit in Pelisca Preferences.", link = 4},
}
for _, case in ipairs(cases) do
  Panel.frameRangeWith3dData = function() return unpack(case.range) end
  PanelProbe.select(case.frame)
  Check.equal(PanelProbe.sheetText(panel), case.text)
  if case.link then
    panel.infoSheet.linkFunctions[1]()  -- the first link of the sheet
    Probe.settle()
    Check.equal(PanelProbe.run().navigationState.selectionStart, case.link, "the link went to the frame")
  end
end
Panel.frameRangeWith3dData = query

-- A cube texture's face is named.
Check.equal(require("panels.quelt3d.Quelt3dSimulatorPanel").renderTargetText(7, 3), "Texture 7 (negative Y)")
Probe.line("done")
