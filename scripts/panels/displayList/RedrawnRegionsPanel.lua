-- How the runtime redrew the screen in the last selected frame: the rendering passes with thumbnails, the chosen
-- pass's stage with its redrawn rectangles as a heat map, outlines or both, and its tree of rendering activities.
local RegionCollector = require "panels.displayList.RegionCollector"
local RegionPainter = require "panels.displayList.RegionPainter"
local RedrawnRegionsConfig = require "configuration.RedrawnRegionsConfig"
local FormatUtils = require "util.FormatUtils"
local MetricValueConfig = require "configuration.MetricValueConfig"
local UIColors = require "ui.UIColors"
local UISizes = require "ui.UISizes"

local RedrawnRegionsPanel = {}
RedrawnRegionsPanel.__index = RedrawnRegionsPanel

RedrawnRegionsPanel.tabType = "RedrawnRegions"
RedrawnRegionsPanel.queryLimit = 5000
RedrawnRegionsPanel.passBarWidth, RedrawnRegionsPanel.passBarItemHeight = 100, 90
RedrawnRegionsPanel.toolbarHeight, RedrawnRegionsPanel.legendHeight = 22, 22

local defaultTypeId = 1
local markerWidth, timeWidth = 16, 105

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function preferences()
  return PeliscaApp.preferences
end

-- The categories in the configuration's order, with their visibility.
local function loadCategories()
  local categories = {}
  for i = 1, RedrawnRegionsConfig:numValues() do
    local value = RedrawnRegionsConfig:getValue(i)
    if type(value) == "table" and value.id and value.categoryName then
      value.visible = preferences():get("RedrawnRegions." .. value.id) ~= false
      categories[#categories + 1] = value
    end
  end
  return categories
end

local function typeOf(name)
  for _, drawingType in ipairs(RedrawnRegionsConfig.types) do
    if drawingType.metricName == name then
      return drawingType.id
    end
  end
  return nil
end

function RedrawnRegionsPanel.new()
  local panel = setmetatable({}, RedrawnRegionsPanel)
  panel.categories = loadCategories()
  panel.activeType = defaultTypeId
  panel.renderingPasses = {}
  panel.mode = preferences():get("RedrawnRegions.mode") or "heatmap"
  panel.openAll = preferences():get("RedrawnRegions.openAll") == true
  panel.scale, panel.x, panel.y, panel.width, panel.height = 1, 0, 0, 0, 0
  panel.listenerIds = {}
  return panel
end

function RedrawnRegionsPanel.categoryOf(name)
  local value = name and RedrawnRegionsConfig:lookup(name)
  return type(value) == "table" and value.categoryName and value or nil
end

-- Frames and passes ------------------------------------------------------------------------------

-- The stage size of the frame: the last entry starting at or before it.
function RedrawnRegionsPanel.stageSizeAt(stageSizes, frame)
  local found
  for _, entry in ipairs(stageSizes or {}) do
    if entry.startFrame and entry.startFrame > frame then
      break
    end
    found = entry
  end
  return found
end

function RedrawnRegionsPanel:currentFrame()
  local run = PeliscaApp.runManager:currentRun()
  return run, run and run.navigationState.selectionEnd
end

function RedrawnRegionsPanel:releasePasses()
  self:unbindTree()
  for _, pass in ipairs(self.renderingPasses) do
    pass:release()
  end
  self.renderingPasses = {}
end

-- Queries the passes of the last selected frame and shows the first.
function RedrawnRegionsPanel:handleSelectionChanged(force)
  local run, frame = self:currentFrame()
  if not force and self.connected and run and run.id == self.runId and frame == self.frame then
    return
  end
  self:releasePasses()
  self.runId, self.frame = run and run.id, frame
  self.tooMuchData, self.totalTime = false, 0
  self.selectedDrawNodeId, self.selectionRegion, self.selectionCategory, self.clicks = nil, nil, nil, nil
  self.activeType = defaultTypeId
  if run and frame then
    local passes = TelemetryRun.queryRedrawnRegionsForFrame(run.id, frame, frame, RedrawnRegionsPanel.queryLimit)
    self.renderingPasses = passes or {}
    for _, pass in ipairs(self.renderingPasses) do
      self.totalTime = self.totalTime + math.max(0, pass:getNode(1).cumulativeTime or 0)
    end
    local size = RedrawnRegionsPanel.stageSizeAt(run.runData.stageSizes, frame)
    self.stageWidth, self.stageHeight = size and size.width or 0, size and size.height or 0
    self.width, self.height = self.stageWidth, self.stageHeight
    run.navigationState:setNumRenderingPasses(#self.renderingPasses)
  end
  if self.frameLabel then
    self.frameLabel:SetLabelText(frame and localString("$$$/tavrel/app/RedrawnRegionsPanel/FrameLabel=Frame {1}",
      frame) or "")
  end
  self:handleRenderingPassChanged()
end

function RedrawnRegionsPanel:passIndex()
  local run = PeliscaApp.runManager:currentRun()
  local index = run and run.navigationState.renderingPass or 1
  return math.max(1, math.min(index, #self.renderingPasses))
end

function RedrawnRegionsPanel:handleRenderingPassChanged()
  self:unbindTree()
  self.callTree = self.renderingPasses[self:passIndex()]
  self.selectedDrawNodeId, self.selectionRegion, self.selectionCategory, self.clicks = nil, nil, nil, nil
  self.activeType = defaultTypeId
  self.width, self.height = self.stageWidth or 0, self.stageHeight or 0
  self:populateTree()
  self:layout()
end

-- Drawing position ---------------------------------------------------------------------------------

-- The largest centred copy of the drawn area inside the display area, never enlarged: x, y and scale; nothing
-- divides by zero.
function RedrawnRegionsPanel.displayPosition(area, width, height)
  if not (width and height and width > 0 and height > 0 and area.width > 0 and area.height > 0) then
    return area.left, area.top, 0
  end
  local scale = math.min(area.width / width, area.height / height, 1)
  local x = math.floor(area.left + (area.width - width * scale) / 2)
  local y = math.floor(area.top + (area.height - height * scale) / 2)
  return x, y, scale
end

function RedrawnRegionsPanel:determineDisplayPosition()
  if not self.displayView then
    return
  end
  local rect = self.displayView:UI_GetLocalRectF()
  local pad = UISizes.panelPadding
  local legend = self.activeType ~= defaultTypeId and RedrawnRegionsPanel.legendHeight + 3 or 0
  local area = {left = pad, top = pad + legend, width = rect.width - 2 * pad, height = rect.height - 2 * pad - legend}
  self.x, self.y, self.scale = RedrawnRegionsPanel.displayPosition(area, self.width, self.height)
end

function RedrawnRegionsPanel:collect(startId, restrict)
  return RegionCollector.collect({tree = self.callTree, startId = startId, mode = self.mode, typeId = self.activeType,
    categoryOf = RedrawnRegionsPanel.categoryOf, typeOf = typeOf, restrict = restrict})
end

-- Tree ---------------------------------------------------------------------------------------------

function RedrawnRegionsPanel:unbindTree()
  if self.callTree and self.treeDisplay then
    self.callTree:unbindTree()
  end
  self.callTree = nil
end

-- Rows of categories that expand are opened, the others closed, recursively.
function RedrawnRegionsPanel:expandDefault(rows)
  local tree = self.treeDisplay
  for _, row in ipairs(rows or {}) do
    local node = self.callTree:getNode(row:GetNumericID())
    local category = node and RedrawnRegionsPanel.categoryOf(node.functionName)
    if self.openAll or (category and category.expand) then
      tree:OpenRow(row)
      self:expandDefault(row:GetChildRowsInDisplayedOrder())
    elseif tree:IsRowOpen(row) then
      tree:CloseRow(row)
    end
  end
end

function RedrawnRegionsPanel:populateTree()
  local tree = self.treeDisplay
  if not tree then
    return
  end
  tree:RemoveAllRows(true)
  if not self.callTree then
    return
  end
  self.callTree:bindTree(tree, true, false, self.openAll, false, false)
  if not self.openAll then
    tree:ExecuteFunctionInDeferredLayoutMode(function() self:expandDefault(tree:GetTopLevelRows()) end)
  end
end

-- The first selected row's category and rectangle, and the drawing type node above it, become the selection.
function RedrawnRegionsPanel:handleTreeSelectionChanged()
  local row = (self.treeDisplay:GetSelectedRows() or {})[1]
  local previousDrawNode = self.selectedDrawNodeId
  self.selectionRegion, self.selectionCategory, self.selectedDrawNodeId = nil, nil, nil
  self.activeType = defaultTypeId
  local id = row and row:GetNumericID()
  while id and id > 0 and self.callTree do
    local node = self.callTree:getNode(id)
    if not node then
      break
    end
    local category = RedrawnRegionsPanel.categoryOf(node.functionName)
    if category and not self.selectionCategory then
      self.selectionCategory, self.selectionRegion = category, RegionCollector.rectOf(node.value)
    end
    local nodeType = typeOf(node.functionName)
    if nodeType and not self.selectedDrawNodeId then
      self.selectedDrawNodeId, self.activeType = id, nodeType
    end
    id = node.parentId
  end
  if self.selectedDrawNodeId ~= previousDrawNode then
    local rect = self.activeType ~= defaultTypeId and RegionCollector.rectOf(self.callTree:getNode(
      self.selectedDrawNodeId).value)
    self.width = rect and rect.xmax - rect.xmin or self.stageWidth or 0
    self.height = rect and rect.ymax - rect.ymin or self.stageHeight or 0
  end
  self:layout()
end

-- The activities under a click, cycled by clicks at the same place: inner, outer, then cleared.
function RedrawnRegionsPanel:handleStageClick(px, py)
  local run = PeliscaApp.runManager:currentRun()
  if not (self.callTree and run and run.navigationState:getSelectionCursor()) or self.tooMuchData
    or self.scale <= 0 then
    return
  end
  local x, y = (px - self.x) / self.scale, (py - self.y) / self.scale
  local clicks = self.clicks
  if clicks and clicks.px == px and clicks.py == py then
    clicks.index = clicks.index + 1
    if clicks.index > #clicks.found then
      if self.activeType == defaultTypeId then
        self.clicks = nil
        self.treeDisplay:SelectRows({}, true, true)
        self:handleTreeSelectionChanged()
        return
      end
      clicks = nil
    end
  else
    clicks = nil
  end
  if not clicks then
    local found = RegionCollector.candidates({tree = self.callTree, startId = self.selectedDrawNodeId or 1,
      categoryOf = RedrawnRegionsPanel.categoryOf,
      isShown = function(category)
        return category.visible and RegionCollector.belongs(category, self.activeType)
      end}, x, y)
    clicks = {px = px, py = py, found = found, index = 1}
  end
  self.clicks = clicks
  local id = clicks.found[clicks.index]
  if not id then
    self.treeDisplay:SelectRows({}, true, true)
    self:handleTreeSelectionChanged()
    return
  end
  self:revealNode(id)
end

function RedrawnRegionsPanel:revealNode(id)
  local tree = self.treeDisplay
  local path, node = {}, self.callTree:getNode(id)
  while node and node.parentId and node.parentId > 0 do
    table.insert(path, 1, node.parentId)
    node = self.callTree:getNode(node.parentId)
  end
  for _, ancestor in ipairs(path) do
    local row = tree:GetRowByNumericId(ancestor)
    if row and not tree:IsRowOpen(row) then
      tree:OpenRow(row)
    end
  end
  local row = tree:GetRowByNumericId(id)
  if row then
    tree:SelectRows({row}, true, true)
    tree:ScrollRowIntoView(row, false)
    self:handleTreeSelectionChanged()
  end
end

-- Cells ----------------------------------------------------------------------------------------------

function RedrawnRegionsPanel:categoryColour(category)
  if self.mode == "heatmap" then
    return nil
  end
  return category.visible and category.color or UIColors.categoryDisabled
end

-- The name column's text and colour of a node.
function RedrawnRegionsPanel:nameCell(node)
  local name, colour = FormatUtils.functionNameToStringAndColor(node.functionName, false)
  local category = RedrawnRegionsPanel.categoryOf(node.functionName)
  local value = node.value
  if category and RegionCollector.rectOf(value) then
    return MetricValueConfig.formatMetricValue(node.functionName, value), self:categoryColour(category) or colour
  elseif type(value) == "table" and value.id then
    return MetricValueConfig.formatMetricValue(node.functionName, value), colour
  elseif not category and (node.count or 0) > 1 then
    return name .. " x " .. tostring(node.count), colour
  elseif value ~= nil then
    return MetricValueConfig.appendValue(name, MetricValueConfig.formatMetricValue(node.functionName, value)), colour
  end
  return name, colour
end

-- The text and colour of a row's cell in a column ("marker", "name", "selfTime" or "totalTime"); time cells give the
-- percentage of the pass's time as a third value.
function RedrawnRegionsPanel:cellOf(node, column)
  if column == "marker" then
    local category = RedrawnRegionsPanel.categoryOf(node.functionName)
    if category and type(node.value) == "table" and node.value.modified then
      local _, nameColour = FormatUtils.functionNameToStringAndColor(node.functionName, false)
      return "\226\128\162", self:categoryColour(category) or nameColour
    end
  elseif column == "name" then
    local text, colour = self:nameCell(node)
    return tostring(text), colour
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
function RedrawnRegionsPanel:getCellTextAndColor(row, position)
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

function RedrawnRegionsPanel:drawCell(context, row, columnId, rect)
  local node = self.callTree and self.callTree:getNode(row:GetNumericID())
  local column = self.columns[columnId]
  if not (node and column) then
    return
  end
  local text, colour, percent = self:cellOf(node, column)
  if percent then
    FormatUtils.drawTimeTreeCell(self.treeDisplay, context, rect, text, percent)
  elseif text then
    self.treeDisplay:DrawCellString(context, rect, text, colour)
  end
end

-- Views ----------------------------------------------------------------------------------------------

function RedrawnRegionsPanel:drawDisplay(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local RectF32 = require "vellam.RectF32"
  local rect = self.displayView:UI_GetLocalRectF()
  surface:PaintRect(RectF32.new(0, 0, rect.width, rect.height), UIColors.emptyBackground)
  if self.tooMuchData then
    local text = localString("$$$/tavrel/app/RedrawnRegionsPanel/TooMuchToDraw=Too much rendering information to "
      .. "show. Try selecting fewer frames.")
    local width = surface:MeasureStringWidth(text) or 0
    surface:DrawString(text, math.floor((rect.width - width) / 2), math.floor(rect.height / 2), UIColors.categoryDisabled)
    return
  end
  local run = PeliscaApp.runManager:currentRun()
  if not (run and run.navigationState:getSelectionCursor() and self.callTree) then
    return
  end
  local mapping = {x = self.x, y = self.y, scale = self.scale}
  local stage = RegionPainter.mapRect(mapping, {xmin = 0, ymin = 0, xmax = self.width, ymax = self.height})
  if self.scale > 0 then
    surface:PaintRect(RectF32.new(stage.left, stage.top, stage.width, stage.height), UIColors.displayListStageBackground)
    RegionPainter.paint(context, self:collect(self.selectedDrawNodeId or 1), mapping, self.categories, 1)
  end
  RegionPainter.paintSelection(context, mapping, self.selectionRegion)
  if self.scale > 0 then
    RegionPainter.strokeRect(context, stage, UIColors.displayListStageBorder, 2)
  end
  if self.activeType ~= defaultTypeId and self.selectedDrawNodeId then
    self:drawLegend(surface, rect.width)
  end
end

function RedrawnRegionsPanel:drawLegend(surface, width)
  local RectF32 = require "vellam.RectF32"
  local height = RedrawnRegionsPanel.legendHeight
  surface:PaintRect(RectF32.new(0, 0, width, height), UIColors.barSelected)
  surface:PaintRect(RectF32.new(0, height, width, 1), UIColors.barBevelQuiteDark)
  local drawingType = RedrawnRegionsConfig.types[self.activeType]
  local text = localString("$$$/tavrel/app/RedrawnRegionsPanel/LegendText=Updates to {1}", drawingType.displayName)
  local value = self.callTree:getNode(self.selectedDrawNodeId).value
  if type(value) == "table" and value.id then
    text = text .. " " .. tostring(value.id)
  end
  surface:DrawString(text, 6, 15, UIColors.GetStaticTextColor(true))
end

function RedrawnRegionsPanel:drawPasses(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local itemHeight = RedrawnRegionsPanel.passBarItemHeight
  local width = self.passList:UI_GetLocalRectF().width
  local selected = self:passIndex()
  for i, pass in ipairs(self.renderingPasses) do
    local top = (i - 1) * itemHeight
    local item = {left = 0, top = top, width = width, height = itemHeight}
    local area = {left = 8, top = top + 6, width = width - 16, height = itemHeight - 34}
    local x, y, scale = RedrawnRegionsPanel.displayPosition(area, self.stageWidth, self.stageHeight)
    RegionPainter.paintPassItem(context, item, i == selected)
    if scale > 0 then
      local mapping = {x = x, y = y, scale = scale}
      local stage = RegionPainter.mapRect(mapping, {xmin = 0, ymin = 0, xmax = self.stageWidth,
        ymax = self.stageHeight})
      surface:PaintRect(require("vellam.RectF32").new(stage.left, stage.top, stage.width, stage.height),
        require("util.GraphicUtils").BLACK)
      local restrict = {xmin = 0, ymin = 0, xmax = self.stageWidth, ymax = self.stageHeight}
      local collected = RegionCollector.collect({tree = pass, startId = 1, mode = self.mode, typeId = defaultTypeId,
        categoryOf = RedrawnRegionsPanel.categoryOf, typeOf = typeOf, restrict = restrict})
      RegionPainter.paint(context, collected, mapping, self.categories, 0.5)
    end
    local label = localString("$$$/tavrel/app/RedrawnRegionsPanel/PassLabel=Pass {1}", i)
    local time = FormatUtils.numberToUnitString(pass:getNode(1).cumulativeTime or 0, true, "time")
    for line, text in ipairs({label, time}) do
      local w = surface:MeasureStringWidth(text) or 0
      surface:DrawString(text, math.floor((width - w) / 2), top + itemHeight - 26 + (line - 1) * 12,
        UIColors.GetStaticTextColor(true))
    end
  end
end

function RedrawnRegionsPanel:handlePassClick(y)
  local index = math.floor(y / RedrawnRegionsPanel.passBarItemHeight) + 1
  local run = PeliscaApp.runManager:currentRun()
  if run and index >= 1 and index <= #self.renderingPasses then
    run.navigationState:setRenderingPass(index)
  end
end

-- Layout ----------------------------------------------------------------------------------------------

function RedrawnRegionsPanel:layout()
  local rect = self.tabPanel and self.tabPanel:UI_GetLocalRectF()
  if rect then
    self:handleResize(rect)
  end
end

function RedrawnRegionsPanel:handleResize(rect)
  local RectF32 = require "vellam.RectF32"
  local pad = UISizes.panelPadding
  local width, height = math.max(300, rect.width), math.max(200, rect.height)
  local barHeight = RedrawnRegionsPanel.toolbarHeight
  self.frameLabel:UI_SetLocalRectF(RectF32.new(pad, pad, 100, barHeight))
  self.modePopup.control:UI_SetLocalRectF(RectF32.new(pad + 100, pad - 1, 110, 24))
  local barLeft = pad + 100 + 110 + UISizes.internalPadding
  local barRight = width - 10 - 24
  self.selectionBar:handleResize(RectF32.new(barLeft, pad + 1, math.max(0, barRight - barLeft), barHeight - 2))
  self.selectionBar.screenDisplay:UI_Show(self.mode ~= "heatmap")
  self.expandButton:UI_SetLocalRectF(RectF32.new(width - pad - 24, pad - 1, 24, 24))
  local top = pad + barHeight + pad
  local contentHeight = height - top - pad
  local passWidth = RedrawnRegionsPanel.passBarWidth
  self.passList:UI_SetLocalRectF(RectF32.new(pad, top, passWidth, contentHeight))
  local rest = width - 2 * pad - passWidth
  local regionWidth = math.floor(rest / 2)
  self.displayView:UI_SetLocalRectF(RectF32.new(pad + passWidth, top, regionWidth, contentHeight))
  local treeLeft = pad + passWidth + regionWidth + pad
  local treeWidth = width - pad - treeLeft
  self.headerDisplay:UI_SetLocalRectF(RectF32.new(treeLeft, top, treeWidth, 20))
  self.treeDisplay:UI_SetLocalRectF(RectF32.new(treeLeft, top + 20, treeWidth, contentHeight - 20))
  local times = 0
  for _, column in pairs(self.columns) do
    if column == "selfTime" or column == "totalTime" then
      times = times + 1
    end
  end
  for id, column in pairs(self.columns) do
    local columnWidth = column == "marker" and markerWidth or column == "name"
      and math.max(120, treeWidth - 40 - timeWidth * times) or timeWidth
    self.treeDisplay:SetColumnWidth(id, columnWidth)
  end
  self:determineDisplayPosition()
  self.displayView:UI_Invalidate()
  self.passList:UI_Invalidate()
end

-- Controls ---------------------------------------------------------------------------------------------

local function timeTitle(key)
  return localString(key) .. " (" .. FormatUtils.unitToDisplayString(preferences():get("timeUnits")) .. ")"
end

function RedrawnRegionsPanel:buildTree(tabPanel)
  local qc = require "qellua.qelcontrols"
  local tree = qc.NewMultiColumnTree()
  tree:UI_SetNodeID("redrawnRegions/treeDisplay")
  tree:SetRowHierarchyIndent(10)
  tree:SetSupportMultipleSelections(true)
  tree:SetWantsKeyboardFocus(true)
  tree:SetShowBorder(false)
  tabPanel:ChildPushBack(tree)
  local header = qc.NewMultiColumnTreeHeaderRow(tree)
  tabPanel:ChildPushBack(header)
  self.treeDisplay, self.headerDisplay, self.columns = tree, header, {}
  self.columns[header:AppendColumn("")] = "marker"
  self.columns[header:AppendColumn(localString("$$$/tavrel/app/RedrawnRegionsPanel/HeaderName=Name"))] = "name"
  tree:SetDrawSpinnerBeforeColumn(2)
  if preferences():get("RedrawnRegions.selfTime") ~= false then
    self.columns[header:AppendColumn(timeTitle("$$$/tavrel/app/RedrawnRegionsPanel/HeaderSelf=Self Time"))] = "selfTime"
  end
  if preferences():get("RedrawnRegions.totalTime") ~= false then
    self.columns[header:AppendColumn(timeTitle("$$$/tavrel/app/RedrawnRegionsPanel/HeaderTotal=Total Time"))] =
      "totalTime"
  end
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect) self:drawCell(context, row, column, rect) end)
  tree:BindQelOperation(tree.mctSelectionChanged, function() self:handleTreeSelectionChanged() end)
end

function RedrawnRegionsPanel:buildToolbar(tabPanel)
  local qc = require "qellua.qelcontrols"
  local TreeToolbar = require "panels.callTree.TreeToolbar"
  local SelectionBar = require "panels.components.SelectionBar"
  self.frameLabel = qc.NewStaticText()
  self.frameLabel:UI_SetNodeID("redrawnRegions/frameLabel")
  tabPanel:ChildPushBack(self.frameLabel)
  -- The toolbar's popup helper, used for the mode popup alone.
  self.toolbar = TreeToolbar.new(tabPanel, "redrawnRegions", function() end)
  local modes = {"heatmap", "color", "both"}
  self.modePopup = self.toolbar:addPopup({"$$$/tavrel/app/RedrawnRegionsPanel/HeatMap=Heat Map",
    "$$$/tavrel/app/RedrawnRegionsPanel/ColorMode=Regions", "$$$/tavrel/app/RedrawnRegionsPanel/BothMode=Both"},
    "redrawnRegions/mode", function(index) preferences():set("RedrawnRegions.mode", modes[index]) end)
  self.modePopup.control:UI_Show(true)
  self.modeIndex = {heatmap = 1, color = 2, both = 3}
  self.toolbar:setPopupIndex(self.modePopup, self.modeIndex[self.mode] or 1)
  self.selectionBar = SelectionBar.create(tabPanel, "RedrawnRegions", false, "RedrawnRegions", true)
  for _, category in ipairs(self.categories) do
    self.selectionBar:addButton(category.id, category.categoryName, true, function()
      return RegionCollector.belongs(category, self.activeType)
    end, category.color)
  end
  self.expandButton = qc.NewPictureButton("expandedTree")
  self.expandButton:UI_SetNodeID("redrawnRegions/expandAll")
  self.expandButton:UI_SetToolTip(localString("$$$/tavrel/app/RedrawnRegionsPanel/ExpandAll=Expand/Collapse All"))
  self.expandButton:NotifyWhenChanged(function() preferences():set("RedrawnRegions.openAll", not self.openAll) end)
  tabPanel:ChildPushBack(self.expandButton)
end

function RedrawnRegionsPanel:buildViews(tabPanel)
  local qc = require "qellua.qelcontrols"
  local MouseEvent = require "qelui.MouseEvent"
  self.passList = qc.NewSubView()
  self.passList:UI_SetNodeID("redrawnRegions/renderingPassSelector")
  self.passList:BindQelOperation("uiDraw", function(context) self:drawPasses(context) end)
  self.passList:BindQelOperation("uiMouseEvent", function(event)
    if event.action == MouseEvent.kMouseAction_Down then
      self:handlePassClick(event.position.y)
      return true
    end
    return false
  end)
  self.displayView = qc.NewSubView()
  self.displayView:UI_SetNodeID("redrawnRegions/displayView")
  self.displayView:BindQelOperation("uiDraw", function(context) self:drawDisplay(context) end)
  self.displayView:BindQelOperation("uiMouseEvent", function(event)
    if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Left then
      self:handleStageClick(event.position.x, event.position.y)
      return true
    end
    return false
  end)
  tabPanel:ChildPushBack(self.passList)
  tabPanel:ChildPushBack(self.displayView)
end

-- Preferences and connection ----------------------------------------------------------------------------

function RedrawnRegionsPanel:handlePreferenceChanged(name, category)
  if name == "timeUnits" then
    for id, column in pairs(self.columns) do
      if column == "selfTime" or column == "totalTime" then
        self.headerDisplay:SetColumnName(id, timeTitle(column == "selfTime"
          and "$$$/tavrel/app/RedrawnRegionsPanel/HeaderSelf=Self Time"
          or "$$$/tavrel/app/RedrawnRegionsPanel/HeaderTotal=Total Time"))
      end
    end
    self.treeDisplay:UI_Invalidate()
    return
  end
  if category ~= "RedrawnRegions" then
    return
  end
  if name == "RedrawnRegions.mode" then
    self.mode = preferences():get(name)
    self.toolbar:setPopupIndex(self.modePopup, self.modeIndex[self.mode] or 1)
    self.treeDisplay:UI_Invalidate()
  elseif name == "RedrawnRegions.openAll" then
    self.openAll = preferences():get(name) == true
    self.treeDisplay:SelectRows({}, true, true)
    self:populateTree()
  else
    self.categories = loadCategories()
    self.selectionBar:handlePropertyChanged(name, category)
    if self.selectionCategory and not self.selectionCategory.visible then
      self.selectionCategory, self.selectionRegion = nil, nil
    end
  end
  self:layout()
end

function RedrawnRegionsPanel:connect()
  if self.connected then
    return
  end
  local listeners = PeliscaApp.runManager.listeners
  local function add(list, channel, f)
    self.listenerIds[#self.listenerIds + 1] = {list, list:add(channel, f)}
  end
  add(listeners, "selection", function() self:handleSelectionChanged() end)
  add(listeners, "currentRun", function() self:handleSelectionChanged() end)
  add(listeners, "renderingPass", function() self:handleRenderingPassChanged() end)
  add(PeliscaApp.preferences.listeners, "changed", function(name, category)
    self:handlePreferenceChanged(name, category)
  end)
  self.selectAllHandler = PeliscaApp.cmdHandlerManager:add(RedrawnRegionsPanel.tabType, "EDIT_SELECT_ALL",
    function() self.treeDisplay:SelectAllRows() end, function() return true end)
  self.connected = true
  self:handleSelectionChanged(true)
end

function RedrawnRegionsPanel:disconnect()
  for _, entry in ipairs(self.listenerIds) do
    entry[1]:remove(entry[2])
  end
  self.listenerIds = {}
  PeliscaApp.cmdHandlerManager:remove(self.selectAllHandler)
  self:unbindTree()
  self.runId, self.frame = nil, nil
  self.connected = false
end

function RedrawnRegionsPanel:attach(tabPanel)
  local TabPanel = require "qellua.qelTabPanel"
  self.tabPanel = tabPanel
  self:buildToolbar(tabPanel)
  self:buildViews(tabPanel)
  self:buildTree(tabPanel)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(show)
    if show then self:connect() else self:disconnect() end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function()
    self:disconnect()
    self:releasePasses()
    self.tabPanel = nil
  end)
  self:connect()
end

do
  local ok, Workspace = pcall(require, "qellua.qelWorkspace")
  if ok and Workspace.RegisterTabCreator then
    Workspace.RegisterTabCreator(RedrawnRegionsPanel.tabType,
      localString("$$$/tavrel/app/RedrawnRegionsPanel/PanelName=DisplayList Rendering"), function(tabPanel)
        local panel = RedrawnRegionsPanel.new()
        RedrawnRegionsPanel.instance = panel
        panel:attach(tabPanel)
      end)
  end
end

return RedrawnRegionsPanel
