-- How the runtime redrew the screen in the last selected frame: the rendering passes with thumbnails, the chosen
-- pass's stage with its redrawn rectangles as a heat map, outlines or both, and its tree of rendering activities.
local RegionCollector = require "panels.displayList.RegionCollector"
local RegionPainter = require "panels.displayList.RegionPainter"
local PassList = require "panels.displayList.PassList"
local RedrawnRegionsConfig = require "configuration.RedrawnRegionsConfig"
local UIColors = require "ui.UIColors"
local UISizes = require "ui.UISizes"

local RedrawnRegionsPanel = {}
RedrawnRegionsPanel.__index = RedrawnRegionsPanel
require "panels.displayList.RegionTreeView"(RedrawnRegionsPanel)

RedrawnRegionsPanel.tabType = "RedrawnRegions"
RedrawnRegionsPanel.queryLimit = 5000
RedrawnRegionsPanel.passBarWidth = 100
RedrawnRegionsPanel.toolbarHeight, RedrawnRegionsPanel.legendHeight = 22, 22

local defaultTypeId = 1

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

function RedrawnRegionsPanel:releasePasses()
  self:unbindTree()
  for _, pass in ipairs(self.renderingPasses) do
    pass:release()
  end
  self.renderingPasses = {}
end

function RedrawnRegionsPanel:unbindTree()
  if self.callTree and self.treeDisplay then
    self.callTree:unbindTree()
  end
  self.callTree = nil
end

function RedrawnRegionsPanel:resetSelection()
  self.selectedDrawNodeId, self.selectionRegion, self.selectionCategory, self.clicks = nil, nil, nil, nil
  self.activeType = defaultTypeId
  self.width, self.height = self.stageWidth or 0, self.stageHeight or 0
end

-- Queries the passes of the last selected frame and shows the chosen one. The query's nil is a frame without
-- passes.
function RedrawnRegionsPanel:handleSelectionChanged(force)
  local run = PeliscaApp.runManager:currentRun()
  local navigation = run and run.navigationState
  local frame = navigation and navigation.selectionEnd
  if not force and self.connected and run and run.id == self.runId and frame == self.frame then
    return
  end
  self:releasePasses()
  self.runId, self.frame, self.selectionStart = run and run.id, frame, navigation and navigation.selectionStart
  self.tooMuchData, self.totalTime = false, 0
  self.stageWidth, self.stageHeight = 0, 0
  if run and frame then
    local passes = TelemetryRun.queryRedrawnRegionsForFrame(run.id, frame, frame, RedrawnRegionsPanel.queryLimit)
    self.renderingPasses = passes or {}
    for _, pass in ipairs(self.renderingPasses) do
      local root = pass:getNode(1)
      self.totalTime = self.totalTime + math.max(0, root and root.cumulativeTime or 0)
    end
    local size = RedrawnRegionsPanel.stageSizeAt(run.runData.stageSizes, frame)
    self.stageWidth, self.stageHeight = size and size.width or 0, size and size.height or 0
  end
  if navigation then
    navigation:setNumRenderingPasses(#self.renderingPasses)
  end
  if self.frameLabel then
    self.frameLabel:SetLabelText(frame and localString("$$$/tavrel/app/RedrawnRegionsPanel/FrameLabel=Frame {1}",
      frame) or "")
  end
  if self.passSelector then
    self.passSelector:update()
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
  if self.passSelector and self.callTree then
    self.passSelector:select(self:passIndex())
  end
  self:resetSelection()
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

-- The rectangles of a pass tree from a node, for a drawing type, clamped to restrict when given.
function RedrawnRegionsPanel:collectFrom(tree, startId, restrict, typeId)
  return RegionCollector.collect({tree = tree, startId = startId, mode = self.mode, typeId = typeId,
    categoryOf = RedrawnRegionsPanel.categoryOf, typeOf = typeOf, restrict = restrict})
end

-- Tree selection and stage clicks ----------------------------------------------------------------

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

-- Reveals, selects and scrolls to the node's row.
function RedrawnRegionsPanel:revealNode(id)
  local row = self:revealRow(id, false)
  if row then
    self.treeDisplay:SelectRows({row}, true, true)
    self.treeDisplay:ScrollRowIntoView(row, false)
    self:handleTreeSelectionChanged()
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
    surface:DrawString(text, math.floor((rect.width - width) / 2), math.floor(rect.height / 2),
      UIColors.readable(UIColors.categoryDisabled, UIColors.emptyBackground))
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
    local collected = self:collectFrom(self.callTree, self.selectedDrawNodeId or 1, nil, self.activeType)
    RegionPainter.paint(context, collected, mapping, self.categories, 1)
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
  surface:DrawString(text, 6, 15, UIColors.textOnDark)
end


-- Layout ----------------------------------------------------------------------------------------------

function RedrawnRegionsPanel:layout()
  local rect = self.tabPanel and self.tabPanel:UI_GetLocalRectF()
  if rect then
    self:handleResize(rect)
  end
end

-- The information sheet on top, the toolbar row, then the pass list at the left of the splitter.
function RedrawnRegionsPanel:handleResize(rect)
  local RectF32 = require "vellam.RectF32"
  local pad = UISizes.panelPadding
  local width, height = math.max(300, rect.width), math.max(200, rect.height)
  local sheetHeight = 0
  if self.infoSheet:UI_IsShown() then
    sheetHeight = self.infoSheet:getMeasuredHeight()
    self.infoSheet:UI_SetLocalRectF(RectF32.new(0, 0, width, sheetHeight))
  end
  local barTop, barHeight = sheetHeight + pad, RedrawnRegionsPanel.toolbarHeight
  self.frameLabel:UI_SetLocalRectF(RectF32.new(pad, barTop, 100, barHeight))
  self.modePopup.control:UI_SetLocalRectF(RectF32.new(pad + 100, barTop - 1, 110, 24))
  local barLeft = pad + 100 + 110 + UISizes.internalPadding
  local barRight = width - 10 - 24
  self.selectionBar:handleResize(RectF32.new(barLeft, barTop + 1, math.max(0, barRight - barLeft), barHeight - 2))
  self.selectionBar.screenDisplay:UI_Show(self.mode ~= "heatmap")
  self.expandButton:UI_SetLocalRectF(RectF32.new(width - pad - 24, barTop - 1, 24, 24))
  local top = barTop + barHeight + pad
  local contentHeight = math.max(0, height - top - pad)
  local passWidth = RedrawnRegionsPanel.passBarWidth
  self.contentBounds = {left = pad - 1, top = top - 1, width = width - 2 * pad + 2, height = contentHeight + 2}
  self.passList:UI_SetLocalRectF(RectF32.new(pad, top, passWidth, contentHeight))
  self.splitter:UI_SetLocalRectF(RectF32.new(pad + passWidth, top, math.max(0, width - 2 * pad - passWidth),
    contentHeight))
  self:layoutRegionView()
  self:layoutTreeView()
end

function RedrawnRegionsPanel:layoutRegionView()
  local RectF32 = require "vellam.RectF32"
  local rect = self.regionView:UI_GetLocalRectF()
  self.displayView:UI_SetLocalRectF(RectF32.new(0, 0, rect.width, rect.height))
  self:determineDisplayPosition()
  self.displayView:UI_Invalidate()
end

function RedrawnRegionsPanel:layoutTreeView()
  local RectF32 = require "vellam.RectF32"
  local rect = self.treeView:UI_GetLocalRectF()
  self.headerDisplay:UI_SetLocalRectF(RectF32.new(0, 0, rect.width, 20))
  self.treeDisplay:UI_SetLocalRectF(RectF32.new(0, 20, rect.width, math.max(0, rect.height - 20)))
  self:setColumnWidths(rect.width)
end

-- Controls ---------------------------------------------------------------------------------------------

function RedrawnRegionsPanel:buildToolbar(tabPanel)
  local qc = require "qellua.qelcontrols"
  local ToolbarPopup = require "panels.callTree.ToolbarPopup"
  local SelectionBar = require "panels.components.SelectionBar"
  self.frameLabel = qc.NewStaticText()
  self.frameLabel:UI_SetNodeID("redrawnRegions/frameLabel")
  tabPanel:ChildPushBack(self.frameLabel)
  local modes = {"heatmap", "color", "both"}
  self.modePopup = ToolbarPopup.new({"$$$/tavrel/app/RedrawnRegionsPanel/HeatMap=Heat Map",
    "$$$/tavrel/app/RedrawnRegionsPanel/ColorMode=Regions", "$$$/tavrel/app/RedrawnRegionsPanel/BothMode=Both"},
    "redrawnRegions/mode", function(index) preferences():set("RedrawnRegions.mode", modes[index]) end)
  tabPanel:ChildPushBack(self.modePopup.control)
  self.modeIndex = {heatmap = 1, color = 2, both = 3}
  self.modePopup:setIndex(self.modeIndex[self.mode] or 1)
  self.selectionBar = SelectionBar.create(tabPanel, "RedrawnRegions", false, "RedrawnRegions", true)
  for _, category in ipairs(self.categories) do
    self.selectionBar:addButton(category.id, category.categoryName, true, function()
      return RegionCollector.belongs(category, self.activeType)
    end, category.color)
  end
  self.expandButton = qc.NewPictureButton("expandedTree")
  self.expandButton:UI_SetNodeID("redrawnRegions/expandAll")
  self.expandButton:UI_SetToolTip(localString("$$$/tavrel/app/RedrawnRegionsPanel/ExpandAll=Expand/Collapse All"))
  self.expandButton:NotifyWhenChanged(function()
    self:forgetRowState()
    preferences():set("RedrawnRegions.openAll", not self.openAll)
  end)
  tabPanel:ChildPushBack(self.expandButton)
end

function RedrawnRegionsPanel:buildViews(tabPanel)
  local qc = require "qellua.qelcontrols"
  local MouseEvent = require "qelui.MouseEvent"
  local PanelInfoSheet = require "panels.components.PanelInfoSheet"
  self.infoSheet = PanelInfoSheet.new(tabPanel)
  self.infoSheet:UI_Show(false)
  self.passSelector = PassList.new(self, tabPanel)
  self.passList = self.passSelector.listBox
  self.splitter = qc.NewSplitterView()
  self.splitter:UI_SetNodeID("redrawnRegions/splitter")
  self.splitter:SetSplitDirection(1)
  self.splitter:SetSplitPercentage(50)
  tabPanel:ChildPushBack(self.splitter)
  self.regionView, self.treeView = qc.NewSubView(), qc.NewSubView()
  self.regionView:UI_SetNodeID("redrawnRegions/regionView")
  self.treeView:UI_SetNodeID("redrawnRegions/treeView")
  self.splitter:SetTopLeftView(self.regionView)
  self.splitter:SetBottomRightView(self.treeView)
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
  self.regionView:ChildPushBack(self.displayView)
  self.regionView:BindQelOperation("uiSizeChanged", function() self:layoutRegionView() end)
  self.treeView:BindQelOperation("uiSizeChanged", function() self:layoutTreeView() end)
end

-- The content's outline around the pass list and the splitter.
function RedrawnRegionsPanel:drawContentBorder(context)
  local b = self.contentBounds
  if b then
    RegionPainter.strokeRect(context, b, UIColors.renderingPanelBorder, 1)
  end
end

-- Information sheet, preferences and connection ------------------------------------------------------------

-- Shows the run's missing settings for a detailed breakdown; true when the sheet's shown state changed.
function RedrawnRegionsPanel:updateInfoSheet()
  local run = PeliscaApp.runManager:currentRun()
  local metadata = run and run.telemetryMetadata
  local problems = metadata and metadata:getProblems_displayListDetails() or {}
  local header = #problems > 0 and localString("$$$/tavrel/app/RedrawnRegionsPanel/BasicMode=Basic mode. To see a "
    .. "detailed rendering breakdown:") or nil
  local shows, changed = self.infoSheet:setErrors(header, problems)
  if changed or shows ~= self.infoSheet:UI_IsShown() then
    self.infoSheet:UI_Show(shows)
    self:layout()
  end
end

function RedrawnRegionsPanel:handlePreferenceChanged(name, category)
  if name == "timeUnits" then
    self:retitleTimeColumns()
    self.treeDisplay:UI_Invalidate()
    self.passSelector:invalidate()
    return
  end
  if name == nil and (category == nil or category == "RedrawnRegions") then
    self.categories = loadCategories()
    self.mode = preferences():get("RedrawnRegions.mode") or "heatmap"
    self.openAll = preferences():get("RedrawnRegions.openAll") == true
    self.modePopup:setIndex(self.modeIndex[self.mode] or 1)
    self.selectionBar:handlePropertyChanged(name, category)
    self:syncTimeColumns()
    self:handleSelectionChanged(true)
    return
  end
  if category ~= "RedrawnRegions" then
    return
  end
  if name == "RedrawnRegions.mode" then
    self:saveRowState()
    self.mode = preferences():get(name) or "heatmap"
    self.modePopup:setIndex(self.modeIndex[self.mode] or 1)
    self.treeDisplay:UI_Invalidate()
  elseif name == "RedrawnRegions.openAll" then
    self.openAll = preferences():get(name) == true
    if not self.openAll then
      self.treeDisplay:SelectRows({}, true, true)
    end
    self:populateTree()
  elseif name == "RedrawnRegions.selfTime" or name == "RedrawnRegions.totalTime" then
    self:syncTimeColumns()
  else
    self.categories = loadCategories()
    self.selectionBar:handlePropertyChanged(name, category)
    if self.selectionCategory and not self.selectionCategory.visible then
      self.selectionCategory, self.selectionRegion = nil, nil
    end
  end
  self:layout()
  self.passSelector:invalidate()
end

function RedrawnRegionsPanel:handleCurrentRunChanged()
  self:saveRowState()
  self:updateInfoSheet()
  self:handleSelectionChanged()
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
  add(listeners, "currentRun", function() self:handleCurrentRunChanged() end)
  add(listeners, "runUpdated", function() self:updateInfoSheet() end)
  add(listeners, "findText", function() self:handleFindText() end)
  add(listeners, "findHighlightUpdate", function(toTop) self:showFindHighlight(toTop) end)
  add(listeners, "renderingPass", function() self:handleRenderingPassChanged() end)
  add(listeners, "configChange", function(dataType)
    if dataType == nil or dataType == "time" then
      self.treeDisplay:UI_Invalidate()
    end
  end)
  add(PeliscaApp.preferences.listeners, "changed", function(name, category)
    self:handlePreferenceChanged(name, category)
  end)
  self.selectAllHandler = PeliscaApp.cmdHandlerManager:add(RedrawnRegionsPanel.tabType, "EDIT_SELECT_ALL",
    function() self.treeDisplay:SelectAllRows() end, function() return true end)
  self.connected = true
  self:updateInfoSheet()
  self:handleSelectionChanged(true)
end

function RedrawnRegionsPanel:disconnect()
  if not self.connected then
    return
  end
  local run = PeliscaApp.runManager:currentRun()
  if run then
    run.navigationState:setPanelFindResults(RedrawnRegionsPanel.panelId, {size = 0})
  end
  self:saveRowState()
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
  self:buildTree(self.treeView)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiDraw, function(context) self:drawContentBorder(context) end)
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

require("qellua.qelWorkspace").RegisterTabCreator(RedrawnRegionsPanel.tabType,
  localString("$$$/tavrel/app/RedrawnRegionsPanel/PanelName=DisplayList Rendering"), function(tabPanel)
    local panel = RedrawnRegionsPanel.new()
    RedrawnRegionsPanel.instance = panel
    panel:attach(tabPanel)
  end)

return RedrawnRegionsPanel
