-- What the 3D probes share: the rendering tab opened, frames selected, the list's rows and the replay waited for.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"

local PanelProbe = {}

function PanelProbe.run()
  return PeliscaApp.runManager:currentRun()
end

function PanelProbe.model()
  return PanelProbe.run():getQuelt3dReplayModel()
end

-- Reads the current run's frames and tells its navigation their count, as the timeline does, until it holds n.
function PanelProbe.waitFrames(n)
  Check.isTrue(Waiting.on(function()
    local run = PanelProbe.run()
    if not run then
      return false
    end
    run.runData:update()
    run.navigationState:setLastSegment(run.runData.numFrames)
    return run.navigationState.lastSegment >= n
  end, 30), "the run has " .. n .. " frames")
end

-- The rendering panel in front, once it has laid its list out.
function PanelProbe.openRendering()
  require("ui.WorkspaceUtils").jumpToTab("Quelt3dRendering")
  local Panel = require "panels.quelt3d.Quelt3dRenderingPanel"
  local panel = Waiting.on(function()
    local instance = Panel.testInstance
    return instance and instance.connected and instance.contentBounds and instance
  end)
  Check.isTrue(panel, "the rendering panel was made and laid out")
  return panel
end

-- Waits until the model's requested command has its result (a picture or a failure).
function PanelProbe.waitReplay()
  local Status = require("model.Quelt3dReplayModel").Status
  Check.isTrue(Waiting.on(function()
    local status = PanelProbe.model():getStatus()
    return status == Status.valid or status == Status.fetchFailed
  end, 60), "the replay ended")
  Probe.settle()
end

function PanelProbe.select(first, last)
  PanelProbe.run().navigationState:setSelection(first, last)
  Probe.settle()
end

-- The ids of the listed commands of a type, in list order.
function PanelProbe.commandsOfType(list, commandType)
  local ids = {}
  for _, command in ipairs(list.commands3d) do
    if command.commandType == commandType then
      ids[#ids + 1] = command.id
    end
  end
  return ids
end

-- The command id of the list's selected row, or nil.
function PanelProbe.selectedCommand(panel)
  local list = panel.commandListView
  local index = list:getSelectedViewIndex()
  local command = type(index) == "number" and list.commands3d[index]
  return command and command.id
end

-- Selects the list's row showing the command as a user's click does (the tree tells its selection) and gives the
-- list the keyboard; true when the command is listed.
function PanelProbe.chooseCommand(panel, commandId)
  local list = panel.commandListView
  for position, command in ipairs(list.commands3d) do
    if command.id == commandId then
      list.treeDisplay:UI_GainKeyboardFocus(0)
      list.treeDisplay:SelectRows({list.rowIDtoRow[tostring(position)]}, true, true)
      Probe.settle()
      return true
    end
  end
  return false
end

-- Selects the frame and the first of its draws (or the draw at `position` among them) and waits for its picture;
-- answers the draw's command id.
function PanelProbe.showDraw(panel, frame, position)
  local list, simulator = panel.commandListView, panel.simulatorView
  PanelProbe.select(frame)
  PanelProbe.waitReplay()
  local draw = PanelProbe.commandsOfType(list, Quelt3DReplayEngine.kCmd_Context3D_drawTriangles)[position or 1]
  Check.isTrue(PanelProbe.chooseCommand(panel, draw), "the draw is listed")
  PanelProbe.waitReplay()
  Check.isTrue(Waiting.on(function() return simulator.image ~= nil end), "the view has the picture")
  Probe.settle()
  return draw
end

-- Grabs the image view's scroll view into $PROBE_PICTURE_DIR/NAME.png; prints "grab NAME ID", Probe.rect lines of
-- the image view and its scroll view and "viewed L T W H" (the part of the picture the scroll view shows).
function PanelProbe.grab(panel, name, draw)
  local view = panel.simulatorView.screenScrollView
  Probe.settle()
  Check.isTrue(Harness.grab(os.getenv("PROBE_PICTURE_DIR") .. "/" .. name .. ".png", view), "grabbed " .. name)
  Probe.line(string.format("grab %s %d", name, draw))
  Probe.rect("quelt3Dsimulator/screenDisplay")
  Probe.rect("quelt3Dsimulator/screenScrollView")
  local seen = view:GetViewedContentRectF()
  Probe.line(string.format("viewed %g %g %g %g", seen.left, seen.top, seen.width, seen.height))
end

-- The cells the list's tree paints on its next repaint, each {text, colour, size, style} as handed to
-- DrawCellString (the method of every tree, wrapped for that repaint).
function PanelProbe.paintedCells(list)
  local tree = list.treeDisplay
  local methods = getmetatable(tree).__index
  local draw, cells = methods.DrawCellString, {}
  methods.DrawCellString = function(self, context, rect, text, colour, size, font, style)
    if self == tree then
      cells[#cells + 1] = {text = text, colour = colour, size = size, style = style}
    end
    return draw(self, context, rect, text, colour, size, font, style)
  end
  tree:UI_Invalidate()
  Check.isTrue(Waiting.on(function() return #cells > 0 end), "the list painted its rows")
  Probe.settle()
  methods.DrawCellString = draw
  return cells
end

-- The texts of the rendering panel's information sheet, joined.
function PanelProbe.sheetText(panel)
  return panel.infoSheet:UI_IsShown() and panel.infoSheet.label or ""
end

return PanelProbe
