-- A call-tree panel shown again for a run made current again, by Ctrl+` twice or by Save As (which announces the run
-- again), keeps the order its header shows, over two profiled captures the program opened.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local Probe = require "lua.Probe"
local Workspace = require "qellua.qelWorkspace"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local FileCommands = require "commands.FileCommands"

local function runManager()
  return PeliscaApp.runManager
end

-- The rows' node ids in display order, each row followed by its children.
local function shownOrder(tree)
  local order = {}
  local function walk(rows)
    for _, row in ipairs(rows or {}) do
      order[#order + 1] = row:GetNumericID()
      walk(row:GetChildRowsInDisplayedOrder())
    end
  end
  walk(tree:GetTopLevelRows())
  return order
end

-- The header's sort column and direction.
local function headerSort(panel)
  local header = panel.headerDisplay
  return {header:GetColumnName(header:GetSortColumn()), header:IsSortDirectionAscending()}
end

-- The panel's tab in front, made when the workspace has none.
local function shownPanel(module)
  local Panel = require("panels.callTree." .. module)
  if not Workspace.FindFirstTabByType(Panel.tabType) then
    Workspace.CreateTab(Panel.tabType)
  end
  WorkspaceUtils.jumpToTab(Panel.tabType)
  local panel = Waiting.on(function() return Panel.instance and Panel.instance.connected and Panel.instance end)
  Check.isTrue(panel, module .. " is shown")
  return panel
end

-- Counts the panel's tree redraws from now on; the count so far, and the end of the counting.
local function countRedraws(panel)
  local count, redraw = 0, panel.redrawTree
  panel.redrawTree = function(...)
    count = count + 1
    return redraw(...)
  end
  return function() return count end, function() panel.redrawTree = nil end
end

-- The panel's tree of the run once it is bound and shows rows of which some share a parent, so that an order shows.
local function treeOf(panel, run)
  return Waiting.on(function()
    local rows = panel.currentRunId == run.id and panel.pendingDataFunction == nil and panel.callTree
      and panel.treeDisplay:GetTopLevelRows()
    return rows and #shownOrder(panel.treeDisplay) > 2
  end)
end

local ways = {
  {name = "Ctrl+` twice", act = function(run)
    Check.isTrue(Support.keys("ctrl+grave"), "xdotool typed Ctrl+`")
    Check.isTrue(Waiting.on(function() return runManager():currentRun() ~= run end), "the other run came")
    Check.isTrue(Support.keys("ctrl+grave"), "xdotool typed Ctrl+` again")
  end},
  {name = "Save As", act = function(run)
    local target = Support.folder .. "/sorted-copy.kvl"
    Harness.respond(function(d) return d.kind == "save" and target or nil end)
    Check.isTrue(Support.keys("ctrl+shift+s"), "xdotool typed Ctrl+Shift+S")
    Check.isTrue(Waiting.on(function() return run.savedAs == target end), "saved as " .. target)
  end},
}

local panels = {
  {name = "Top Activities", module = "MetricSummaryPanel"},
  -- Aggregated: a sequenced tracer shows one frame only.
  {name = "Tracer", module = "TracerPanel", preferences = {["Tree.tracer.aggregate"] = true}},
  {name = "Ombrel", module = "SamplerPanel"},
  {name = "Memory Allocations", module = "MemoryAllocationsPanel"},
}

local cases = {}
for _, panel in ipairs(panels) do
  for _, way in ipairs(ways) do
    cases[#cases + 1] = {name = panel.name .. ", " .. way.name, module = panel.module, way = way,
      preferences = panel.preferences or {}}
  end
end

return {
  {
    name = "a call-tree panel of a run made current again keeps the order its header shows",
    cases = cases,
    run = function(case)
      Support.closeAll()
      local preferences, before = PeliscaApp.preferences, {}
      for key, value in pairs(case.preferences) do
        before[key] = preferences:get(key)
        preferences:set(key, value)
      end
      local first, second = Support.kvl("sortFirst", 6, true), Support.kvl("sortSecond", 6, true)
      Check.isTrue(FileCommands.openFile(second), "opened the second")
      Check.isTrue(FileCommands.openFile(first), "opened the first")
      local run = runManager():currentRun()
      Check.isTrue(run and run.savedAs == first, "the first is current")
      local panel = shownPanel(case.module)
      run.navigationState:selectAll()
      Check.isTrue(treeOf(panel, run), "the tree of every frame")
      Probe.settle()
      local sort, order = headerSort(panel), shownOrder(panel.treeDisplay)
      local redraws, stopCounting = countRedraws(panel)
      case.way.act(run)
      local again = Waiting.on(function() return runManager():currentRun() == run and redraws() > 0 end)
        and treeOf(panel, run)
      stopCounting()
      Probe.settle()
      local sortAgain, orderAgain = headerSort(panel), shownOrder(panel.treeDisplay)
      for key, value in pairs(before) do
        preferences:set(key, value)
      end
      Check.isTrue(again, "the panel showed the run again")
      Check.same(sortAgain, sort, "the header")
      Check.same(orderAgain, order, "the rows in the header's order")
    end,
  },
}
