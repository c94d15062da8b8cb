-- The Frame Timeline tab: the selection bar, the ruler, the chart strips and the navigation bar stacked over the
-- current run's frames; it lays them out, chooses which show, and tells the runs how many frames fit.
local ActivitySummaryView = require "panels.timeSeries.ActivitySummaryView"
local CPUSummaryView = require "panels.timeSeries.CPUSummaryView"
local EventSummaryView = require "panels.timeSeries.EventSummaryView"
local NavigationScrollView = require "panels.timeSeries.NavigationScrollView"
local RulerView = require "panels.timeSeries.RulerView"
local SelectionBar = require "panels.components.SelectionBar"
local TabPanelUtils = require "ui.TabPanelUtils"
local UISizes = require "ui.UISizes"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local RectF32 = require "vellam.RectF32"

local TimeSeriesPanel = {}
TimeSeriesPanel.__index = TimeSeriesPanel

TimeSeriesPanel.tabType = "TimeSeries"
TimeSeriesPanel.gapWidth = 3
TimeSeriesPanel.borderWidth = UISizes.panelPadding
TimeSeriesPanel.leftColumnWidth = UISizes.panelOuterGutter

local rulerHeight = 25
local chartHeight = 100
local minimumChartHeight = 40
local minimumWidth, minimumHeight = 300, 200

local function runManager()
  return PeliscaApp.runManager
end

local function currentRunData()
  local run = runManager():currentRun()
  return run and run.runData
end

-- The selection bar's options: identifier, strip field and when the option shows.
local options = {
  {id = "time", strip = "activitySummaryView"},
  {id = "cpu", strip = "cpuSummaryView", visible = function()
    local data = currentRunData()
    return data ~= nil and data.hasCPUUsageData == true
  end},
  {id = "memory", strip = "memorySummaryView"},
  {id = "gpu", strip = "gpuSummaryView", visible = function()
    local data = currentRunData()
    return data ~= nil and data.hasQuelt3DStatistics == true and (data.maximumTotal.gpu or 0) > 0
  end},
  {id = "events", strip = "eventSummaryView"},
}

-- The strips' rectangles for a width and height and the strips' heights (0: hidden): selection, ruler, time, cpu,
-- memory, gpu, events and navigation, each {left = RECT, main = RECT} (the selection bar, ruler and navigation
-- without a left part).
function TimeSeriesPanel.layoutRects(width, height, heights)
  local gap, border, leftColumn = TimeSeriesPanel.gapWidth, TimeSeriesPanel.borderWidth,
    TimeSeriesPanel.leftColumnWidth
  local h = {time = heights.time, cpu = heights.cpu, memory = heights.memory, gpu = heights.gpu,
    events = heights.events}
  local shown, dynamic = 0, 0
  for _, id in ipairs({"time", "cpu", "memory", "gpu", "events"}) do
    if h[id] > 0 then
      shown = shown + 1
    end
  end
  for _, id in ipairs({"time", "memory", "gpu"}) do
    if h[id] > 0 then
      dynamic = dynamic + 1
    end
  end
  local fixed = heights.selection + rulerHeight + h.cpu + h.events + heights.navigation + 4 * 4
    + (shown - 1) * gap - 1
  if dynamic > 0 then
    local each = math.max(minimumChartHeight, math.floor((height - fixed) / dynamic))
    local leftover = math.max(0, height - fixed - each * dynamic)
    for _, id in ipairs({"time", "memory", "gpu"}) do
      if h[id] > 0 then
        h[id] = each + leftover
        leftover = 0
      end
    end
  elseif h.cpu > 0 then
    h.cpu = math.max(minimumChartHeight, height - (fixed - minimumChartHeight))
  end
  local left1, left2 = border, border + leftColumn
  local mainWidth = width - left2 - border
  local rects = {}
  local top = border
  rects.selection = {main = RectF32.new(left2, top, mainWidth, heights.selection)}
  top = top + heights.selection + border
  rects.ruler = {main = RectF32.new(left2, top, mainWidth, rulerHeight)}
  top = top + rulerHeight - 1
  local order = {"time", "cpu", "memory", "gpu", "events"}
  local placed = false
  for position, id in ipairs(order) do
    local stripHeight = h[id]
    local leftWidth = (id == "cpu" or id == "events") and leftColumn or leftColumn - gap
    rects[id] = {left = RectF32.new(left1, top, leftWidth, stripHeight),
      main = RectF32.new(left2, top, mainWidth, stripHeight)}
    top = top + stripHeight
    placed = placed or stripHeight > 0
    local nextId = order[position + 1]
    if nextId and placed and h[nextId] > 0 then
      top = top + gap
    end
  end
  top = top + border
  rects.navigation = {main = RectF32.new(left2, top, mainWidth, heights.navigation)}
  rects.mainWidth = mainWidth
  return rects
end

function TimeSeriesPanel.attach(tabPanel)
  local panel = setmetatable({tabPanel = tabPanel}, TimeSeriesPanel)
  if PeliscaApp.isUnitTestEnvironment then
    TimeSeriesPanel.testInstance = panel
  end
  panel.rulerView = RulerView.create(tabPanel)
  panel.activitySummaryView = ActivitySummaryView.create("time", tabPanel)
  panel.memorySummaryView = ActivitySummaryView.create("memory", tabPanel)
  panel.gpuSummaryView = ActivitySummaryView.create("gpu", tabPanel)
  panel.cpuSummaryView = CPUSummaryView.create(tabPanel)
  panel.eventSummaryView = EventSummaryView.create(tabPanel)
  panel.navigationScrollView = NavigationScrollView.create(tabPanel)
  local node = tabPanel:GetAsNode()
  panel.selectionBar = SelectionBar.create(node, "Timeline.Graphs", true, "TimeSeries")
  for _, option in ipairs(options) do
    panel.selectionBar:addButton(option.id, panel[option.strip].introText, true, option.visible)
  end
  panel:handleResize(tabPanel:UI_GetLocalRectF())
  local TabPanel = require "qellua.qelTabPanel"
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) panel:handleResize(rect) end)
  WorkspaceUtils.registerTabForPreferences(tabPanel, "TimeSeries")
  panel:connect()
  tabPanel:bindQelOperation(TabPanel.uiShow, function(isShown) panel:handleShow(isShown) end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() panel:disconnect() end)
  TabPanelUtils.bindFlyoutMenu(tabPanel, function(menu, addFunction) panel:populateFlyoutMenu(menu, addFunction) end)
  node:UI_SetWantsKeyboardFocus(true)
  node:BindQelOperation("uiKeyboardEvent", function(primaryRecipient, keyEvt)
    return panel.activitySummaryView:handleKeyboardEvent(primaryRecipient, keyEvt) == true
  end)
  return panel
end

-- Whether the option is on: its preference, when the option shows.
function TimeSeriesPanel:isShown(id)
  return self.selectionBar:getState(id) == true
end

function TimeSeriesPanel:handleResize(rect)
  rect = rect or self.rectFR
  if not rect then
    return
  end
  rect = RectF32.new(rect.left, rect.top, math.max(minimumWidth, rect.width), math.max(minimumHeight, rect.height))
  self.rectFR = rect
  local function on(id, value)
    return self:isShown(id) and value or 0
  end
  local rects = TimeSeriesPanel.layoutRects(rect.width, rect.height, {
    selection = self.selectionBar:getHeight(), navigation = self.navigationScrollView:getHeight(),
    time = on("time", chartHeight), cpu = on("cpu", CPUSummaryView.defaultHeight), memory = on("memory", chartHeight),
    gpu = on("gpu", chartHeight), events = on("events", self.eventSummaryView:getHeight()),
  })
  self.selectionBar:handleResize(rects.selection.main)
  self.rulerView:handleResize(rects.ruler.main)
  for _, option in ipairs(options) do
    local strip, placed = self[option.strip], rects[option.id]
    strip:handleResize(placed.left, placed.main)
    strip:getMainView():UI_Show(placed.main.height > 0)
    strip.selectionView:UI_Show(placed.main.height > 0)
  end
  self.activitySummaryView.valueSlider:UI_Show(rects.time.main.height > 0)
  self.memorySummaryView.valueSlider:UI_Show(rects.memory.main.height > 0)
  self.gpuSummaryView.valueSlider:UI_Show(rects.gpu.main.height > 0)
  self.cpuSummaryView.cpuLabel:UI_Show(rects.cpu.main.height > 0)
  self.eventSummaryView.trackLabels:UI_Show(rects.events.main.height > 0)
  self.navigationScrollView:handleResize(rects.navigation.main)
  runManager():setSegmentCapacity(self.activitySummaryView:getSegmentCapacity(rects.mainWidth - 1))
end

function TimeSeriesPanel:populateFlyoutMenu(menu, addFunction)
  for _, strip in ipairs({self.rulerView, self.activitySummaryView, self.eventSummaryView}) do
    strip:addMoreFlyoutMenuItems(menu, addFunction)
  end
end

function TimeSeriesPanel:handleCurrentRunChanged()
  self:handleResize()
end

function TimeSeriesPanel:handlePropertyChanged(propertyName, category)
  self.selectionBar:handlePropertyChanged(propertyName, category)
  if category == nil or category == "TimeSeries" then
    self:handleResize()
  end
end

function TimeSeriesPanel:handleShow(isShown)
  if isShown then
    self:connect()
  else
    self:disconnect()
  end
end

-- The strips in the order they connect and learn the run.
function TimeSeriesPanel:strips()
  return {self.rulerView, self.activitySummaryView, self.eventSummaryView, self.memorySummaryView,
    self.gpuSummaryView, self.cpuSummaryView, self.navigationScrollView}
end

function TimeSeriesPanel:connect()
  if self.connected then
    return
  end
  for _, strip in ipairs(self:strips()) do
    strip:connect()
  end
  local listeners = runManager().listeners
  self.currentRunListener = listeners:add("currentRun", function() self:handleCurrentRunChanged() end)
  self.displayDataListener = listeners:add("displayDataChanged", function() self:handleCurrentRunChanged() end)
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self.rulerView:handlePropertyChanged()
  self:handlePropertyChanged()
  for _, strip in ipairs(self:strips()) do
    strip:handleModelChanged()
  end
  self.connected = true
end

function TimeSeriesPanel:disconnect()
  if not self.connected then
    return
  end
  for _, strip in ipairs(self:strips()) do
    strip:disconnect()
  end
  local listeners = runManager().listeners
  listeners:remove(self.currentRunListener)
  listeners:remove(self.displayDataListener)
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
  self.currentRunListener, self.displayDataListener, self.preferencesListener = nil, nil, nil
  self.connected = false
end

require("qellua.qelWorkspace").RegisterTabCreator(TimeSeriesPanel.tabType,
  PeliscaApp.localizer:localString("$$$/tavrel/app/TimeSeriesPanel/PanelName=Frame Timeline"), TimeSeriesPanel.attach)

return TimeSeriesPanel
