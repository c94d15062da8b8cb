-- The sampler and memory-allocation tabs in the program: their toolbars and trees laid out, the data-quality face
-- in the window's pixels, an empty tree for an older script generation, the controls of deallocations.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Probe = require "lua.Probe"
local Workspace = require "qellua.qelWorkspace"
local PointF32 = require "vellam.PointF32"
local UIColors = require "ui.UIColors"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
-- The script tests' runs, which the program does not embed.
local Runs = dofile(here .. "../../../../scripts/tests/Runs.lua")
local folder = os.getenv("TMPDIR") or "/tmp"

local function open(module)
  local Panel = require("panels.callTree." .. module)
  Workspace.CreateTab(Panel.tabType)
  local panel = Waiting.on(function() return Panel.testInstance end)
  Check.isTrue(panel, "the panel was made")
  Check.isTrue(Waiting.on(function()
    local rect = panel.treeDisplay:UI_GetLocalRectF()
    return panel.treeDisplay:UI_IsShown() and rect.width > 0 and rect.height > 0
  end), "the tree was laid out")
  return panel
end

-- A current run with script 3, frame 1 selected.
local function currentRun(zq3)
  local runManager = Runs.clear()
  local run = runManager:addRun(Runs.make(2, {{frame = 2, type = "char", name = ".qvx.name", value = "movie.qvx"}}))
  runManager:updatePendingRuns()
  run.runData.zq3 = zq3
  runManager:setCurrentRun(run.id)
  run.navigationState:setSelection(1, 1)
  return run
end

-- Every run closed as Close All does (each counts as saved, so nothing is asked), which the open panels are told.
local function closeRuns()
  local runManager = PeliscaApp.runManager
  for _, run in ipairs(runManager.runs) do
    run.frameCountWhenLastSaved = TelemetryRun.numberOfFrames(run.id)
  end
  runManager:deleteAllRuns()
  Probe.settle()
end

-- A tree object whose root holds n samples and that binds no rows.
local function sampleTree(n)
  local root = {id = 1, functionName = "root", count = n, ownTime = 10 * n, cumulativeTime = 40 * n}
  return {
    getRootNode = function() return root end,
    getNode = function(_, id) return id == 1 and root or nil end,
    bindTree = function() return true end,
    unbindTree = function() end,
    setColumnSortMethods = function() end,
    updateFindResults = function() return 0 end,
    getFindResult = function() return nil end,
    release = function() end,
  }
end

-- The pixel {r, g, b} at (x, y) of what draw(context) paints on a transparent w x h surface.
local function drawnPixel(w, h, draw, x, y)
  local context, surface = Harness.supplier():CreateOffscreenSurface(w, h, false)
  draw(context)
  local path = folder .. "/sampler-face.png"
  Check.isTrue(surface:GetSurfaceImage():SaveAsPNG(path), "saved")
  surface:Release()
  context:Release()
  local reader = io.popen(string.format("python3 '%s../foundation/pixels.py' '%s'", here, path))
  local width = reader:read("*n", "*n")
  reader:read("*l")
  local wanted, index, pixel = y * width + x, 0, nil
  for line in reader:lines() do
    if index == wanted then
      pixel = {}
      for value in line:gmatch("%d+") do pixel[#pixel + 1] = tonumber(value) end
    end
    index = index + 1
  end
  reader:close()
  os.remove(path)
  return pixel and {pixel[1], pixel[2], pixel[3]}
end

-- A control's top left corner in the window.
local function origin(control)
  return control:UI_LocalToGlobalPointF(PointF32.new(0, 0))
end

-- The status whose face colour is nearest to the pixel.
local function nearestFace(pixel)
  local best, bestDistance
  for _, status in ipairs({"healthGood", "healthMedium", "healthBad"}) do
    local colour = UIColors[status]
    local d = 0
    for i, component in ipairs({colour.red, colour.green, colour.blue}) do
      d = d + (pixel[i] - component * 255) ^ 2
    end
    if not bestDistance or d < bestDistance then
      best, bestDistance = status, d
    end
  end
  return best
end

local tests = {}

tests[#tests + 1] = {
  name = "the trace log, heap graph and rendering tabs open with their views laid out",
  cases = {
    {module = "panels.userData.TraceLogPanel", views = {"timestampButton", "goToButton", "disabledView"}},
    {module = "panels.memory.HeapGraphPanel", views = {}},
    {module = "panels.displayList.RedrawnRegionsPanel", views = {"passList", "displayView", "treeDisplay"}},
  },
  run = function(case)
    local Panel = require(case.module)
    Workspace.CreateTab(Panel.tabType)
    local panel = Waiting.on(function() return Panel.instance end)
    Check.isTrue(panel, "the panel was made")
    for _, name in ipairs(case.views) do
      Check.isTrue(Waiting.on(function()
        local rect = panel[name]:UI_GetLocalRectF()
        return rect.width > 0 and rect.height > 0
      end), name .. " laid out")
    end
  end,
}

tests[#tests + 1] = {
  name = "the trace log's editor has no bookmark margin: its left margin is the text's own",
  run = function()
    local TraceLogPanel = require "panels.userData.TraceLogPanel"
    Workspace.CreateTab(TraceLogPanel.tabType)
    local panel = Waiting.on(function() return TraceLogPanel.instance end)
    Check.isTrue(panel and panel.editor, "the panel and its editor were made")
    Check.isTrue(panel.editor:GetTotalLeftMargin() <= 2, "left margin " .. panel.editor:GetTotalLeftMargin())
  end,
}

tests[#tests + 1] = {
  name = "a long log is built in slices over timer ticks and then shows the text a build at once makes",
  run = function()
    local TraceLogPanel = require "panels.userData.TraceLogPanel"
    local TraceText = require "panels.userData.TraceText"
    Workspace.CreateTab(TraceLogPanel.tabType)
    local panel = Waiting.on(function() return TraceLogPanel.instance end)
    local traces = {}
    for i = 1, 2500 do
      traces[i] = {trace = "step " .. i, timestamp = 1000 * math.floor(i / 2)}
    end
    local query, wholeLines, sliceMillis = TelemetryRun.queryTracesForFrame, TraceLogPanel.wholeLines,
      TraceLogPanel.sliceMillis
    TelemetryRun.queryTracesForFrame = function() return traces end
    TraceLogPanel.wholeLines, TraceLogPanel.sliceMillis = 100, 0
    local run = currentRun(true)
    run = PeliscaApp.runManager:findRun(run.id)
    run.navigationState:setSelection(1, 2)
    local pending = panel.textPending
    local ticks = 0
    local built = Waiting.on(function()
      ticks = ticks + 1
      return not panel.textPending
    end)
    TelemetryRun.queryTracesForFrame, TraceLogPanel.wholeLines, TraceLogPanel.sliceMillis = query, wholeLines,
      sliceMillis
    Check.isTrue(pending, "the selection left the text to the slices")
    Check.isTrue(built and ticks > 1, "built over the ticks")
    local text, lookup = TraceText.build(traces, PeliscaApp.preferences:get(TraceLogPanel.showTimestampsKey) == true)
    Check.equal(panel.editor:GetLineCount(), #traces)
    Check.equal(panel.editor:GetText(), text)
    Check.same(panel.traceLookup[2500], lookup[2500])
    closeRuns()
  end,
}

tests[#tests + 1] = {
  name = "each tab opens with its toolbar, header and tree laid out, the toolbar above the header",
  cases = {
    {module = "SamplerPanel", controls = {"orientationPopup", "expandAll"}},
    {module = "MemoryAllocationsPanel", controls = {"gcButton", "queryTypePopup", "orientationPopup", "gcFilterButton",
      "expandAll"}},
  },
  run = function(case)
    local panel = open(case.module)
    Probe.settle()
    local headerTop = origin(panel.headerDisplay).y
    local left = -1
    for _, name in ipairs(case.controls) do
      local control = panel[name] and (panel[name].control or panel[name]) or panel.toolbarButtons[1].button
      local at, rect = origin(control), control:UI_GetLocalRectF()
      Check.isTrue(control:UI_IsShown(), name .. " shown")
      Check.isTrue(at.x > left and at.y + rect.height <= headerTop + 1, name .. " in the row, above the header")
      left = at.x
    end
  end,
}

tests[#tests + 1] = {
  name = "an older script generation has no sampler or memory tree, and no face",
  run = function()
    local sampler, memory = open("SamplerPanel"), open("MemoryAllocationsPanel")
    currentRun(false)
    for _, panel in ipairs({sampler, memory}) do
      panel.lastUpdateTime = nil
      panel:recreateTree()
      Check.equal(panel.callTree, nil, panel.panelId)
    end
    Probe.settle()
    Check.equal(sampler.healthIndicator:UI_IsShown(), false, "no face")
    closeRuns()
  end,
}

tests[#tests + 1] = {
  name = "Close All drops the trees of the closed runs before the next paint",
  cases = {{module = "MetricSummaryPanel"}, {module = "SamplerPanel"}},
  run = function(case)
    local panel = open(case.module)
    local run = currentRun(true)
    run = PeliscaApp.runManager:findRun(run.id)
    run.navigationState:setSelection(1, 2)
    Check.isTrue(Waiting.on(function()
      Harness.pump()
      return panel.callTree ~= nil
    end), "the tree of the run")
    -- Saved as it stands: closing asks nothing.
    run.frameCountWhenLastSaved = TelemetryRun.numberOfFrames(run.id)
    PeliscaApp.runManager:deleteAllRuns()
    Probe.settle()
    local kept = panel.callTree
    require("ui.WorkspaceUtils").closeTab(panel:getTabType())
    Probe.settle()
    Check.equal(kept, nil, "no tree of a closed run")
  end,
}

tests[#tests + 1] = {
  name = "the face shows and its colour follows the sample count",
  cases = {
    {count = 0, status = "healthMedium"},
    {count = 24, status = "healthBad"},
    {count = 25, status = "healthMedium"},
    {count = 100, status = "healthGood"},
  },
  run = function(case)
    local panel = open("SamplerPanel")
    -- This panel's tree comes from a stand-in for the case.
    panel.getTree = function() return sampleTree(case.count) end
    currentRun(true)
    panel.lastUpdateTime = nil
    panel:recreateTree()
    panel.getTree = nil
    Check.isTrue(Waiting.on(function() return panel.callTreeRoot and panel.callTreeRoot.count == case.count end),
      "the tree came")
    Check.equal((panel:getHealthStatus()), case.status)
    Check.isTrue(Waiting.on(function() return panel.healthIndicator:UI_IsShown() end), "the face shows")
    Probe.settle()
    local rect = panel.healthIndicator:UI_GetLocalRectF()
    Check.same({rect.width, rect.height}, {14, 14})
    -- The frown's stroke reaches the centre row: the nearest face colour tells the face.
    local pixel = drawnPixel(14, 14, function(context) panel:drawHealthIndicator(context) end, 7, 7)
    Check.equal(nearestFace(pixel), case.status, "the face's colour at its centre")
    closeRuns()
  end,
}

tests[#tests + 1] = {
  name = "deallocations hide the orientation and the collected-objects filter and retitle the column",
  run = function()
    local panel = open("MemoryAllocationsPanel")
    local preferences = PeliscaApp.preferences
    local old = preferences:get("Tree.memoryallocations.queryType")
    preferences:set("Tree.memoryallocations.queryType", "deallocations")
    Probe.settle()
    local shown = {panel.orientationPopup.control:UI_IsShown(), panel.gcFilterButton:UI_IsShown()}
    local title = panel.headerDisplay:GetColumnName(panel.allocationsCol.id)
    preferences:set("Tree.memoryallocations.queryType", old)
    Probe.settle()
    Check.same(shown, {false, false})
    Check.equal(title, "Deallocations")
    Check.same({panel.orientationPopup.control:UI_IsShown(), panel.gcFilterButton:UI_IsShown()}, {true, true})
    Check.equal(panel.gcButton:UI_IsEnabled(), false, "no live runtime")
  end,
}

tests[#tests + 1] = {
  name = "a tab shown again takes the preferences changed while it was behind another: bottom-up retitles a column",
  run = function()
    local WorkspaceUtils = require "ui.WorkspaceUtils"
    local preferences = PeliscaApp.preferences
    local key = "Tree.sampler.inverted"
    local old = preferences:get(key)
    preferences:set(key, false)
    local panel = open("SamplerPanel")
    WorkspaceUtils.jumpToTab(panel:getTabType())
    Check.isTrue(Waiting.on(function() return panel.connected end), "in front")
    local function title()
      return panel.headerDisplay:GetColumnName(panel.totalTimeCol.id)
    end
    local topDown = title()
    -- The memory tab of the same group in front hides this one.
    WorkspaceUtils.jumpToTab(require("panels.callTree.MemoryAllocationsPanel").tabType)
    Check.isTrue(Waiting.on(function() return not panel.connected end), "behind")
    preferences:set(key, true)
    WorkspaceUtils.jumpToTab(panel:getTabType())
    Check.isTrue(Waiting.on(function() return panel.connected end), "in front again")
    local shown, wanted = title(), panel.totalTimeCol:getDisplayName()
    preferences:set(key, old)
    -- The tree the restored preference asks for is made before the next test.
    Check.isTrue(Waiting.on(function() return panel.pendingDataFunction == nil end), "the tree remade")
    Check.equal(topDown:match("^Total Time"), "Total Time", topDown)
    Check.equal(wanted:match("^Contribution"), "Contribution", wanted)
    Check.equal(shown, wanted)
  end,
}

tests[#tests + 1] = {
  name = "the cells of the rows selected at the tree's last paint take the theme's text colour",
  run = function()
    local Theme = require "qellua.qelTheme"
    local panel = open("SamplerPanel")
    local tree = panel.treeDisplay
    tree:RemoveAllRows()
    local rows = {}
    for id = 11, 13 do
      rows[#rows + 1] = tree:CreateAndAppendRow(nil, false, "row" .. id)
      rows[#rows]:SetNumericID(id)
    end
    tree:LayoutAfterAppendRow()
    -- The cell's colour as it reads on the tree's field.
    local teal = {red = 0, green = 0.5, blue = 0.5, alpha = 1}
    local shownTeal = UIColors.readable(teal)
    local function colours()
      Probe.settle()
      local got = {}
      for i, row in ipairs(rows) do
        got[i] = panel:selectedCellColor(row, teal) == shownTeal and "cell" or "theme"
      end
      return got
    end
    tree:SelectRows({rows[2]}, true, false)
    Check.same(colours(), {"cell", "theme", "cell"}, "one row selected without notice")
    tree:SelectRows({rows[1], rows[3]}, true, false)
    Check.same(colours(), {"theme", "cell", "theme"}, "the next paint follows the selection")
    Check.same(panel:selectedCellColor(rows[1], teal), Theme.GetColor(Theme.Color_TextOnDarkBackground))
    tree:RemoveAllRows()
    Probe.settle()
  end,
}

return tests
