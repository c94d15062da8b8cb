-- The controls of a call-tree panel: its tree and header in the tab in the theme's colours, their events, layout,
-- cell drawing and data tips, Select All and the copy of rows.
local TreeBase = require "panels.callTree.TreeBase"
require "panels.callTree.TreePanelToolbar"
require "panels.callTree.TreeColumnMenu"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"
local UISizes = require "ui.UISizes"


local function toolkit()
  return require("qellua.qelcontrols"), require("qellua.qelTabPanel"), require("vellam.RectF32")
end

-- The width the column's preference gives (100 until set).
function TreeBase:columnWidthPref(column)
  return self:getPref(column.internalName .. ".width") or 100
end

-- Widths the panel sets itself are not stored as the user's.
function TreeBase:setColumnWidth(column, width)
  self.settingWidths = true
  self.treeDisplay:SetColumnWidth(self.headerDisplay:GetIndexOfColumn(column.id), width)
  self.settingWidths = false
end

-- Appends the column, or inserts it at the header position index (from 1; the binding counts from 0).
function TreeBase:showColumn(column, index)
  local header = self.headerDisplay
  column.id = index and header:InsertColumn(column:getDisplayName(), index - 1)
    or header:AppendColumn(column:getDisplayName())
  self.columnsById[column.id] = column
  if column.fixedWidth then
    self:setColumnWidth(column, self:columnWidthPref(column))
  end
end

-- The column object shown at a header position (from 1).
function TreeBase:columnAtPosition(position)
  local header = self.headerDisplay
  return header and self.columnsById[header:GetColumnAt(position)]
end

local function numericId(row)
  return row:GetNumericID()
end

-- Each paint of the tree first notes its selected rows by their key (keyOf(row), by default the numeric id), for
-- selectedCellColor.
function TreeBase:trackSelectedRows(keyOf)
  local tree = self.treeDisplay
  self.selectedRowKey = keyOf or numericId
  tree:BindQelOperation("uiDraw", function()
    local ids = {}
    for _, row in ipairs(tree:GetSelectedRows() or {}) do
      ids[self.selectedRowKey(row)] = true
    end
    self.selectedRowIds = ids
  end)
end

-- A selected row's cells take the theme's text colour over the selection, whatever colour the cell asks for; the
-- others their colour as it reads on the tree's field.
function TreeBase:selectedCellColor(row, color)
  if self.selectedRowIds and self.selectedRowIds[self.selectedRowKey(row)] then
    local Theme = require "qellua.qelTheme"
    return Theme.GetColor(Theme.Color_TextOnDarkBackground)
  end
  return UIColors.readable(color)
end

function TreeBase:drawCell(context, row, position, rect)
  local column = self:columnAtPosition(position)
  local node = column and self.callTree and self.callTree:getNode(row:GetNumericID())
  if not node then
    return
  end
  local text, color, style, size = column:getCellTextAndColor(node, row:GetNumericID())
  color = self:selectedCellColor(row, color)
  if text then
    text = FormatUtils.fitToWidth(text, rect.width):match("^[^\n]*")
    local left, right = text:match("^([^\t]*)\t(.*)$")
    if left then
      self.treeDisplay:DrawCellString(context, rect, left, color, nil, nil, nil, right)
    else
      self.treeDisplay:DrawCellString(context, rect, text, color, size, nil, style)
    end
  end
end

-- A user's resize stores the fixed column's width, or the function column's remainder.
function TreeBase:handleColumnResized(position, width)
  local column = self:columnAtPosition(position)
  if self.settingWidths or not column then
    return
  end
  if column.fixedWidth then
    self:setPref(column.internalName .. ".width", width)
  elseif column == self.functionCol and self.tabPanel then
    local rect = self.tabPanel:UI_GetLocalRectF()
    self:setPref("function.remainder", math.max(300, rect.width) - 2 * UISizes.panelPadding - width)
  end
end

-- The copied text and colour of a row's cell at a header position.
function TreeBase:getCellTextAndColor(row, position)
  local column = self:columnAtPosition(position)
  local node = column and self.callTree and self.callTree:getNode(row:GetNumericID())
  if not node then
    return nil, nil
  end
  return column:getCellTextAndColor(node, row:GetNumericID())
end

-- The tooltip of the cell under the mouse, set only when it changed.
function TreeBase:updateDataTip(point)
  local row = self.treeDisplay:FindCellAtPoint(point)
  local node = row and self.callTree and self.callTree:getNode(row:GetNumericID())
  local tip = FormatUtils.toolTipText(node and self.getDataTip(node, row:GetNumericID()) or "")
  if tip ~= self.shownDataTip then
    self.shownDataTip = tip
    self.treeDisplay:UI_SetToolTip(tip)
  end
end

-- The least size the panel lays itself out in; a narrower or lower tab shows a part of it.
TreeBase.leastWidth, TreeBase.leastHeight = 300, 100

function TreeBase:handleResize(rect)
  local RectF32 = select(3, toolkit())
  local pad = UISizes.panelPadding
  local width, height = math.max(TreeBase.leastWidth, rect.width), math.max(TreeBase.leastHeight, rect.height)
  local sheetHeight = self:layoutStrip(width)
  local top = math.max(pad, sheetHeight + self.headerHeight + 2 * pad)
  local treeWidth = width - 2 * pad
  local headerTop = top
  top = top + self.headerHeight
  self.headerDisplay:UI_SetLocalRectF(RectF32.new(pad, headerTop, treeWidth, self.headerHeight))
  self.treeDisplay:UI_SetLocalRectF(RectF32.new(pad, top, treeWidth, math.max(0, height - top - pad)))
  for _, column in ipairs(self:visibleColumns()) do
    if column.fixedWidth then
      self:setColumnWidth(column, self:columnWidthPref(column))
    end
  end
  self:setColumnWidth(self.functionCol, self:functionColumnWidth(treeWidth))
end

function TreeBase:layout()
  local rect = self.tabPanel and self.treeDisplay and self.tabPanel:UI_GetLocalRectF()
  if rect then
    self:handleResize(rect)
  end
end

-- A tree's field, selection and grid lines in the theme's colours.
function TreeBase.applyTreeTheme(tree)
  local Theme = require "qellua.qelTheme"
  tree:SetCustomBackgroundColor(Theme.GetColor(Theme.Color_MultiColumnTreeBackground))
  tree:SetCustomSelectionColor(Theme.Color_ControlFillPressed or 3)
  local line = Theme.GetColor(Theme.Color_MultiColumnTreeRowLine)
  tree:SetGridLineColors(line, line)
end

-- The tree's colours and the header's titles in the theme's colours.
function TreeBase:applyTheme()
  local Theme = require "qellua.qelTheme"
  TreeBase.applyTreeTheme(self.treeDisplay)
  self.headerDisplay:SetThemedSections(Theme.Color_ControlFill or 2, Theme.Color_MultiColumnTreeRowLine)
end

-- The sort column and direction of the preferences, and back.
function TreeBase:loadSortColumn()
  if not (self.sort and self.headerDisplay) then
    return
  end
  local sortColumn = self:getPref("sortColumn")
  for _, column in ipairs(self:visibleColumns()) do
    if column.internalName == sortColumn then
      self.headerDisplay:SetSortColumn(column.id)
      self.headerDisplay:SetSortDirection(self:getPref("isSortAscending") and true or false)
    end
  end
end

function TreeBase:saveSortColumn()
  local header = self.headerDisplay
  local column = self.sort and header and self.columnsById[header:GetSortColumn()]
  if column then
    PeliscaApp.preferences:set(self:prefKey("sortColumn"), column.internalName, true)
    PeliscaApp.preferences:set(self:prefKey("isSortAscending"), header:IsSortDirectionAscending(), true)
  end
end

function TreeBase:makeTreeControls(tabPanel)
  local qc = toolkit()
  local tree = qc.NewMultiColumnTree()
  tree:UI_SetNodeID(self.panelId .. "/treeDisplay")
  tree:SetRowHierarchyIndent(12)
  tree:SetWantsKeyboardFocus(true)
  tree:SetIndicateFocus(false)
  tree:SetSupportMultipleSelections(self:getSupportMultipleSelections())
  tree:SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey(true)
  tabPanel:ChildPushBack(tree)
  local header = qc.NewMultiColumnTreeHeaderRow(tree)
  tabPanel:ChildPushBack(header)
  self.treeDisplay, self.headerDisplay = tree, header
  self:applyTheme()
  self.settingUp = true
  for _, column in ipairs(self.allColumns) do
    if not column.hideable or self:getPref(column.internalName) then
      self:showColumn(column)
    end
  end
  self.settingUp = false
end

function TreeBase:bindTreeEvents()
  local MouseEvent = require "qelui.MouseEvent"
  local tree, header = self.treeDisplay, self.headerDisplay
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect)
    self:drawCell(context, row, column, rect)
  end)
  self:trackSelectedRows()
  tree:BindQelOperation("mctColumnResized", function(position, width)
    self:handleColumnResized(position, width)
  end)
  if self.handleTreeSelectionChanged then
    tree:BindQelOperation(tree.mctSelectionChanged, function(rows) self:handleTreeSelectionChanged(rows) end)
  end
  header:BindQelOperation("uiMouseEvent", function(event)
    if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Right then
      self:showColumnMenu(event.position)
      return true
    end
    return false
  end)
  tree:BindQelOperation("uiMouseEvent", function(event)
    if event.action == MouseEvent.kMouseAction_Move then
      self:setHealthHovered(false)
      if self.getDataTip then
        self:updateDataTip(event.position)
      end
    end
    return false
  end)
end

function TreeBase:bindTabEvents(tabPanel)
  local _, TabPanel = toolkit()
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(show)
    if show then self:connect() else self:disconnect(false) end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function()
    self.tabPanel = nil
    self:disconnect(true)
  end)
  require("ui.TabPanelUtils").bindFlyoutMenu(tabPanel, function(menu, add)
    self:addMoreFlyoutMenuItems(menu, add)
  end)
  tabPanel:installTimer(0.5, function() self:handleUpdateTimer() end)
  require("ui.WorkspaceUtils").registerTabForPreferences(tabPanel, "Tree." .. self.panelId, function()
    self:saveSortColumn()
  end)
end

-- The subclass's flyout switches: (label, checked, action) in order, false for a separator.
function TreeBase:addMoreFlyoutMenuItems(menu, add)
  for _, item in ipairs(self.flyoutMenuItems and self:flyoutMenuItems() or {}) do
    if item then
      local id = add(item[3])
      menu:AppendItem(item[1], id)
      menu:SetItemIDChecked(id, item[2] and true or false)
    else
      menu:AppendSeparator()
    end
  end
end

-- Select All of the panel's tab type: always enabled.
function TreeBase:addSelectAllHandler()
  if not PeliscaApp.cmdHandlerManager then
    return
  end
  self.selectAllHandler = PeliscaApp.cmdHandlerManager:add(self:getTabType(), "EDIT_SELECT_ALL", function()
    self:selectAll()
  end, function() return true end)
end

function TreeBase:removeSelectAllHandler()
  if self.selectAllHandler then
    PeliscaApp.cmdHandlerManager:remove(self.selectAllHandler)
  end
  self.selectAllHandler = nil
end

-- Builds the controls in the tab, binds their events and connects the panel.
function TreeBase:attach(tabPanel)
  self.tabPanel = tabPanel
  self:makeTreeControls(tabPanel)
  self:makeToolbar(tabPanel)
  self:bindTreeEvents()
  if self.sort then
    self.headerDisplay:ShowSortIndicator(true)
    self:loadSortColumn()
  end
  self:bindTabEvents(tabPanel)
  self:connect()
  self:setTreeData(self.treeDisplay, self.headerDisplay, true)
end

return TreeBase
