-- A unit chosen in the View menu over the trees of a profiled capture and the rendering passes of a run: the rows in
-- view, the figures above them and the pass thumbnails are painted again in the new unit at once, with no other
-- change (of selection, scroll or size) to bring the next paint.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local Workspace = require "qellua.qelWorkspace"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local FormatUtils = require "util.FormatUtils"

local StatsFixture = dofile(TEST_ROOT .. "statistics/StatsFixture.lua")

-- The View menu's unit commands: their preference and value.
local commands = {
  micros = {id = 41001, key = "timeUnits"}, millis = {id = 41002, key = "timeUnits"},
  kilobytes = {id = 41003, key = "memoryUnits"}, megabytes = {id = 41004, key = "memoryUnits"},
  bytes = {id = 41005, key = "memoryUnits"},
}

-- Every frame of a new profiled capture (a single frame for panels that show one), current.
local function profiledRun(single)
  local run = Support.openProfiled("units", 12)
  if single then
    run.navigationState:setSelection(3, 3)
  else
    run.navigationState:selectAll()
  end
  return run
end

-- A run whose frames each hold a rendering pass, the last frame selected.
local function passesRun()
  local run = StatsFixture.current({3000, 3000, 3000}, nil, {".player.timer", ".rend"})
  run.navigationState:setSelection(3, 3)
  return run
end

local function panelIn(tabType, module)
  if not Workspace.FindFirstTabByType(tabType) then
    Workspace.CreateTab(tabType)
  end
  WorkspaceUtils.jumpToTab(tabType)
  local Panel = require(module)
  local panel = Waiting.on(function() return Panel.instance and Panel.instance.connected and Panel.instance end)
  Check.isTrue(panel, tabType .. " is shown")
  return panel
end

-- The texts of the tree's rows in view, each cell's parts (value and percentage) apart, as the panel gives them.
local function rowTexts(panel)
  local tree, header = panel.treeDisplay, panel.headerDisplay
  local texts = {}
  for _, row in ipairs(tree:GetVisibleRows() or {}) do
    for position = 1, header:GetCountOfColumns() do
      local text = panel:getCellTextAndColor(row, position)
      for part in tostring(text or ""):gmatch("[^\t]+") do
        texts[#texts + 1] = part
      end
    end
  end
  return texts
end

-- The figures above a call tree, as they are laid out.
local function figureTexts(panel)
  local texts = {}
  for _, segment in ipairs(panel.headerSegments or {}) do
    texts[#texts + 1] = segment[1]
  end
  return texts
end

-- Each pass thumbnail's time.
local function passTexts(panel)
  local texts = {}
  for _, pass in ipairs(panel.renderingPasses or {}) do
    local root = pass:getNode(1)
    texts[#texts + 1] = FormatUtils.numberToUnitString(root and root.cumulativeTime or 0, true, "time")
  end
  return texts
end

-- The texts wanted, against the view that draws them.
local function wanted(panel, pieces)
  local views = {}
  for _, piece in ipairs(pieces) do
    views[#views + 1] = {view = panel[piece.view], texts = piece.texts(panel)}
  end
  return views
end

-- The wanted texts missing from what their views drew in their last paint, "" when none is.
local function missing(views)
  local gaps = {}
  for _, entry in ipairs(views) do
    local drawn = {}
    for _, string in ipairs(Harness.drawnStrings(entry.view)) do
      drawn[string.text] = true
    end
    for _, text in ipairs(entry.texts) do
      if not drawn[text] then
        gaps[#gaps + 1] = text
      end
    end
  end
  return table.concat(gaps, " | ")
end

local treePieces = {{view = "treeDisplay", texts = rowTexts}, {view = "totalTimeLabel", texts = figureTexts}}
local passPieces = {{view = "treeDisplay", texts = rowTexts}, {view = "passList", texts = passTexts}}

return {
  {
    name = "a unit command repaints every shown cell, figure and thumbnail in its unit",
    cases = {
      {name = "Ombrel, Microseconds", tab = "Sampler", module = "panels.callTree.SamplerPanel", from = "millis",
        to = "micros", run = profiledRun, pieces = treePieces},
      {name = "Top Activities, Milliseconds", tab = "MetricSummary", module = "panels.callTree.MetricSummaryPanel",
        from = "micros", to = "millis", run = profiledRun, pieces = treePieces},
      {name = "Activity Sequence, Microseconds", tab = "MetricSequence",
        module = "panels.callTree.MetricSequencePanel", from = "millis", to = "micros",
        run = function() return profiledRun(true) end, pieces = treePieces},
      {name = "Memory Allocations, Bytes", tab = "MemoryAllocations",
        module = "panels.callTree.MemoryAllocationsPanel", from = "kilobytes", to = "bytes", run = profiledRun,
        pieces = treePieces},
      {name = "Memory Allocations, Megabytes", tab = "MemoryAllocations",
        module = "panels.callTree.MemoryAllocationsPanel", from = "bytes", to = "megabytes", run = profiledRun,
        pieces = treePieces},
      {name = "DisplayList Rendering, Microseconds", tab = "RedrawnRegions",
        module = "panels.displayList.RedrawnRegionsPanel", from = "millis", to = "micros", run = passesRun,
        pieces = passPieces},
    },
    run = function(case)
      local preferences = PeliscaApp.preferences
      local command = commands[case.to]
      local kept = preferences:get(command.key)
      preferences:set(command.key, case.from)
      local panel = panelIn(case.tab, case.module)
      case.run()
      Harness.recordDrawing(true)
      local old = Waiting.on(function()
        Harness.pump()
        Harness.paint()
        local views = wanted(panel, case.pieces)
        return panel.pendingDataFunction == nil and #(panel.treeDisplay:GetVisibleRows() or {}) > 0
          and missing(views) == "" and views
      end)
      Check.isTrue(old, "the rows painted in " .. case.from)
      local before = {}
      for _, entry in ipairs(old) do
        for _, text in ipairs(entry.texts) do
          before[text] = true
        end
      end
      -- The menu's command, outside the case as a user's choice comes; then only what the program paints itself.
      Support.post(command.id)
      Check.isTrue(Waiting.on(function() return preferences:get(command.key) == case.to end), case.to .. " chosen")
      local views = wanted(panel, case.pieces)
      local gaps = Waiting.on(function()
        Harness.pump()
        return missing(views) == "" or nil
      end, 3) and "" or missing(views)
      Harness.recordDrawing(false)
      preferences:set(command.key, kept)
      local changed = 0
      for _, entry in ipairs(views) do
        for _, text in ipairs(entry.texts) do
          changed = changed + (before[text] and 0 or 1)
        end
      end
      Check.isTrue(changed > 0, "the unit changes texts in view")
      Check.equal(gaps, "", "texts not painted in " .. case.to)
    end,
  },
}
