-- The rendering tab over the panel scene (frames 2 to 4: clear, draw, present; frame 5: draws with other calls
-- between; frame 6: a draw without a program, which fails): lists, keys, options, find, the progress bar, the sheet
-- and a grab. Prints Probe.rows and Probe.texts sections after "section NAME" lines, "first ID" (the frame's first
-- command), "selected ..." and "grab ..." lines for the test beside the drivers' output.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PanelProbe = require "quelt3d.PanelProbe"
local UIColors = require "ui.UIColors"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(6)
local panel = PanelProbe.openRendering()
local list = panel.commandListView
local simulator = panel.simulatorView
local preferences = PeliscaApp.preferences
local drawType = Quelt3DReplayEngine.kCmd_Context3D_drawTriangles

local function section(name)
  Probe.line("section " .. name)
end

-- A range of frames lists nothing and asks for one frame.
Probe.select(2, 3)
section("range")
Probe.rows("Quelt3dRendering")
Probe.texts("Quelt3dRendering")

-- One frame: its commands, the model's command (the present) selected.
Probe.select(5)
PanelProbe.waitReplay()
Probe.line("first " .. list.commands3d[1].id)
section("plain")
Probe.rows("Quelt3dRendering")
Check.equal(PanelProbe.selectedCommand(panel), PanelProbe.model():getLastRequestedCommandId())

-- Space and Backspace step between draws only; Space on the last draw stays.
local draws = PanelProbe.commandsOfType(list, drawType)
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
Harness.key("Space")
Check.isTrue(Waiting.on(function() return PanelProbe.selectedCommand(panel) == draws[#draws] end), "Space went on")

-- The list with the last draw selected, grabbed: "list client W H", "list field R G B" (the theme's tab background),
-- the list's client rectangle ("list rect L T W H") and the selected row's cell in it ("list selected TOP HEIGHT
-- WIDTH"), "list grab PATH".
Check.isTrue(Probe.window(1200, 800), "resized")
local tree = list.treeDisplay
local selectedRow = (tree:GetSelectedRows() or {})[1]
tree:ScrollRowIntoView(selectedRow, false)
Probe.settle()
local rowTop, rowBottom
local bounds = tree:UI_GetLocalRectF()
for y = 0, bounds.height - 1 do
  local row = tree:FindCellAtPoint(require("vellam.PointF32").new(20, y + 0.5))
  if row and row:GetID() == selectedRow:GetID() then
    rowTop, rowBottom = rowTop or y, y
  end
end
Check.isTrue(rowTop ~= nil, "the selected row shows")
local Theme = require "qellua.qelTheme"
local field = Theme.GetColor(Theme.Color_TabBackground)
Probe.line("list client 1200 800")
Probe.line(string.format("list field %d %d %d", math.floor(field.red * 255 + 0.5), math.floor(field.green * 255 + 0.5),
  math.floor(field.blue * 255 + 0.5)))
Probe.line(string.format("list rect %g %g %g %g", Harness.clientRect(tree)))
Probe.line(string.format("list selected %d %d %d", rowTop, rowBottom - rowTop + 1, tree:GetColumnWidth(1)))
local listGrab = os.getenv("PROBE_PICTURE") .. ".list.png"
Check.isTrue(Harness.grab(listGrab), "the window was grabbed")
Probe.line("list grab " .. listGrab)

-- Argument names: the list is rebuilt and keeps its command.
preferences:set("Quelt3dCommandList.verbose", true)
Probe.settle()
Check.equal(PanelProbe.selectedCommand(panel), draws[#draws], "verbose keeps the selection")
section("verbose")
Probe.rows("Quelt3dRendering")
preferences:set("Quelt3dCommandList.verbose", false)
Probe.settle()

-- Find: the rows holding the text (without case), as plain text.
PeliscaApp.runManager:setFindText("DRAWTRIANGLES")
Probe.settle()
Check.equal(#list:findResults(), #draws, "the draws are found")
-- Painted: the rows without the text dimmed, the highlighted result (the second draw) bold at size 13.
PanelProbe.run().navigationState:setFindHighlight(list:getPanelId(), 2)
Probe.settle()
local dimmed, bold = 0, {}
local dim = UIColors.readable(UIColors.categoryDisabledText)
for _, cell in ipairs(PanelProbe.paintedCells(list)) do
  local found = cell.text:lower():find("drawtriangles", 1, true) ~= nil
  if cell.colour == dim then
    Check.isTrue(not found, "a found row is not dimmed: " .. cell.text)
    dimmed = dimmed + 1
  else
    Check.isTrue(found, "a row without the text is dimmed: " .. cell.text)
  end
  if cell.style == "Bold" then
    Check.equal(cell.size, 13, "the highlighted row's size")
    bold[#bold + 1] = cell.text
  end
end
Check.isTrue(dimmed > 0, "rows were dimmed")
local highlighted = list:getCellTextAndColor(list.rowIDtoRow[tostring(list:findResults()[2])], 1)
Check.isTrue(#bold > 0, "the highlighted result is bold")
for _, cellText in ipairs(bold) do
  Check.equal(cellText, highlighted, "the highlighted result alone is bold")
end
PeliscaApp.runManager:setFindText("draw(")
Check.equal(#list:findResults(), 0, "a pattern character is plain text")
PeliscaApp.runManager:setFindText("")

-- The progress bar: a replay held back shows it once half a second has passed; one that ends sooner never does,
-- and no pending timer shows it later. (The window system's timers may fire up to 5 % early.)
local delay = 0.5 * 0.95
local model = PanelProbe.model()
local held, handleIdle = true, model.handleIdle
model.handleIdle = function(self)
  if not held then
    return handleIdle(self)
  end
end
local shown = simulator.image
Check.isTrue(shown ~= nil, "the last draw's picture shows")
local asked = Harness.now()
Check.isTrue(PanelProbe.chooseCommand(panel, draws[1]))
Check.isTrue(Waiting.on(function() return simulator.progressBar:UI_IsShown() end), "a held replay shows the bar")
Check.isTrue(Harness.now() - asked >= delay, "not before half a second")
Check.isTrue(simulator.image == shown, "the old picture shows while the replay waits")
held = false
PanelProbe.waitReplay()
Check.isTrue(not simulator.progressBar:UI_IsShown(), "the bar goes with the picture")
model.handleIdle = nil
local function watchReplay(command)
  local started = Harness.now()
  PanelProbe.chooseCommand(panel, command)
  local Status = model.Status
  Check.isTrue(Waiting.on(function()
    if simulator.progressBar:UI_IsShown() then
      Check.isTrue(Harness.now() - started >= delay, "the bar showed within half a second")
    end
    return model:getStatus() == Status.valid
  end, 60), "the replay ended")
  Probe.settle()
  Check.isTrue(not simulator.progressBar:UI_IsShown() and simulator.timerId == nil, "no bar, none to come")
end
watchReplay(draws[2])
watchReplay(draws[3])

-- A replay that fails (a stand-in of the engine gives no picture): the old picture goes, the background alone shows.
model.handleIdle = function(self)
  if self.imageStatus == model.Status.waiting then
    self:setImageAndNotify(nil, nil, nil, model.Status.fetchFailed, nil)
  end
end
Check.isTrue(simulator.image ~= nil, "a picture shows")
Check.isTrue(PanelProbe.chooseCommand(panel, draws[2]))
Check.isTrue(Waiting.on(function() return model:getStatus() == model.Status.fetchFailed end), "the replay failed")
Probe.settle()
Check.isTrue(simulator.image == nil and not simulator.renderTargetLabel:UI_IsShown(), "no picture, no render target")
model.handleIdle = nil

-- The first draw at full size, grabbed with its place in the window.
preferences:set("Quelt3dSimulator.shrinkToFit", false)
Check.isTrue(PanelProbe.chooseCommand(panel, draws[1]))
PanelProbe.waitReplay()
Check.isTrue(Waiting.on(function() return simulator.image ~= nil end), "the view has the picture")
Probe.settle()
Check.isTrue(Harness.grab(os.getenv("PROBE_PICTURE"), Probe.node("quelt3Dsimulator/screenDisplay")),
  "the window was grabbed")
Probe.line("grab " .. draws[1])
Probe.rect("quelt3Dsimulator/screenDisplay")
section("picture")
Probe.texts("Quelt3dRendering")
preferences:set("Quelt3dSimulator.shrinkToFit", true)

-- A failing draw: its error at its frame, gone on another frame.
Probe.select(6)
PanelProbe.waitReplay()
local failing = PanelProbe.commandsOfType(list, drawType)
PanelProbe.chooseCommand(panel, failing[#failing])
PanelProbe.waitReplay()
Check.isTrue(Waiting.on(function() return PanelProbe.sheetText(panel) ~= "" end), "the error shows")
Probe.line("sheet error " .. PanelProbe.sheetText(panel))
Probe.select(5)
PanelProbe.waitReplay()
Check.equal(PanelProbe.sheetText(panel), "", "another frame shows no error")

-- A run opened from a file and marked as recording in standby (as a saved standby run is): its link finds no
-- builder, the mark clears and the sheet moves on to its next case (here none).
local fileRun = PanelProbe.run()
fileRun.quelt3DStandbyMode = true
panel:updateInfoSheet()
Probe.settle()
Check.equal(PanelProbe.sheetText(panel), "Quelt3D recording is in delayed mode. Click here to start recording.")
panel.infoSheet.linkFunctions[1]()
Probe.settle()
Check.isTrue(not fileRun.quelt3DStandbyMode, "the mark cleared")
Check.equal(PanelProbe.sheetText(panel), "", "the sheet moved on")

-- The sheet beside the frames with 3D data, through a stand-in of the query (whose memory-limit flag the run never
-- sets): before the first frame, at and after the last one of a run stopped by the memory limit. The frame links go
-- there, the limit's link opens the preferences on their first page (a stand-in of the dialog counts it).
local Panel = require "panels.quelt3d.Quelt3dRenderingPanel"
local query = Panel.frameRangeWith3dData
local shown = {}
local dialog = package.loaded["commands.PreferencesDialog"]
package.loaded["commands.PreferencesDialog"] = {new = function()
  return {showDialog = function(_, page) shown[#shown + 1] = page end}
end}
local limit = "\226\128\162 You can increase this limit in Pelisca Preferences."
local cases = {
  {range = {3, 6, false}, frame = 2, links = {3},
   text = "There are no Quelt3D commands on this frame. Go to frame 3 to view the first frame with data."},
  {range = {2, 4, true}, frame = 4, links = {"preferences"},
   text = "\226\128\162 The Quelt3D commands in this frame may be incomplete, because Pelisca's memory limit was reached.\n" .. limit},
  {range = {2, 4, true}, frame = 5, links = {4, "preferences"},
   text = "\226\128\162 There are no Quelt3D commands after frame 4, because Pelisca's memory limit was reached.\n" .. limit},
}
for _, case in ipairs(cases) do
  Panel.frameRangeWith3dData = function() return unpack(case.range) end
  Probe.select(case.frame)
  Check.equal(PanelProbe.sheetText(panel), case.text)
  for n, link in ipairs(case.links) do
    local before = #shown
    panel.infoSheet.linkFunctions[n]()
    Probe.settle()
    if link == "preferences" then
      Check.equal(#shown, before + 1, "the limit's link opened the preferences")
      Check.equal(shown[#shown], 1, "on their first page")
    else
      Check.equal(PanelProbe.run().navigationState.selectionStart, link, "the link went to the frame")
    end
  end
end
Panel.frameRangeWith3dData = query
package.loaded["commands.PreferencesDialog"] = dialog

-- A cube texture's face is named.
Check.equal(require("panels.quelt3d.Quelt3dSimulatorPanel").renderTargetText(7, 3), "Texture 7 (negative Y)")
Probe.line("done")
