-- The call-tree panels over a stand-in tree control and tree objects: throttled updates on a controllable clock,
-- row state per run and selection, find colouring and highlight, column widths, the panels' queries and filters.
local Check = require "tests.Check"
local Runs = require "tests.Runs"
local TreeBase = require "panels.callTree.TreeBase"
local MetricSummaryPanel = require "panels.callTree.MetricSummaryPanel"
local MetricSequencePanel = require "panels.callTree.MetricSequencePanel"
local TracerPanel = require "panels.callTree.TracerPanel"
local UIColors = require "ui.UIColors"

-- A row of the stand-in control.
local Row = {}
Row.__index = Row
function Row:GetNumericID() return self.id end
function Row:GetParentRow() return self.parent end
function Row:GetChildRowsInDisplayedOrder() return self.children end

-- The stand-in multi-column tree: rows by numeric id, open and selected flags, the rows scrolled to.
local Control = {}
Control.__index = Control

local function newControl()
  return setmetatable({top = {}, byId = {}, selected = {}, scrolled = {}, sorted = 0, visibleLimit = math.huge}, Control)
end

function Control:addRow(parent, id, open)
  local row = setmetatable({id = id, parent = parent, children = {}, open = open}, Row)
  table.insert(parent and parent.children or self.top, row)
  self.byId[id] = row
  return row
end

function Control:RemoveAllRows() self.top, self.byId, self.selected = {}, {}, {} end
function Control:SortTree() self.sorted = self.sorted + 1 end
function Control:ExecuteFunctionInDeferredLayoutMode(f) f() end
function Control:GetRowByNumericId(id) return self.byId[id] end
function Control:ScrollRowIntoView(row, toTop) table.insert(self.scrolled, {row.id, toTop}) end
function Control:OpenRow(row) row.open = true end
function Control:IsRowOpen(row) return row.open end
function Control:SelectRows(rows) self.selected = rows end
function Control:SelectAllRows() self.allSelected = true end
function Control:GetSelectedRows() return self.selected end
function Control:GetTopLevelRows() return self.top end
function Control:UI_Invalidate() end

-- Rows in display order (pre-order through open rows).
function Control:displayed()
  local list = {}
  local function walk(rows)
    for _, row in ipairs(rows) do
      list[#list + 1] = row
      if row.open then walk(row.children) end
    end
  end
  walk(self.top)
  return list
end

function Control:IsRowVisible(row)
  for i, shown in ipairs(self:displayed()) do
    if shown == row then return i <= self.visibleLimit end
  end
  return false
end

function Control:GetOpenedRows()
  local list = {}
  for _, row in ipairs(self:displayed()) do
    if row.open then list[#list + 1] = row end
  end
  return list
end

function Control:GetNumOpenedRows() return #self:displayed() end
function Control:GetVisibleRows() return {self:displayed()[self.firstVisible or 1]} end

local function newHeader()
  return {sortColumn = 3, ascending = false,
    GetSortColumn = function(self) return self.sortColumn end,
    IsSortDirectionAscending = function(self) return self.ascending end,
    GetIndexOfColumn = function(_, id) return id end,
    GetCountOfColumns = function() return 0 end,
    GetColumnAt = function(_, position) return position end,
    SetSortColumn = function(self, id) self.sortColumn = id end,
    SetSortDirection = function(self, ascending) self.ascending = ascending end,
    SetColumnName = function() end}
end

-- A stand-in tree object over nodes {id, name, parent, time}; binding makes one row per node, open when asked.
local function newTreeObject(nodes)
  local tree = {binds = 0, released = false, nodes = {}, results = {}}
  local root = {id = 1, functionName = "root", count = 1, cumulativeTime = 0, ownTime = 0}
  tree.nodes[1] = root
  for _, n in ipairs(nodes) do
    local node = {id = n[1], functionName = n[2], parentId = n[3] or 1, count = 1, cumulativeTime = n[4] or 10, ownTime = n[4] or 10}
    tree.nodes[node.id] = node
    if node.parentId == 1 then root.cumulativeTime = root.cumulativeTime + node.cumulativeTime end
  end
  function tree:bindTree(control, showSmall, total, open)
    self.control, self.binds, self.boundOpen = control, self.binds + 1, open
    local rows = {}
    for _, n in ipairs(nodes) do
      rows[n[1]] = control:addRow(rows[n[3] or 1], n[1], open)
    end
    return true
  end
  function tree:unbindTree() self.control = nil end
  function tree:getRootNode() return root end
  function tree:getNode(id) return self.nodes[id] end
  function tree:setColumnSortMethods(methods) self.sortMethods = methods end
  function tree:release() self.released = true end
  function tree:updateFindResults(text, callback)
    self.results = {}
    for _, row in ipairs(self.control and self.control:displayed() or {}) do
      local display = callback(self.nodes[row.id], row.id)
      if display:upper():find(text:upper(), 1, true) then
        self.results[#self.results + 1] = row.id
      end
    end
    return #self.results
  end
  function tree:getFindResult(index)
    local id = self.results[index + 1]
    return id and {GetNumericID = function() return id end}
  end
  return tree
end

-- A panel over the stand-in control whose getTree answers from the table of trees by "first-last", counting calls.
local function panelOver(trees, now)
  local panel = TreeBase:new("summary")
  panel.functionCol = require("panels.callTree.TreeColumns").FunctionCol:new(panel)
  panel.allColumns = {panel.functionCol}
  panel.treeDisplay, panel.headerDisplay = newControl(), newHeader()
  panel.builds = {}
  panel.clock = now or {ms = 0}
  function panel:currentTimeMillis() return self.clock.ms end
  function panel:getTree(runId, first, last)
    local key = first .. "-" .. last
    table.insert(self.builds, key)
    return trees[key]
  end
  return panel
end

local function committedRun(runManager, frames)
  local run = runManager:addRun(Runs.make(frames, {{frame = 2, type = "char", name = ".qvx.name", value = "movie.qvx"}}))
  runManager:updatePendingRuns()
  return run
end

-- A current run of `frames` frames with the selection first..last.
local function currentRun(frames, first, last)
  local runManager = Runs.clear()
  local run = committedRun(runManager, frames)
  runManager:setCurrentRun(run.id)
  run.navigationState:setSelection(first, last)
  return run, runManager
end

local function select(run, first, last)
  run.navigationState:setSelection(first, last)
end

local nodes = {{2, ".alpha"}, {3, ".beta", 2}, {4, ".gamma"}, {5, ".delta", 4}}

return {
  {
    name = "selection changes within 500 ms build once, for the last; the same frames build nothing",
    run = function()
      local run = currentRun(6, 1, 1)
      local trees = {["1-1"] = newTreeObject(nodes), ["2-2"] = newTreeObject(nodes), ["3-3"] = newTreeObject(nodes)}
      local panel = panelOver(trees)
      panel.connected = true
      panel:recreateTree()
      Check.same(panel.builds, {"1-1"}, "the first update runs at once")
      panel.clock.ms = 100
      select(run, 2, 2)
      panel:handleSelectionChanged()
      panel.clock.ms = 300
      select(run, 3, 3)
      panel:handleSelectionChanged()
      Check.same(panel.builds, {"1-1"}, "later ones wait for the timer")
      panel.clock.ms = 520
      panel:handleUpdateTimer()
      Check.same(panel.builds, {"1-1", "3-3"}, "the timer builds the last selection only")
      Check.equal(panel.callTree, trees["3-3"])
      Check.isTrue(trees["1-1"].released, "the replaced tree is released")
      panel.clock.ms = 2000
      panel:handleSelectionChanged()
      panel:handleUpdateTimer()
      Check.same(panel.builds, {"1-1", "3-3"}, "the same frames are not rebuilt")
      select(run, 1, 1)
      panel:handleSelectionChanged()
      Check.same(panel.builds, {"1-1", "3-3", "1-1"}, "after 500 ms at once")
      panel.connected = false
      select(run, 2, 2)
      panel.clock.ms = 2100
      panel:handleSelectionChanged()
      panel:handleUpdateTimer()
      Check.same(panel.builds, {"1-1", "3-3", "1-1"}, "a disconnected panel's timer runs nothing")
    end,
  },
  {
    name = "a tree kept in the run's panel state outlives its replacement on screen",
    run = function()
      local run = currentRun(4, 1, 1)
      local kept, other = newTreeObject(nodes), newTreeObject(nodes)
      local panel = panelOver({["1-1"] = kept, ["2-2"] = other})
      run.summaryPanelState = {callTree = kept}
      panel:recreateTree()
      panel.clock.ms = 1000
      select(run, 2, 2)
      panel:handleSelectionChanged()
      Check.equal(kept.released, false, "kept by the run")
      panel:setPanelState(run, {callTree = other})
      panel.clock.ms = 2000
      select(run, 1, 1)
      panel:handleSelectionChanged()
      Check.equal(kept.released, false, "bound again")
      Check.equal(other.released, false, "kept by the run now")
    end,
  },
  {
    name = "opened, selected and first visible rows come back after switching runs and selections",
    run = function()
      local run, runManager = currentRun(4, 1, 1)
      local trees = {["1-1"] = newTreeObject(nodes), ["2-2"] = newTreeObject(nodes)}
      local panel = panelOver(trees)
      panel:recreateTree()
      local control = panel.treeDisplay
      control:OpenRow(control:GetRowByNumericId(4))
      control.selected = {control:GetRowByNumericId(5)}
      control.firstVisible = 2
      local function restored(label)
        Check.equal(control:GetRowByNumericId(4).open, true, label)
        Check.equal(control:GetRowByNumericId(2).open, false, label)
        Check.equal(control.selected[1].id, 5, label)
        Check.same(control.scrolled[#control.scrolled], {4, true}, label .. ": the first visible row")
      end
      local other = committedRun(runManager, 4)
      other.navigationState:setSelection(2, 2)
      runManager:setCurrentRun(other.id)
      panel:handleCurrentRunChanged()
      Check.equal(control:GetRowByNumericId(4).open, false, "the other run starts closed")
      Check.equal(other.treePanelState.summary, nil, "the state went to the tree's own run")
      Check.isTrue(run.treePanelState.summary, "kept in the first run")
      runManager:setCurrentRun(run.id)
      panel:handleCurrentRunChanged()
      restored("back in the first run")
      panel.clock.ms = 1000
      select(run, 2, 2)
      panel:handleSelectionChanged()
      Check.equal(control:GetRowByNumericId(4).open, false, "another selection starts closed")
      panel.clock.ms = 2000
      select(run, 1, 1)
      panel:handleSelectionChanged()
      restored("back at the first selection")
    end,
  },
  {
    name = "turning openAll on forgets the row state; off again restores nothing",
    run = function()
      local run = currentRun(4, 1, 1)
      local panel = panelOver({["1-1"] = newTreeObject(nodes)})
      panel.panelId = "tracer"
      panel:recreateTree()
      panel.treeDisplay:OpenRow(panel.treeDisplay:GetRowByNumericId(2))
      panel:saveState(true)
      Check.isTrue(run.treePanelState.tracer, "saved")
      local preferences = PeliscaApp.preferences
      local old = preferences:get("Tree.tracer.openAll")
      preferences:set("Tree.tracer.openAll", false, true)
      panel.openAll = false
      panel:saveState(true)
      preferences:set("Tree.tracer.openAll", true, true)
      panel.clock.ms = 2000
      panel:handlePropertyChanged("Tree.tracer.openAll", "Tree.tracer")
      Check.equal(run.treePanelState.tracer, nil, "forgotten")
      Check.equal(panel.callTree.boundOpen, true, "rows made open")
      preferences:set("Tree.tracer.openAll", false, true)
      panel.clock.ms = 3000
      panel:handlePropertyChanged("Tree.tracer.openAll", "Tree.tracer")
      Check.equal(panel.treeDisplay:GetRowByNumericId(2).open, false, "nothing from before")
      preferences:set("Tree.tracer.openAll", old, true)
    end,
  },
  {
    name = "the find text colours rows that lack it, plainly and in any case, and publishes the results",
    cases = {
      {text = "abc", names = {"xAbCy", "xyz"}, found = 1, disabled = {false, true}},
      {text = "%(", names = {"a%(b", "a(b"}, found = 1, disabled = {false, true}},
      {text = "[", names = {"[x", "y"}, found = 1, disabled = {false, true}},
    },
    run = function(case)
      local run, runManager = currentRun(2, 1, 1)
      local panel = panelOver({["1-1"] = newTreeObject({{2, case.names[1]}, {3, case.names[2]}})})
      panel:recreateTree()
      runManager.findText = case.text
      panel:handleFindText()
      for i, id in ipairs({2, 3}) do
        local _, color = panel.functionCol:getCellTextAndColor(panel.callTree:getNode(id), id)
        Check.equal(color == UIColors.categoryDisabledText, case.disabled[i], case.names[i])
      end
      local results = run.navigationState.findResults.summary
      Check.equal(results.size, case.found)
      Check.equal(results[1], 0, "result k is the tree's index k - 1")
      runManager.findText = nil
    end,
  },
  {
    name = "a re-sort during a highlight recomputes the results before the row is revealed",
    run = function()
      local run, runManager = currentRun(2, 1, 1)
      local panel = panelOver({["1-1"] = newTreeObject({{2, "match one"}, {3, "other"}, {4, "match two"}})})
      panel:recreateTree()
      runManager.findText = "match"
      panel:handleFindText()
      run.navigationState:setFindHighlight("summary", 1)
      Check.equal(panel.callTree:getFindResult(0):GetNumericID(), 2)
      local control = panel.treeDisplay
      control.top = {control.top[3], control.top[2], control.top[1]}
      panel.headerDisplay.ascending = true
      control.visibleLimit = 0
      panel:handleFindHighlightUpdate(true)
      Check.same(control.scrolled[#control.scrolled], {4, true}, "the first match of the new order")
      local text, _, style, size = panel.functionCol:getCellTextAndColor(panel.callTree:getNode(4), 4)
      Check.same({text, style, size}, {"match two", "Bold", 13})
      runManager.findText = nil
    end,
  },
  {
    name = "the function column is never under 150",
    cases = {{width = 600, remainder = 100, expected = 500}, {width = 200, remainder = 100, expected = 150},
      {width = 50, remainder = 0, expected = 150}},
    run = function(case)
      local panel = panelOver({})
      local preferences = PeliscaApp.preferences
      local old = preferences:get("Tree.summary.function.remainder")
      preferences:set("Tree.summary.function.remainder", case.remainder, true)
      Check.equal(panel:functionColumnWidth(case.width), case.expected)
      preferences:set("Tree.summary.function.remainder", old, true)
    end,
  },
  {
    name = "time cells show the value and its share of the root; contributions split the top level from the rest",
    cases = {
      {panelId = "tracer", column = "total", parent = 1, expected = "2,500\t25%"},
      {panelId = "tracer", column = "self", parent = 2, expected = "1,000\t10%"},
      {panelId = "sampler", inverted = true, column = "total", parent = 1, expected = nil},
      {panelId = "sampler", inverted = true, column = "total", parent = 2, expected = "2,500\t25%"},
      {panelId = "sampler", inverted = true, column = "self", parent = 1, expected = "1,000\t10%"},
      {panelId = "sampler", inverted = true, column = "self", parent = 2, expected = nil},
      {panelId = "tracer", column = "total", parent = 1, count = 0, expected = nil},
      {panelId = "tracer", column = "total", parent = 1, rootTime = 0, expected = "2,500\t0%"},
    },
    run = function(case)
      local preferences = PeliscaApp.preferences
      local units = preferences:get("timeUnits")
      preferences:set("timeUnits", "micros", true)
      local panel = TreeBase:new(case.panelId)
      panel.inverted = case.inverted or false
      panel:makeTimeColumns()
      panel.callTreeRoot = {cumulativeTime = case.rootTime or 10000}
      local column = case.column == "total" and panel.totalTimeCol or panel.ownTimeCol
      local node = {parentId = case.parent, count = case.count or 1, cumulativeTime = 2500, ownTime = 1000}
      local text = column:getCellTextAndColor(node)
      preferences:set("timeUnits", units, true)
      Check.equal(text, case.expected)
    end,
  },
  {
    name = "Select All is refused above 20000 opened rows",
    run = function()
      currentRun(2, 1, 1)
      local panel = panelOver({})
      local Alert = require "qellua.uisupport.Alert"
      local shown = 0
      local caution = Alert.caution
      Alert.caution = function() shown = shown + 1 end
      panel.treeDisplay.GetNumOpenedRows = function() return 20001 end
      Check.equal(panel:selectAll(), false)
      panel.treeDisplay.GetNumOpenedRows = function() return 20000 end
      Check.equal(panel:selectAll(), true)
      Alert.caution = caution
      Check.equal(shown, 1)
    end,
  },
  {
    name = "a panel without getTree names the abstract function",
    run = function()
      Check.fails(function() TreeBase:new("x"):getTree(1, 1, 1) end, "is an abstract function that must be overridden")
    end,
  },
  {
    name = "each panel queries its tree, reuses it for the same frames, and Activity Sequence only for one frame",
    run = function()
      local run = currentRun(4, 1, 2)
      local summary, sequence, tracer = MetricSummaryPanel:new(), MetricSequencePanel:new(), TracerPanel:new()
      local tree = summary:getTree(run.id, 1, 2)
      Check.isTrue(tree, "Top Activities")
      Check.equal(summary:getTree(run.id, 1, 2), tree, "cached")
      Check.equal(run.summaryPanelState.first, 1)
      Check.equal(sequence:getTree(run.id, 1, 2), nil, "a range has no sequence")
      Check.equal(sequence:selectionMessage(), "Select a single frame.")
      Check.isTrue(sequence:getTree(run.id, 2, 2), "one frame")
      local first = tracer:getTree(run.id, 1, 2)
      Check.isTrue(first, "Tracer")
      tracer.inverted = true
      local inverted = tracer:getTree(run.id, 1, 2)
      Check.isTrue(inverted ~= first, "another inversion queries again")
      Check.same({summary.sort, sequence.sort, tracer.sort}, {true, false, true})
      Check.same({summary:getFilterColumn(), sequence:getFilterColumn()}, {"self", "total"})
    end,
  },
  {
    name = "selections set the sampler filter: one row names its activity, two rows the panel alone",
    cases = {
      {panel = MetricSummaryPanel, rows = {2}, expected = {panel = "summary", filterMetric = ".alpha", rowID = 2}},
      {panel = MetricSummaryPanel, rows = {2, 4}, expected = {panel = "summary"}},
      {panel = MetricSequencePanel, rows = {3}, names = {"plain"}, expected = {panel = "sequence"}},
      {panel = MetricSequencePanel, rows = {3}, expected = {panel = "sequence", filterMetric = ".beta", startTime = 7,
        endTime = 17, numAggregatedMetrics = 1, rowID = 3}},
      {panel = TracerPanel, rows = {4, 2}, expected = {panel = "tracer", filterMetric = ".alpha"}},
      {panel = TracerPanel, rows = {}, expected = {panel = "tracer"}},
    },
    run = function(case)
      local run = currentRun(2, 1, 1)
      local panel = case.panel:new()
      panel.callTree = newTreeObject(nodes)
      panel.callTree.nodes[3].timeStamp = 7
      if case.names then panel.callTree.nodes[3].functionName = case.names[1] end
      local rows = {}
      for i, id in ipairs(case.rows) do rows[i] = setmetatable({id = id}, Row) end
      panel:handleTreeSelectionChanged(rows)
      Check.same(run.navigationState.samplerFilter, case.expected)
    end,
  },
}
