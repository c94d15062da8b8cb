-- The call-tree panels in the program's workspace: each tab opens with its tree and header, and lays them out in
-- the tab with no run open; a name of a megabyte costs a repaint little more than a short one.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Schedstat = require "lua.Schedstat"
local Workspace = require "qellua.qelWorkspace"

local function panelClass(module)
  return require("panels.callTree." .. module)
end

local StatsFixture = dofile(TEST_ROOT .. "statistics/StatsFixture.lua")

-- The seconds the main thread has run on a processor; the clock where the system does not count them. A loaded
-- machine makes a paint wait for a processor, not run longer.
local function secondsRun()
  return Schedstat.read() or Harness.now()
end

-- Seconds a paint of the windows runs with the tree invalidated, the least of five.
local function repaintSeconds(panel)
  local least = math.huge
  for _ = 1, 5 do
    panel.treeDisplay:UI_Invalidate()
    local start = secondsRun()
    Harness.paint()
    least = math.min(least, secondsRun() - start)
  end
  return least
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
  {
    name = "a name of a megabyte is cut to its cell: the tree repaints within a few times the time of a short name",
    run = function()
      local Panel = panelClass("MetricSummaryPanel")
      require("ui.WorkspaceUtils").jumpToTab(Panel.tabType)
      local panel = Waiting.on(function() return Panel.testInstance end)
      Check.isTrue(panel, "the panel was made")
      -- Frames half in a timer, half in a span of the name; the tree shows the name's row.
      local function repaint(name)
        local run = StatsFixture.current({2000, 2000, 2000}, nil, {".player.timer", name})
        run.navigationState:setSelection(1, 3)
        Check.isTrue(Waiting.on(function()
          local root = panel.callTree and panel.callTreeRoot
          return root and panel.currentRunId == run.id and panel.treeDisplay:GetRowByNumericId(2) ~= nil
        end), "the tree of the run")
        return repaintSeconds(panel)
      end
      local short = repaint("Nerval.paint")
      local long = repaint("Nerval." .. string.rep("p", 1048576))
      -- Cutting first keeps the long name's repaint near the short one's; measuring it whole took a hundred times
      -- as long.
      Check.isTrue(long < 10 * short + 0.05, string.format("%.3f s with the long name, %.3f s with the short", long,
        short))
    end,
  },
}
