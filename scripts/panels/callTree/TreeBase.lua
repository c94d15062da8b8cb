-- The base of the call-tree panels: the tree of the current run's selected frames bound to a multi-column tree,
-- throttled updates, row state per run and selection, column preferences, find and Select All.
require "util.InheritanceUtils"
local ClipboardCopyableTable = require "managers.ClipboardCopyableTable"
local TreeColumns = require "panels.callTree.TreeColumns"
local TreeRowState = require "panels.callTree.TreeRowState"

local TreeBase = extends(ClipboardCopyableTable)

TreeBase.updateInterval = 500
TreeBase.minimumFunctionWidth = 150
TreeBase.selectAllLimit = 20000

local NOTSET = require("configuration.OptimizePreferences").NOTSET

function TreeBase:init(panelId)
  self.panelId = panelId
  self.allColumns = nil
  self.columnsById = {}
  self.pendingDataFunction = nil
  self.treeDisplay, self.headerDisplay = nil, nil
  self.callTree, self.callTreeRoot = nil, nil
  self.candidateTreesToRelease = {}
  self.openAll = false
  self.inverted = false
  self.showPercent, self.showAbsValue = true, true
  self.sort = true
  self.showSmallItems = false
  self.getDataTip = nil
  self.firstSegmentNumber, self.lastSegmentNumber, self.currentRunId = nil, nil, nil
  self.headerHeight = 22
  self.popupTop = 7
  self.totalTimeString = "$$$/tavrel/app/TreeBase/ActiveTime=Active Time"
  self.filterMetric = nil
  self.lastUpdateTime = nil
  self.connected = false
  self.listenerIds = {}
end

function TreeBase:getPanelId()
  return self.panelId
end

-- Milliseconds on a monotonic clock; tests put a clock of their own on the panel.
function TreeBase:currentTimeMillis()
  return General.currentTimeMillis()
end

function TreeBase:getTree()
  error("TreeBase:getTree(runId, firstSegmentNumber, lastSegmentNumber) is an abstract function that must be "
    .. "overridden by sub-classes of TreeBase.", 2)
end

function TreeBase:getFilterColumn()
  return "total"
end

function TreeBase:getSupportMultipleSelections()
  return false
end

function TreeBase:updateInfoSheet()
  return false, false
end

function TreeBase:prefKey(name)
  return "Tree." .. self.panelId .. "." .. name
end

function TreeBase:getPref(name)
  return PeliscaApp.preferences:get(self:prefKey(name))
end

function TreeBase:setPref(name, value)
  PeliscaApp.preferences:set(self:prefKey(name), value)
end

local function runManager()
  return PeliscaApp.runManager
end

local function currentRun()
  return runManager():currentRun()
end

-- Columns ----------------------------------------------------------------------------------------

function TreeBase:makeTimeColumns()
  self.totalTimeCol = TreeColumns.TimeCol:new(self, true)
  self.ownTimeCol = TreeColumns.TimeCol:new(self, false)
end

function TreeBase:columnById(id)
  return self.columnsById[id]
end

function TreeBase:visibleColumns()
  local visible = {}
  for _, column in ipairs(self.allColumns or {}) do
    if column.id then
      visible[#visible + 1] = column
    end
  end
  return visible
end

-- The space left of the function column: the preference once set, else the fixed widths and 30.
function TreeBase:functionRemainder()
  local remainder = self:getPref("function.remainder")
  if remainder ~= nil and remainder ~= NOTSET then
    return remainder
  end
  local sum = 30
  for _, column in ipairs(self:visibleColumns()) do
    if column.fixedWidth then
      sum = sum + (self:getPref(column.internalName .. ".width") or 0)
    end
  end
  return sum
end

function TreeBase:functionColumnWidth(treeWidth)
  return math.max(TreeBase.minimumFunctionWidth, treeWidth - self:functionRemainder())
end

-- Updates -----------------------------------------------------------------------------------------

local function synchronousUpdates()
  local flags = PeliscaApp.testingFlags
  return flags and flags.synchronousSelectionUpdates
end

-- Stores the update; runs it now unless one ran within the last 500 ms, when the timer runs it.
function TreeBase:recreateTree()
  self.pendingDataFunction = function()
    self:updateTree()
  end
  if synchronousUpdates() or self.lastUpdateTime == nil
    or self:currentTimeMillis() - self.lastUpdateTime > TreeBase.updateInterval then
    self:runPendingUpdate()
  end
end

function TreeBase:runPendingUpdate()
  local pending = self.pendingDataFunction
  self.pendingDataFunction = nil
  if pending then
    pending()
  end
end

-- The 0.5 s timer's tick.
function TreeBase:handleUpdateTimer()
  if self.connected then
    self:runPendingUpdate()
  end
end

function TreeBase:unbindTree()
  if self.callTree and self.treeDisplay then
    self.callTree:unbindTree()
  end
  self.callTree, self.callTreeRoot = nil, nil
end

function TreeBase:savedPanelTree(run)
  local state = run and run[self.panelId .. "PanelState"]
  return state and state.callTree
end

function TreeBase:updateTree()
  self.lastUpdateTime = self:currentTimeMillis()
  local oldTree = self.callTree
  self:unbindTree()
  self.filterMetric = nil
  local run = currentRun()
  local navigation = run and run.navigationState
  local first, last = navigation and navigation.selectionStart, navigation and navigation.selectionEnd
  if run and first and last then
    if oldTree then
      table.insert(self.candidateTreesToRelease, oldTree)
    end
    local tree = self:getTree(run.id, first, last)
    if tree then
      self.callTree = tree
      self:updateSortingTable()
      self.callTreeRoot = tree:getRootNode()
    end
  elseif oldTree then
    table.insert(self.candidateTreesToRelease, oldTree)
  end
  self.firstSegmentNumber, self.lastSegmentNumber = first, last
  self.currentRunId = run and run.id
  self:redrawPanel()
  self:redrawTree()
  self:releaseCandidates(run)
end

-- Releases the candidates that are neither bound nor kept in the run's panel state.
function TreeBase:releaseCandidates(run)
  local kept = self:savedPanelTree(run)
  for _, tree in ipairs(self.candidateTreesToRelease) do
    if tree ~= self.callTree and tree ~= kept then
      tree:release()
    end
  end
  self.candidateTreesToRelease = {}
end

-- Replaces the run's saved panel state; the old state's tree becomes a release candidate.
function TreeBase:setPanelState(run, state)
  local key = self.panelId .. "PanelState"
  local old = run[key]
  if old and old.callTree and old.callTree ~= state.callTree then
    table.insert(self.candidateTreesToRelease, old.callTree)
  end
  run[key] = state
end

-- The saved state's tree when it was made for these frames and parameters.
function TreeBase:cachedTree(run, first, last, parameters)
  local state = run[self.panelId .. "PanelState"]
  if not state or state.first ~= first or state.last ~= last then
    return nil
  end
  for key, value in pairs(parameters) do
    if state[key] ~= value then
      return nil
    end
  end
  return state.callTree, state
end

-- The tree object's sort constant of each column kind.
local sortMethodNames = {["function"] = "kFunctionSort", count = "kInvocationCountSort", totalTime = "kTotalTimeSort",
  selfTime = "kSelfTimeSort", timestamp = "kStartTimeSort"}

-- The sort method of each header position, for the tree object's comparator.
function TreeBase:updateSortingTable()
  local header = self.headerDisplay
  if not (self.callTree and header and self.sort) then
    return
  end
  local methods = {}
  for position = 1, header:GetCountOfColumns() do
    local column = self.columnsById[header:GetColumnAt(position)]
    local name = column and sortMethodNames[column.internalName]
    methods[position] = name and self.callTree[name] or 0
  end
  self.callTree:setColumnSortMethods(methods)
end

-- Drawing -----------------------------------------------------------------------------------------

-- The information sheet shows what the subclass says; the panel is laid out again.
function TreeBase:redrawPanel()
  local show = self:updateInfoSheet()
  if self.infoSheet then
    self.infoSheet:UI_Show(show and true or false)
  end
  if self.layout then
    self:layout()
  end
end

function TreeBase:savedRowState()
  local run = currentRun()
  local state = run and run.treePanelState and run.treePanelState[self.panelId]
  if state and state.first == self.firstSegmentNumber and state.last == self.lastSegmentNumber
    and state.openAllState == self.openAll then
    return state
  end
  return nil
end

function TreeBase:redrawTree()
  local tree = self.treeDisplay
  if not tree then
    return
  end
  tree:RemoveAllRows(true)
  if not self.callTree then
    self:updateFindResults(false)
    return
  end
  local state = self:savedRowState()
  local open = self.openAll and not state
  self.callTree:bindTree(tree, self.showSmallItems, self:getFilterColumn() == "total", open, self.sort, false)
  -- The rows come in the tree object's order: a tree bound again (its run current again) takes the header's sort as
  -- a new one does, before its saved rows open.
  tree:SortTree()
  if state and not self.openAll then
    tree:ExecuteFunctionInDeferredLayoutMode(function()
      TreeRowState.restore(tree, state)
    end)
  end
  self:updateFindResults(false)
  local firstVisible = state and state.firstVisibleRowId and tree:GetRowByNumericId(state.firstVisibleRowId)
  if firstVisible then
    tree:ScrollRowIntoView(firstVisible, true)
  else
    self:showFindHighlight(true)
  end
end

-- Row state ---------------------------------------------------------------------------------------

-- Kept in the run the tree was made for, which is no longer the current one once the current run changed.
function TreeBase:saveState(updateExisting)
  local run = self.currentRunId and runManager():findRun(self.currentRunId)
  if not (run and self.treeDisplay and self.callTree) then
    return
  end
  run.treePanelState = run.treePanelState or {}
  local previous = updateExisting and run.treePanelState[self.panelId] or nil
  local state = TreeRowState.capture(self.treeDisplay, previous)
  state.first, state.last, state.openAllState = self.firstSegmentNumber, self.lastSegmentNumber, self.openAll
  run.treePanelState[self.panelId] = state
end

function TreeBase:forgetState()
  local run = currentRun()
  if run and run.treePanelState then
    run.treePanelState[self.panelId] = nil
  end
end

-- Run, selection and find -------------------------------------------------------------------------

function TreeBase:handleCurrentRunChanged()
  self:saveState(true)
  self:unbindTree()
  self.currentRunId, self.lastUpdateTime = nil, nil
  self:recreateTree()
end

-- Closing several runs tells only that runs were deleted: a tree of a closed run is dropped as on a change of the
-- current run (its nodes can no longer be read).
function TreeBase:handleRunDeleted()
  if self.currentRunId and not runManager():findRun(self.currentRunId) then
    self:handleCurrentRunChanged()
  end
end

function TreeBase:handleSelectionChanged()
  local run = currentRun()
  local navigation = run and run.navigationState
  local first, last = navigation and navigation.selectionStart, navigation and navigation.selectionEnd
  if (run and run.id) == self.currentRunId and first == self.firstSegmentNumber and last == self.lastSegmentNumber then
    return
  end
  if navigation then
    navigation:setSamplerFilter({panel = "null"}, true)
  end
  self:recreateTree()
end

function TreeBase:getSearchableString(node)
  return (self.functionCol:displayStringAndColor(node))
end

-- Recomputes the find results and publishes them; with reveal, shows the highlight.
function TreeBase:updateFindResults(reveal)
  local findText = runManager().findText
  local count = 0
  if findText and findText ~= "" and self.callTree and self.treeDisplay then
    count = self.callTree:updateFindResults(findText, function(node, rowID, displayStr)
      return self:getSearchableString(node, rowID, displayStr)
    end) or 0
  end
  local results = {size = count}
  for k = 1, count do
    results[k] = k - 1
  end
  if self.headerDisplay then
    self.findSortColumn = self.headerDisplay:GetSortColumn()
    self.findSortAscending = self.headerDisplay:IsSortDirectionAscending()
  end
  local run = currentRun()
  if run then
    run.navigationState:setPanelFindResults(self.panelId, results)
  end
  if reveal then
    self:showFindHighlight(false)
  end
end

function TreeBase:highlightedResult()
  local run = currentRun()
  if not run then
    return nil
  end
  local panelId, index = run.navigationState:getHighlight()
  if panelId ~= self.panelId then
    return nil
  end
  return index
end

-- The numeric id of this panel's highlighted find result, nil without one.
function TreeBase:highlightedRowId()
  local index = self:highlightedResult()
  local row = index ~= nil and self.callTree ~= nil and self.callTree:getFindResult(index)
  return row and row:GetNumericID() or nil
end

function TreeBase:isHighlightedRow(rowID)
  return rowID ~= nil and self:highlightedRowId() == rowID
end

function TreeBase:isSamplerFilterRow(rowID)
  local run = currentRun()
  local filter = run and run.navigationState.samplerFilter
  return filter ~= nil and filter.panel == self.panelId and filter.rowID == rowID
end

function TreeBase:sortChangedSinceFind()
  local header = self.headerDisplay
  return self.sort and header ~= nil and (header:GetSortColumn() ~= self.findSortColumn
    or header:IsSortDirectionAscending() ~= self.findSortAscending)
end

-- Reveals the highlighted row of this panel, opening its ancestors.
function TreeBase:showFindHighlight(toTop)
  local tree = self.treeDisplay
  if not (tree and self.callTree) or self:highlightedResult() == nil then
    return
  end
  if self:sortChangedSinceFind() then
    self:updateFindResults(false)
  end
  local rowId = self:highlightedRowId()
  local row = rowId and tree:GetRowByNumericId(rowId)
  if not row then
    return
  end
  local ancestors, closed = {}, false
  local parent = row:GetParentRow()
  while parent do
    ancestors[#ancestors + 1] = parent
    closed = closed or not tree:IsRowOpen(parent)
    parent = parent:GetParentRow()
  end
  if closed then
    tree:ExecuteFunctionInDeferredLayoutMode(function()
      for i = #ancestors, 1, -1 do
        tree:OpenRow(ancestors[i])
      end
    end)
  end
  if not tree:IsRowVisible(row) then
    tree:ScrollRowIntoView(row, toTop)
  end
end

function TreeBase:handleFindHighlightUpdate(toTop)
  self:showFindHighlight(toTop)
end

function TreeBase:handleFindText()
  self:runPendingUpdate()
  self:updateFindResults(false)
  if self.treeDisplay then
    self.treeDisplay:UI_Invalidate()
  end
end

-- Select All --------------------------------------------------------------------------------------

-- Selects every row unless more than 20000 are opened, when it shows the caution instead; true when it selected.
function TreeBase:selectAll()
  local tree = self.treeDisplay
  if not tree then
    return false
  end
  if tree:GetNumOpenedRows() > TreeBase.selectAllLimit then
    local localizer = PeliscaApp.localizer
    require("qellua.uisupport.Alert").caution(
      localizer:localString("$$$/tavrel/app/TreeBase/TreeTooBigTitle=Select All"),
      localizer:localString("$$$/tavrel/app/TreeBase/TreeTooBigMessage=There are too many rows to select all. "
        .. "Please attempt a smaller selection."))
    return false
  end
  tree:SelectAllRows()
  return true
end

-- Preferences -------------------------------------------------------------------------------------

function TreeBase:getOpenAll() return self.openAll end
function TreeBase:getShowSmallItems() return self.showSmallItems end
function TreeBase:getInverted() return self.inverted end
function TreeBase:getShowPercent() return self.showPercent end
function TreeBase:getshowAbsValue() return self.showAbsValue end

function TreeBase:setOpenAll(value)
  self:setPref("openAll", value)
  self.openAll = value
end

function TreeBase:setShowSmallItems(value)
  self:setPref("showSmallItems", value)
  self.showSmallItems = value
end

function TreeBase:setInverted(value)
  self:setPref("inverted", value)
  self.inverted = value
end

function TreeBase:setShowPercent(value)
  self.showPercent = value
  self:invalidateTree()
end

function TreeBase:setshowAbsValue(value)
  self.showAbsValue = value
  self:invalidateTree()
end

function TreeBase:invalidateTree()
  if self.treeDisplay then
    self.treeDisplay:UI_Invalidate()
  end
end

-- Reloads the panel's flags from the preferences; true when one that shapes the tree changed.
function TreeBase:loadPanelPreferences()
  local changed = false
  local function load(field, name)
    local value = self:getPref(name)
    if value ~= nil and value ~= self[field] then
      self[field] = value
      changed = true
      return true
    end
    return false
  end
  load("showSmallItems", "showSmallItems")
  if load("openAll", "openAll") then
    self:forgetState()
  end
  if self.loadInversionState then
    changed = self:loadInversionState() or changed
  elseif self.invertedFromPreference then
    load("inverted", "inverted")
  end
  return changed
end

function TreeBase:handlePropertyChanged(name, category, keepTree)
  local prefix = "Tree." .. self.panelId .. "."
  if name == "timeUnits" or name == "memoryUnits" then
    -- The rows' cells are formatted as they are painted: the shown rows are painted again in the new unit.
    self:updateColumnNames()
    self:redrawPanel()
    self:invalidateTree()
    return
  end
  if name == "showDetailedMetrics" then
    if self.panelId == "sampler" or self.panelId == "memoryallocations" then
      self:invalidateTree()
    else
      self:recreateTree()
    end
    return
  end
  if category ~= "Tree." .. self.panelId then
    return
  end
  local key = name and name:sub(#prefix + 1)
  if key and (key:match("%.width$") or key == "function.remainder") then
    return
  end
  if key == "openAll" then
    self.openAll = self:getPref("openAll")
    self:forgetState()
    self:recreateTree()
  elseif key == "showSmallItems" or key == "inverted" then
    self[key] = self:getPref(key)
    self:updateColumnNames()
    self:recreateTree()
  elseif key == "showSelectionInfo" then
    self:redrawPanel()
  elseif key == "aggregate" then
    if self.loadAggregate then
      self:loadAggregate()
    end
    self:recreateTree()
  else
    if self.syncColumnVisibility and key and self:isColumnKey(key) then
      self:saveSortColumn()
    end
    self:reloadPreferences(keepTree)
  end
end

-- Reloads every key of the panel: flags, column visibility, sort table, column titles, layout and sort column; the
-- tree is made again when a flag or a column changed, unless keepTree.
function TreeBase:reloadPreferences(keepTree)
  local changed = self:loadPanelPreferences()
  if self.syncColumnVisibility then
    changed = self:syncColumnVisibility() or changed
  end
  self:updateSortingTable()
  self:updateColumnNames()
  self:redrawPanel()
  if self.loadSortColumn then
    self:loadSortColumn()
  end
  if changed and not keepTree then
    self:recreateTree()
  end
end

function TreeBase:isColumnKey(key)
  for _, column in ipairs(self.allColumns or {}) do
    if column.internalName == key then
      return true
    end
  end
  return false
end

function TreeBase:updateColumnNames()
  local header = self.headerDisplay
  if not header then
    return
  end
  for _, column in ipairs(self:visibleColumns()) do
    header:SetColumnName(column.id, column:getDisplayName())
  end
end

-- Connection --------------------------------------------------------------------------------------

function TreeBase:connect()
  if self.connected then
    return
  end
  local listeners = runManager().listeners
  local function add(channel, f)
    self.listenerIds[#self.listenerIds + 1] = {listeners, listeners:add(channel, f)}
  end
  add("selection", function() self:handleSelectionChanged() end)
  add("currentRun", function() self:handleCurrentRunChanged() end)
  add("runDeleted", function() self:handleRunDeleted() end)
  add("runUpdated", function() self:redrawPanel() end)
  add("configChange", function() self:redrawPanel() end)
  add("findText", function() self:handleFindText() end)
  add("findHighlightUpdate", function(toTop) self:handleFindHighlightUpdate(toTop) end)
  local preferences = PeliscaApp.preferences.listeners
  self.listenerIds[#self.listenerIds + 1] = {preferences, preferences:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)}
  if self.addSelectAllHandler then
    self:addSelectAllHandler()
  end
  -- The shown panel answers for its tab type (copy, probes).
  local class = getmetatable(self)
  if class and class.tabType then
    class.instance = self
  end
  self.connected = true
  self.suppressNotifications = true
  -- Preferences changed while the panel was hidden reach it now: flags, columns, titles, sort.
  self:reloadPreferences(true)
  self:handleCurrentRunChanged()
  self.suppressNotifications = false
end

function TreeBase:disconnect(isBeingDestructed)
  local run = currentRun()
  if run then
    run.navigationState:setPanelFindResults(self.panelId, {size = 0})
  end
  if not isBeingDestructed then
    if self.saveSortColumn then
      self:saveSortColumn()
    end
    self:saveState(true)
  end
  if self.removeSelectAllHandler then
    self:removeSelectAllHandler()
  end
  -- A destroyed panel no longer answers for its tab type (copy).
  local class = getmetatable(self)
  if isBeingDestructed and class and rawget(class, "instance") == self then
    class.instance = nil
  end
  self:unbindTree()
  collectgarbage("collect")
  for _, entry in ipairs(self.listenerIds) do
    entry[1]:remove(entry[2])
  end
  self.listenerIds = {}
  self.connected = false
end

return TreeBase
