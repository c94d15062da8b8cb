-- Code editor tabs that go while they are in front: closed by their Window command, or dropped by Window > Workspace >
-- Restore of the built-in layout. Their editors are destroyed while they show.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local Workspace = require "qellua.qelWorkspace"

local ids = require("commands.AppCmdAttachment").commandIDs
local restoreWorkspace = 35120
local before = Support.folder .. "/before-editors.layout"

local function inFront(tabType)
  local shown, front = Workspace.TabIsShown(tabType)
  return shown and front
end

return {
  {
    name = "a code editor tab in front goes",
    cases = {
      {name = "Trace Log by Window > Trace Log", tabType = "TraceLog",
       close = function() Support.post(ids.WINDOW_TRACE_LOG) end},
      {name = "Quelt3D Program Editor by its Window command", tabType = "Quelt3dShaders",
       close = function() Support.post(ids.WINDOW_QUELT3D_SHADERS) end},
      {name = "Quelt3D Program Editor by Window > Workspace > Restore of the built-in layout", tabType = "Quelt3dShaders",
       close = function()
         Harness.respond(function(d)
           if d.kind == "input" then
             return "Default"
           end
         end)
         Support.post(restoreWorkspace)
       end},
    },
    run = function(case)
      Check.isTrue(Harness.saveWorkspace(before), "saved " .. before)
      WorkspaceUtils.jumpToTab(case.tabType)
      Check.isTrue(Waiting.on(function() return inFront(case.tabType) end), "in front")
      case.close()
      Check.isTrue(Waiting.on(function() return not inFront(case.tabType) end), "gone from the front")
      Check.isTrue(Harness.loadWorkspace(before), "the layout back")
    end,
  },
}
