-- The command list: the 3D calls of the selected frame as text, one row each; selecting one replays up to it,
-- Backspace and Space step between draws, and the find text dims the rows without it.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"
local UIColors = require "ui.UIColors"
local Keyboard = require "qelui.Keyboard"
local KeyboardEvent = require "qelui.KeyboardEvent"
local MouseEvent = require "qelui.MouseEvent"
local Support = require "panels.quelt3d.Quelt3dPanelSupport"
local TreeView = require "panels.callTree.TreePanelView"

local Quelt3dCommandListPanel = extends(nil)

Quelt3dCommandListPanel.panelId = "Quelt3dCommandListPanel"

local verboseKey = "Quelt3dCommandList.verbose"
local dummyId = "dummy"
local verboseMenuId = 1

local text, runManager = Support.text, Support.runManager

-- Whether text holds part, both compared without case as plain text.
function Quelt3dCommandListPanel.contains(textValue, part)
  return part == "" or string.find(string.lower(textValue), string.lower(part), 1, true) ~= nil
end

local contains = Quelt3dCommandListPanel.contains

function Quelt3dCommandListPanel:init(tabPanel, rootNode)
  self.tabPanel = tabPanel
  self.tabID = tabPanel and tabPanel:GetID()
  self.rootNode = rootNode
  self.commands3d = {}
  self.numDummyCommands = 0
  self.rowIDtoRow = {}
  self.filterStr = ""
  self.findResultScrolled = false
  self.connected = false
  rootNode:BindQelOperation("uiKeyboardEvent", function(_, event) return self:handleKeyboardEvent(event) end)
  rootNode:BindQelOperation("uiMouseEvent", function(event) return self:handleMouseEvent(event) end)
  local tree = qc.NewMultiColumnTree()
  rootNode:ChildPushBack(tree)
  tree:Init()
  tree:SetNumberOfColumns(1)
  tree:SetRowHierarchyIndent(12)
  tree:SetShowBorder(false)
  tree:UI_Show(true)
  tree:SetWantsKeyboardFocus(true)
  tree:SetSupportMultipleSelections(true)
  tree:UI_SetNodeID("quelt3Dcommands/treeDisplay")
  -- The call-tree panels' field and selection, and their selected rows' text colour.
  TreeView.applyTreeTheme(tree)
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, cellIndex, cellRect)
    self:handleDrawCell(context, row, cellIndex, cellRect)
  end)
  tree:BindQelOperation(tree.mctSelectionChanged, function() self:handleCommandSelectionChanged() end)
  tree:BindQelOperation("mctRowContextMenu", function(_, point)
    self:showContextMenu(point)
    return true
  end)
  self.treeDisplay = tree
  TreeView.trackSelectedRows(self, function(row) return row:GetID() end)
  if g_isUnitTestEnvironment then
    Quelt3dCommandListPanel.testInstance = self
  end
end

function Quelt3dCommandListPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = runManager().listeners
  self.listenerIds = {
    listeners:add("selection", function() self:handleSegmentSelectionChanged() end),
    listeners:add("currentRun", function() self:handleSegmentSelectionChanged() end),
    listeners:add("quelt3dReplay", function(userInitiated) self:handleReplayModelChanged(userInitiated) end),
    listeners:add("findText", function() self:handleFindTextChanged() end),
    listeners:add("findHighlightUpdate", function(noRedraw, scrollToTop)
      self:handleFindHighlightUpdate(noRedraw, scrollToTop)
    end),
  }
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self:handlePropertyChanged()
  self:handleSegmentSelectionChanged()
end

function Quelt3dCommandListPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  local run = runManager():currentRun()
  if run then
    run.navigationState:setPanelFindResults(Quelt3dCommandListPanel.panelId, {})
  end
  self.commands3d, self.numDummyCommands, self.rowIDtoRow = {}, 0, {}
  self.treeDisplay:RemoveAllRows(true)
  local listeners = runManager().listeners
  for _, id in ipairs(self.listenerIds) do
    listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
end

function Quelt3dCommandListPanel:getPanelId()
  return Quelt3dCommandListPanel.panelId
end

function Quelt3dCommandListPanel:getFilterStr()
  return self.filterStr
end

function Quelt3dCommandListPanel:setFilterStr(value)
  value = value or ""
  if value ~= self.filterStr then
    self.filterStr = value
    self:handleSegmentSelectionChanged()
  end
end

function Quelt3dCommandListPanel:getReplayModel()
  return Support.currentReplayModel()
end

-- The command a row shows, or nil for the group row.
function Quelt3dCommandListPanel:commandOfRow(row)
  return self.commands3d[tonumber(row:GetID())]
end

function Quelt3dCommandListPanel:getCellTextAndColor(row, cellIndex)
  if row:GetID() == dummyId then
    return text("$$$/tavrel/app/Quelt3DCommandListPanel/DummyCommands=Commands generated to start delayed recording"),
      UIColors.threeD
  end
  local command = self:commandOfRow(row)
  if not command then
    return "", UIColors.threeD
  end
  local model = self:getReplayModel()
  if model and model:isShaderForCommandModified(command.id) then
    return "*" .. command.dump, UIColors.threeDModified
  end
  return command.dump, UIColors.threeD
end

function Quelt3dCommandListPanel:handleResize(rect)
  local width, height = math.max(100, rect.width + 1), math.max(100, rect.height + 2)
  self.treeDisplay:UI_SetLocalRectF(RectF32.new(0, -1, width, height))
  self.treeDisplay:SetColumnWidth(1, width - 15)
end

-- The selected frame when the selection is exactly one frame.
local function singleSelectedFrame()
  local run = runManager():currentRun()
  local navigation = run and run.navigationState
  if navigation and navigation.selectionStart and navigation.selectionStart == navigation.selectionEnd then
    return navigation.selectionStart
  end
end

-- The commands kept by the filter and how many of them are synthetic.
function Quelt3dCommandListPanel:filteredCommands()
  local model = self:getReplayModel()
  if not (model and singleSelectedFrame()) then
    return {}, 0
  end
  local commands, dummies = model:getCommandsForSelection(PeliscaApp.preferences:get(verboseKey) == true)
  local kept, keptDummies = {}, 0
  for i, command in ipairs(commands) do
    if contains(command.dump, self.filterStr) then
      kept[#kept + 1] = command
      if i <= (dummies or 0) then
        keptDummies = keptDummies + 1
      end
    end
  end
  return kept, keptDummies
end

function Quelt3dCommandListPanel:handleSegmentSelectionChanged()
  local tree = self.treeDisplay
  tree:RemoveAllRows(false)
  self.commands3d, self.numDummyCommands = self:filteredCommands()
  self.rowIDtoRow = {}
  local dummyRow
  if self.numDummyCommands > 0 then
    dummyRow = tree:CreateAndAppendRow(nil, false, dummyId, false)
    self.rowIDtoRow[dummyId] = dummyRow
  end
  for i = 1, #self.commands3d do
    local id = tostring(i)
    self.rowIDtoRow[id] = tree:CreateAndAppendRow(i <= self.numDummyCommands and dummyRow or nil, false, id)
  end
  self:updateFindResults()
  self.findResultScrolled = false
  self:handleFindHighlightUpdate(true, true)
  local scrolled = self:handleReplayModelChanged(false)
  if scrolled or self.findResultScrolled then
    tree:LayoutAfterInsertRow()
  else
    tree:LayoutAfterAppendRow()
  end
  tree:UI_Invalidate()
end

-- The largest position among the selected rows, else "dummy" when it is selected, else nil.
function Quelt3dCommandListPanel:getSelectedViewIndex()
  local rows = self.treeDisplay:GetSelectedRows() or {}
  local largest, last
  for _, row in ipairs(rows) do
    local id = row:GetID()
    local position = tonumber(id)
    if position and (not largest or position > largest) then
      largest = position
    end
    last = id
  end
  return largest or last
end

function Quelt3dCommandListPanel:handleCommandSelectionChanged()
  local model = self:getReplayModel()
  local index = self:getSelectedViewIndex()
  if not model or index == nil then
    return
  end
  if index == dummyId then
    model:seekToCommandId(nil, false, true)
  elseif self.commands3d[index] then
    model:seekToCommandId(self.commands3d[index].id, false, true)
  end
end

local function openAncestors(tree, row)
  local parent = row:GetParentRow()
  while parent do
    if not tree:IsRowOpen(parent) then
      tree:OpenRow(parent)
    end
    parent = parent:GetParentRow()
  end
end

-- Selects the model's command; whether it scrolled.
function Quelt3dCommandListPanel:handleReplayModelChanged(doScroll)
  local tree = self.treeDisplay
  local model = self:getReplayModel()
  local requested = model and model:getLastRequestedCommandId()
  local index = self:getSelectedViewIndex()
  local shown = type(index) == "number" and self.commands3d[index]
  local scrolled = false
  if not (shown and shown.id == requested) then
    local row
    for position, command in ipairs(self.commands3d) do
      if command.id == requested then
        row = self.rowIDtoRow[tostring(position)]
        break
      end
    end
    if row then
      openAncestors(tree, row)
      tree:SelectRows({row}, true, false)
      if doScroll or not self.findResultScrolled then
        tree:ScrollRowIntoView(row, false)
        scrolled = true
      end
    elseif index ~= dummyId or requested ~= nil then
      tree:SelectRows({}, true, false)
    end
  end
  tree:UI_Invalidate()
  return scrolled
end

-- The nearest draw before (step -1) or after (step 1) the selected command.
function Quelt3dCommandListPanel:nearestDraw(step)
  local index = self:getSelectedViewIndex()
  if type(index) ~= "number" then
    return nil
  end
  local drawType = Quelt3DReplayEngine.kCmd_Context3D_drawTriangles
  local i = index + step
  while self.commands3d[i] do
    if self.commands3d[i].commandType == drawType then
      return self.commands3d[i]
    end
    i = i + step
  end
end

function Quelt3dCommandListPanel:handleKeyboardEvent(event)
  if event.action ~= KeyboardEvent.kKeyboardAction_Down then
    return false
  end
  local step
  if event.keyCode == Keyboard.kKey_Backspace then
    step = -1
  elseif event.keyCode == Keyboard.kKey_Space then
    step = 1
  else
    return false
  end
  if type(self:getSelectedViewIndex()) ~= "number" then
    return false
  end
  local target = self:nearestDraw(step)
  local model = self:getReplayModel()
  if target and model then
    model:seekToCommandId(target.id, false, true)
  end
  return true
end

function Quelt3dCommandListPanel:handleMouseEvent(event)
  if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Right then
    self:showContextMenu(event.position)
    return true
  end
  return false
end

function Quelt3dCommandListPanel:showContextMenu(point)
  local OSMenu = require "qellua.OSMenu"
  local menu = OSMenu.CreateOSMenu()
  menu:AppendItem(text("$$$/tavrel/app/Quelt3dCommandListPanel/Verbose=Show argument names"), verboseMenuId)
  local verbose = PeliscaApp.preferences:get(verboseKey) == true
  menu:SetItemIDChecked(verboseMenuId, verbose)
  if OSMenu.UI_DoContextMenu(menu, self.treeDisplay, point) == verboseMenuId then
    PeliscaApp.preferences:set(verboseKey, not verbose)
  end
end

function Quelt3dCommandListPanel:handlePropertyChanged(name, category)
  if name == verboseKey then
    self:handleSegmentSelectionChanged()
  end
end

-- The identifiers of the rows holding the find text, in displayed order, children included.
function Quelt3dCommandListPanel:findResults()
  local findText = runManager().findText or ""
  local results = {}
  if findText == "" then
    return results
  end
  local function visit(row)
    if contains((self:getCellTextAndColor(row, 1)), findText) then
      results[#results + 1] = row:GetID()
    end
    if row:HasChild() then
      for _, child in ipairs(row:GetChildRowsInDisplayedOrder()) do
        visit(child)
      end
    end
  end
  local tree = self.treeDisplay
  for i = 0, tree:CountRows(false) - 1 do
    local row = tree:GetRow(i)
    if row and not row:GetParentRow() then
      visit(row)
    end
  end
  return results
end

function Quelt3dCommandListPanel:updateFindResults()
  local run = runManager():currentRun()
  if run then
    run.navigationState:setPanelFindResults(Quelt3dCommandListPanel.panelId, self:findResults())
  end
end

function Quelt3dCommandListPanel:handleFindTextChanged()
  self:updateFindResults()
  self.treeDisplay:UI_Invalidate()
end

-- The row the find highlight names in this list, or nil.
function Quelt3dCommandListPanel:highlightedRow()
  local run = runManager():currentRun()
  if not run then
    return nil
  end
  local panelId, rowId = run.navigationState:getHighlight()
  if panelId == Quelt3dCommandListPanel.panelId and rowId ~= nil then
    return self.rowIDtoRow[tostring(rowId)]
  end
end

function Quelt3dCommandListPanel:handleFindHighlightUpdate(noRedraw, scrollToTop)
  local row = self:highlightedRow()
  if row then
    openAncestors(self.treeDisplay, row)
    self.treeDisplay:ScrollRowIntoView(row, scrollToTop and true or false)
    self.findResultScrolled = true
  end
  if not noRedraw then
    self.treeDisplay:UI_Invalidate()
  end
end

function Quelt3dCommandListPanel:handleDrawCell(context, row, cellIndex, cellRect)
  local tree = self.treeDisplay
  local cellText, color = self:getCellTextAndColor(row, cellIndex)
  local findText = runManager().findText or ""
  if not tree:UI_IsEnabled() then
    color = UIColors.GetStaticTextColor(false)
  elseif findText ~= "" and not contains(cellText, findText) then
    color = UIColors.categoryDisabledText
  end
  color = TreeView.selectedCellColor(self, row, color)
  local highlighted = self:highlightedRow()
  if highlighted and highlighted:GetID() == row:GetID() then
    tree:DrawCellString(context, cellRect, cellText, color, 13, nil, "Bold")
  else
    tree:DrawCellString(context, cellRect, cellText, color)
  end
end

-- Selects every row (Select All of the rendering panel).
function Quelt3dCommandListPanel:selectAll()
  self.treeDisplay:SelectAllRows(true)
end

return Quelt3dCommandListPanel
