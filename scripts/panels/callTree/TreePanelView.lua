-- The controls of a call-tree panel: its tree and header in the tab, their events, layout and cell drawing.
local TreeBase = require "panels.callTree.TreeBase"

-- The margin around the tree and its header in the tab.
local padding = 4

local function toolkit()
  return require("qellua.qelcontrols"), require("qellua.qelTabPanel"), require("vellam.RectF32")
end

function TreeBase:showColumn(column, index)
  local header = self.headerDisplay
  column.id = index and header:InsertColumn(index, column:getDisplayName()) or header:AppendColumn(column:getDisplayName())
  self.columnsById[column.id] = column
  if column.fixedWidth then
    self.treeDisplay:SetColumnWidth(column.id, self:getPref(column.internalName .. ".width") or 100)
  end
end

function TreeBase:drawCell(context, row, columnId, rect)
  local column = self.columnsById[columnId]
  local node = column and self.callTree and self.callTree:getNode(row:GetNumericID())
  if not node then
    return
  end
  local text, color, style, size = column:getCellTextAndColor(node, row:GetNumericID())
  if text then
    text = text:match("^[^\n]*")
    local left, right = text:match("^([^\t]*)\t(.*)$")
    if left then
      self.treeDisplay:DrawCellString(context, rect, left, color, nil, nil, nil, right)
    else
      self.treeDisplay:DrawCellString(context, rect, text, color, size, nil, style)
    end
  end
end

function TreeBase:handleResize(rect)
  local RectF32 = select(3, toolkit())
  local width, height = math.max(300, rect.width), math.max(100, rect.height)
  local top = math.max(padding, self.headerHeight + 2 * padding)
  local treeWidth = width - 2 * padding
  self.treeDisplay:UI_SetLocalRectF(RectF32.new(padding, top, treeWidth, height - top - padding))
  self.headerDisplay:UI_SetLocalRectF(RectF32.new(padding, top - self.headerHeight, treeWidth, self.headerHeight))
  self.treeDisplay:SetColumnWidth(self.functionCol.id, self:functionColumnWidth(treeWidth))
end

function TreeBase:layout()
  local rect = self.tabPanel and self.treeDisplay and self.tabPanel:UI_GetLocalRectF()
  if rect then
    self:handleResize(rect)
  end
end

-- Builds the controls in the tab, binds their events and connects the panel.
function TreeBase:attach(tabPanel)
  local qc, TabPanel = toolkit()
  self.tabPanel = tabPanel
  local tree = qc.NewMultiColumnTree()
  tabPanel:ChildPushBack(tree)
  local header = qc.NewMultiColumnTreeHeaderRow(tree)
  tabPanel:ChildPushBack(header)
  self.treeDisplay, self.headerDisplay = tree, header
  for _, column in ipairs(self.allColumns) do
    if not column.hideable or self:getPref(column.internalName) then
      self:showColumn(column)
    end
  end
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect)
    self:drawCell(context, row, column, rect)
  end)
  if self.handleTreeSelectionChanged then
    tree:BindQelOperation(tree.mctSelectionChanged, function(rows) self:handleTreeSelectionChanged(rows) end)
  end
  if self.sort then
    header:ShowSortIndicator(true)
    local sortColumn = self:getPref("sortColumn")
    for _, column in ipairs(self:visibleColumns()) do
      if column.internalName == sortColumn then
        header:SetSortColumn(column.id)
        header:SetSortDirection(self:getPref("isSortAscending") and true or false)
      end
    end
  end
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(show)
    if show then self:connect() else self:disconnect(false) end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function()
    self.tabPanel = nil
    self:disconnect(true)
  end)
  tabPanel:installTimer(0.5, function() self:handleUpdateTimer() end)
  self:connect()
end

return TreeBase
