-- The redrawn-regions panel's tree of rendering activities: its columns and cells, the header's menu of time
-- columns, the marker's tooltip, finding, and the row state kept per run for the same selection.
local RegionCollector = require "panels.displayList.RegionCollector"
local TreeRowState = require "panels.callTree.TreeRowState"
local FormatUtils = require "util.FormatUtils"
local MetricValueConfig = require "configuration.MetricValueConfig"
local UIColors = require "ui.UIColors"

local panelId = "displayList"
local markerWidth, timeWidth = 16, 105
local bullet = "\226\128\162"

local timeColumns = {
  {column = "selfTime", key = "$$$/tavrel/app/RedrawnRegionsPanel/HeaderSelf=Self Time",
    preference = "RedrawnRegions.selfTime", default = true},
  {column = "totalTime", key = "$$$/tavrel/app/RedrawnRegionsPanel/HeaderTotal=Total Time",
    preference = "RedrawnRegions.totalTime", default = true},
}

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function preferences()
  return PeliscaApp.preferences
end

local function currentRun()
  return PeliscaApp.runManager:currentRun()
end

local function timeTitle(key)
  return localString(key) .. " (" .. FormatUtils.unitToDisplayString(preferences():get("timeUnits")) .. ")"
end

local function containsPlain(text, findText)
  return string.find(string.upper(text), string.upper(findText), 1, true) ~= nil
end

return function(Panel)

  Panel.panelId = panelId
  Panel.timeColumns = timeColumns

  function Panel.isTimeColumnShown(entry)
    local value = preferences():get(entry.preference)
    if value == nil then
      return entry.default
    end
    return value == true
  end

  -- Columns --------------------------------------------------------------------------------------

  function Panel:timeColumnId(name)
    for id, column in pairs(self.columns) do
      if column == name then
        return id
      end
    end
    return nil
  end

  -- Adds or removes the time columns to match their preferences.
  function Panel:syncTimeColumns()
    for _, entry in ipairs(timeColumns) do
      local id = self:timeColumnId(entry.column)
      if Panel.isTimeColumnShown(entry) and not id then
        self.columns[self.headerDisplay:AppendColumn(timeTitle(entry.key))] = entry.column
      elseif id and not Panel.isTimeColumnShown(entry) then
        self.headerDisplay:RemoveColumn(id)
        self.columns[id] = nil
      end
    end
  end

  function Panel:retitleTimeColumns()
    for _, entry in ipairs(timeColumns) do
      local id = self:timeColumnId(entry.column)
      if id then
        self.headerDisplay:SetColumnName(id, timeTitle(entry.key))
      end
    end
  end

  function Panel:setColumnWidths(treeWidth)
    local times = 0
    for _, entry in ipairs(timeColumns) do
      times = times + (self:timeColumnId(entry.column) and 1 or 0)
    end
    for id, column in pairs(self.columns) do
      self.treeDisplay:SetColumnWidth(id, column == "marker" and markerWidth
        or column == "name" and math.max(120, treeWidth - 40 - timeWidth * times) or timeWidth)
    end
  end

  -- The header's menu: each time column with its check mark; choosing one flips its preference.
  function Panel:timeColumnMenuEntries()
    local entries = {}
    for _, entry in ipairs(timeColumns) do
      entries[#entries + 1] = {localString(entry.key), self:timeColumnId(entry.column) ~= nil, entry.preference}
    end
    return entries
  end

  function Panel:toggleTimeColumn(preference)
    for _, entry in ipairs(timeColumns) do
      if entry.preference == preference then
        preferences():set(preference, not Panel.isTimeColumnShown(entry))
      end
    end
  end

  function Panel:showColumnMenu(point)
    local OSMenu = require "qellua.OSMenu"
    local menu = OSMenu.CreateOSMenu()
    local entries = self:timeColumnMenuEntries()
    for i, entry in ipairs(entries) do
      menu:AppendItem(entry[1], i)
      menu:SetItemIDChecked(i, entry[2])
    end
    local chosen = OSMenu.UI_DoContextMenu(menu, self.headerDisplay, point)
    if chosen and entries[chosen] then
      self:toggleTimeColumn(entries[chosen][3])
    end
  end

  function Panel:buildTree(parent)
    local qc = require "qellua.qelcontrols"
    local MouseEvent = require "qelui.MouseEvent"
    local tree = qc.NewMultiColumnTree()
    tree:UI_SetNodeID("redrawnRegions/treeDisplay")
    tree:SetRowHierarchyIndent(10)
    tree:SetSupportMultipleSelections(true)
    tree:SetWantsKeyboardFocus(true)
    tree:SetShowBorder(false)
    parent:ChildPushBack(tree)
    local header = qc.NewMultiColumnTreeHeaderRow(tree)
    header:ShowSortIndicator(false)
    header:SetAllowUserColumnMove(false)
    parent:ChildPushBack(header)
    self.treeDisplay, self.headerDisplay, self.columns = tree, header, {}
    -- The call-tree panels' field, selection, grid and header colours.
    require("panels.callTree.TreePanelView").applyTheme(self)
    self.columns[header:AppendColumn("")] = "marker"
    self.columns[header:AppendColumn(localString("$$$/tavrel/app/RedrawnRegionsPanel/HeaderName=Name"))] = "name"
    tree:SetDrawSpinnerBeforeColumn(2)
    self:syncTimeColumns()
    tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect)
      self:drawCell(context, row, column, rect)
    end)
    require("panels.callTree.TreePanelView").trackSelectedRows(self)
    tree:BindQelOperation(tree.mctSelectionChanged, function() self:handleTreeSelectionChanged() end)
    tree:BindQelOperation("uiMouseEvent", function(event)
      if event.action == MouseEvent.kMouseAction_Move then
        self:updateMarkerTip(event.position)
      end
      return false
    end)
    header:BindQelOperation("uiMouseEvent", function(event)
      if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Right then
        self:showColumnMenu(event.position)
        return true
      end
      return false
    end)
  end

  -- Cells ----------------------------------------------------------------------------------------

  -- The colour of a category's marks: the name's colour in the heat map, else the category's while it is visible.
  function Panel:categoryColour(category, nameColour)
    if self.mode == "heatmap" then
      return nameColour
    end
    return category.visible and category.color or UIColors.categoryDisabled
  end

  -- The name column's text and colour of a node.
  function Panel:nameCell(node)
    local name, colour = FormatUtils.functionNameToStringAndColor(node.functionName, false)
    local category = Panel.categoryOf(node.functionName)
    local value = node.value
    if category and RegionCollector.rectOf(value) then
      return MetricValueConfig.formatMetricValue(node.functionName, value), self:categoryColour(category, colour)
    elseif type(value) == "table" and value.id then
      return MetricValueConfig.formatMetricValue(node.functionName, value), colour
    elseif not category and (node.count or 0) > 1 then
      return name .. " x " .. tostring(node.count), colour
    elseif value ~= nil then
      return MetricValueConfig.appendValue(name, MetricValueConfig.formatMetricValue(node.functionName, value)), colour
    end
    return name, colour
  end

  function Panel.isModified(node)
    return Panel.categoryOf(node.functionName) ~= nil and type(node.value) == "table" and node.value.modified and true
      or false
  end

  -- The text and colour of a row's cell in a column ("marker", "name", "selfTime" or "totalTime"); time cells give
  -- the percentage of the pass's time as a third value, the name cell its style and size under the find.
  function Panel:cellOf(node, column, rowId)
    if column == "marker" then
      if Panel.isModified(node) then
        local _, nameColour = FormatUtils.functionNameToStringAndColor(node.functionName, false)
        return bullet, self:categoryColour(Panel.categoryOf(node.functionName), nameColour)
      end
    elseif column == "name" then
      local text, colour = self:nameCell(node)
      text = tostring(text)
      local findText = PeliscaApp.runManager.findText
      if findText and findText ~= "" and not containsPlain(text, findText) then
        colour = UIColors.categoryDisabledText
      end
      if rowId and self:isHighlightedRow(rowId) then
        return text, colour, nil, "Bold", 13
      end
      return text, colour
    elseif column == "selfTime" or column == "totalTime" then
      local value = column == "selfTime" and node.ownTime or node.cumulativeTime
      local root = self.callTree:getNode(1)
      local whole = root and root.cumulativeTime or 0
      if value and value >= 0 then
        return FormatUtils.numberToUnitString(value, false, "time"), nil,
          FormatUtils.formatPercent(whole > 0 and value / whole or 0)
      end
    end
    return nil
  end

  -- The cell at a header position, as the probe and copies read it.
  function Panel:getCellTextAndColor(row, position)
    local node = self.callTree and self.callTree:getNode(row:GetNumericID())
    local column = node and self.columns[self.headerDisplay:GetColumnAt(position)]
    if not column then
      return nil
    end
    local text, colour, percent = self:cellOf(node, column)
    if percent then
      return text .. "\t" .. percent, colour
    end
    return text, colour
  end

  function Panel:drawCell(context, row, columnId, rect)
    local node = self.callTree and self.callTree:getNode(row:GetNumericID())
    local column = self.columns[columnId]
    if not (node and column) then
      return
    end
    local text, colour, percent, style, size = self:cellOf(node, column, row:GetNumericID())
    colour = require("panels.callTree.TreePanelView").selectedCellColor(self, row, colour)
    if percent then
      FormatUtils.drawTimeTreeCell(self.treeDisplay, context, rect, text, percent)
    elseif text then
      self.treeDisplay:DrawCellString(context, rect, FormatUtils.fitToWidth(text, rect.width), colour, size, nil, style)
    end
  end

  -- The marker column's tooltip over the mark of a changed object.
  function Panel:markerTipAt(point)
    local row, position = self.treeDisplay:FindCellAtPoint(point)
    local node = row and self.callTree and self.callTree:getNode(row:GetNumericID())
    if node and self.columns[self.headerDisplay:GetColumnAt(position)] == "marker" and Panel.isModified(node) then
      return localString("$$$/tavrel/app/RedrawnRegionsPanel/ModifiedText=Object changed and triggered this "
        .. "rendering pass")
    end
    return ""
  end

  function Panel:updateMarkerTip(point)
    local tip = self:markerTipAt(point)
    if tip ~= self.shownTip then
      self.shownTip = tip
      self.treeDisplay:UI_SetToolTip(tip)
    end
  end

  -- Find -----------------------------------------------------------------------------------------

  function Panel:updateFindResults()
    local findText = PeliscaApp.runManager.findText
    local count = 0
    if findText and findText ~= "" and self.callTree and self.treeDisplay then
      count = self.callTree:updateFindResults(findText, function(node)
        return tostring((self:nameCell(node)))
      end) or 0
    end
    local results = {size = count}
    for k = 1, count do
      results[k] = k - 1
    end
    local run = currentRun()
    if run then
      run.navigationState:setPanelFindResults(panelId, results)
    end
  end

  -- The id of the row the find highlights in this panel, or nil.
  function Panel:highlightedRowId()
    local run = currentRun()
    if not (run and self.callTree) then
      return nil
    end
    local id, index = run.navigationState:getHighlight()
    if id ~= panelId or index == nil then
      return nil
    end
    local row = self.callTree:getFindResult(index)
    return row and row:GetNumericID()
  end

  function Panel:isHighlightedRow(rowId)
    return rowId ~= nil and self:highlightedRowId() == rowId
  end

  -- Reveals the highlighted row, opening its ancestors.
  function Panel:showFindHighlight(toTop)
    local rowId = self.treeDisplay and self:highlightedRowId()
    if rowId then
      self:revealRow(rowId, toTop)
    end
    if self.treeDisplay then
      self.treeDisplay:UI_Invalidate()
    end
  end

  function Panel:handleFindText()
    self:updateFindResults()
    if self.treeDisplay then
      self.treeDisplay:UI_Invalidate()
    end
  end

  -- Row state ------------------------------------------------------------------------------------

  function Panel:saveRowState()
    local run = self.runId and PeliscaApp.runManager:findRun(self.runId)
    if not (run and self.treeDisplay and self.callTree) then
      return
    end
    run.treePanelState = run.treePanelState or {}
    local state = TreeRowState.capture(self.treeDisplay)
    state.first, state.last = self.selectionStart, self.frame
    run.treePanelState[panelId] = state
  end

  -- The run's saved row state when it was saved for the shown selection.
  function Panel:savedRowState()
    local run = currentRun()
    local state = run and run.treePanelState and run.treePanelState[panelId]
    if state and state.first == self.selectionStart and state.last == self.frame then
      return state
    end
    return nil
  end

  function Panel:forgetRowState()
    local run = currentRun()
    if run and run.treePanelState then
      run.treePanelState[panelId] = nil
    end
  end

  -- Rows of categories that expand are opened, the others closed, recursively; every row with openAll.
  function Panel:expandDefault(rows)
    local tree = self.treeDisplay
    for _, row in ipairs(rows or {}) do
      local node = self.callTree:getNode(row:GetNumericID())
      local category = node and Panel.categoryOf(node.functionName)
      if self.openAll or (category and category.expand) then
        tree:OpenRow(row)
        self:expandDefault(row:GetChildRowsInDisplayedOrder())
      elseif tree:IsRowOpen(row) then
        tree:CloseRow(row)
      end
    end
  end

  -- Rows of the pass's tree: from the saved state, all open, or opened by category.
  function Panel:populateTree()
    local tree = self.treeDisplay
    if not tree then
      return
    end
    tree:RemoveAllRows(true)
    if not self.callTree then
      self:updateFindResults()
      return
    end
    local state = self:savedRowState()
    local createdOpen = self.openAll and not state
    self.callTree:bindTree(tree, true, false, createdOpen, false, false)
    if not createdOpen then
      tree:ExecuteFunctionInDeferredLayoutMode(function()
        if state then
          TreeRowState.restore(tree, state)
        else
          self:expandDefault(tree:GetTopLevelRows())
        end
      end)
      if state then
        self:forgetRowState()
      end
    end
    self:updateFindResults()
    self:showFindHighlight(true)
    local selected = (tree:GetSelectedRows() or {})[1]
    local first = state and state.firstVisibleRowId and tree:GetRowByNumericId(state.firstVisibleRowId)
    if first then
      tree:ScrollRowIntoView(first, true)
    elseif selected then
      tree:ScrollRowIntoView(selected, false)
    end
  end

  -- Opens the row's ancestors and scrolls it into view; the row control, or nil.
  function Panel:revealRow(id, toTop)
    local tree = self.treeDisplay
    local path, node = {}, self.callTree:getNode(id)
    while node and node.parentId and node.parentId > 0 do
      table.insert(path, 1, node.parentId)
      node = self.callTree:getNode(node.parentId)
    end
    tree:ExecuteFunctionInDeferredLayoutMode(function()
      for _, ancestor in ipairs(path) do
        local row = tree:GetRowByNumericId(ancestor)
        if row and not tree:IsRowOpen(row) then
          tree:OpenRow(row)
        end
      end
    end)
    local row = tree:GetRowByNumericId(id)
    if row and not tree:IsRowVisible(row) then
      tree:ScrollRowIntoView(row, toTop)
    end
    return row
  end
end
