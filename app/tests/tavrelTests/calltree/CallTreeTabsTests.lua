-- The call-tree panels in the program's workspace: each tab opens with its tree and header, and lays them out in
-- the tab with no run open.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"

local function panelClass(module)
  return require("panels.callTree." .. module)
end

return {
  {
    name = "each call-tree tab opens with its controls laid out",
    cases = {
      {name = "Top Activities", module = "MetricSummaryPanel"},
      {name = "Activity Sequence", module = "MetricSequencePanel"},
      {name = "Tracer", module = "TracerPanel"},
    },
    run = function(case)
      local Panel = panelClass(case.module)
      -- The default layout may already hold the tab; otherwise this makes it.
      Workspace.CreateTab(Panel.tabType)
      local panel = Waiting.on(function() return Panel.testInstance end)
      Check.isTrue(panel, "the panel was made")
      Check.isTrue(panel.treeDisplay and panel.headerDisplay, "the tree and its header are in the tab")
      Check.isTrue(Waiting.on(function()
        local rect = panel.treeDisplay:UI_GetLocalRectF()
        return rect.width > 0 and rect.height > 0
      end), "the tree was laid out")
    end,
  },
}
