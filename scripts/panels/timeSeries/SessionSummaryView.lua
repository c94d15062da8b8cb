-- The whole current run at a glance: up to five stacked mini charts squeezing every frame into the width, and the
-- navigation window over them that moves the timeline's view.
require "util.InheritanceUtils"
local ActivitySummaryView = require "panels.timeSeries.ActivitySummaryView"
local TimeSeriesBase = require "panels.timeSeries.TimeSeriesBase"
local FrameRates = require "model.FrameRates"
local CategoryUtils = require "util.CategoryUtils"
local MathUtils = require "util.MathUtils"
local UIColors = require "ui.UIColors"
local MouseEvent = require "qelui.MouseEvent"
local KeyboardEvent = require "qelui.KeyboardEvent"
local RectF32 = require "vellam.RectF32"

local SessionSummaryView = extends(nil)

-- The charts in the order they stack: kind, preference flag, node id.
local charts = {
  {kind = "time", flag = "timeEnabled", view = "timeChartView"},
  {kind = "cpu", flag = "cpuEnabled", view = "cpuChartView"},
  {kind = "memory", flag = "memoryEnabled", view = "memoryChartView"},
  {kind = "gpu", flag = "gpuEnabled", view = "gpuChartView"},
  {kind = "events", flag = "eventsEnabled", view = "eventsChartView"},
}
local menuTexts = {
  time = "$$$/tavrel/app/SessionSummaryView/Time=Frame Time",
  cpu = "$$$/tavrel/app/SessionSummaryView/CPUUsage=CPU Usage",
  memory = "$$$/tavrel/app/SessionSummaryView/Memory=Memory",
  gpu = "$$$/tavrel/app/SessionSummaryView/GPUMemory=GPU Memory",
  events = "$$$/tavrel/app/SessionSummaryView/Events=Events",
}
local valueTypes = {"time", "memory", "gpu"}
local maximumCacheSize = 10000
local oneCore = 10000

local function runManager()
  return PeliscaApp.runManager
end

local function amountOf(value)
  return MathUtils.isFinite(value) and value or 0
end

function SessionSummaryView:init()
  self.currentRun = nil
  self.numFrames = nil
  self.navigationWindowThickness = 2
  self.capturingGlobalMouseEvents = false
  self.dragging = false
  self.connected = false
  self.cache = {}
  self.timeValueScale, self.memoryValueScale, self.gpuValueScale = nil, nil, nil
  self:emptyCaches()
end

-- A path of the drawing context and a flat-ended stroke; tests replace both.
SessionSummaryView.newPath = TimeSeriesBase.newPath
SessionSummaryView.strokePath = TimeSeriesBase.strokePath

function SessionSummaryView:emptyCache(dataType)
  self.cache[dataType] = {entries = {}, size = 0}
end

function SessionSummaryView:emptyCaches()
  for _, dataType in ipairs(valueTypes) do
    self:emptyCache(dataType)
  end
end

function SessionSummaryView:readFlags()
  local preferences = PeliscaApp.preferences
  for _, chart in ipairs(charts) do
    self[chart.flag] = preferences:get("SessionSummary." .. chart.flag) == true
  end
end

local function runData(self)
  return self.currentRun and self.currentRun.runData
end

-- Whether the chart of the kind shows: its flag on and, but for frame time, a run with data of its kind.
function SessionSummaryView:isShown(kind)
  local data = runData(self)
  if kind == "time" then
    return self.timeEnabled
  elseif kind == "cpu" then
    return self.cpuEnabled and data ~= nil and data.hasCPUUsageData == true
  elseif kind == "gpu" then
    return self.gpuEnabled and data ~= nil and data.hasQuelt3DStatistics == true
  end
  return self[kind .. "Enabled"] and data ~= nil
end

function SessionSummaryView:getNumEnabled()
  local count = 0
  for _, chart in ipairs(charts) do
    if self:isShown(chart.kind) then
      count = count + 1
    end
  end
  return count
end

-- The shown charts in stacking order.
function SessionSummaryView:shownCharts()
  local shown = {}
  for _, chart in ipairs(charts) do
    if self:isShown(chart.kind) then
      shown[#shown + 1] = chart
    end
  end
  return shown
end

function SessionSummaryView:handleResize(rect)
  rect = rect or self.rectFR
  if not rect then
    return
  end
  self.rectFR = rect
  local shown = self:shownCharts()
  local band = #shown > 0 and math.floor(rect.height / #shown) or 0
  for _, chart in ipairs(charts) do
    self[chart.view]:UI_Show(false)
  end
  for position, chart in ipairs(shown) do
    local view = self[chart.view]
    view:UI_SetLocalRectF(RectF32.new(rect.left, rect.top + (position - 1) * band, rect.width, band))
    view:UI_Show(true)
  end
  self.navigationView:UI_SetLocalRectF(rect)
  self.navigationView:UI_Show(true)
  self:handleModelChanged(true)
end

function SessionSummaryView:populateFlyoutMenu(menu, menuHelper)
  local text = function(key) return PeliscaApp.localizer:localString(key) end
  local data = runData(self)
  for _, chart in ipairs(charts) do
    local kind = chart.kind
    local present = true
    if kind == "cpu" then
      present = data ~= nil and data.hasCPUUsageData == true
    elseif kind == "gpu" then
      present = data ~= nil and data.hasQuelt3DStatistics == true
    end
    if present then
      local id = menuHelper:addCommand(function() self:toggleEnablement(kind) end)
      local index = menu:AppendItem(text(menuTexts[kind]), id)
      menu:SetItemChecked(index, self[chart.flag] == true)
      if kind == "time" then
        menu:SetItemEnabled(index, false)
      end
    end
  end
end

function SessionSummaryView:toggleEnablement(category)
  local key = "SessionSummary." .. category .. "Enabled"
  PeliscaApp.preferences:set(key, not self[category .. "Enabled"])
end

function SessionSummaryView:notifyResize()
  if self.resizeListener then
    self.resizeListener()
  else
    self:handleModelChanged(true)
  end
end

function SessionSummaryView:handleRunChanged()
  local run = runManager():currentRun()
  if run ~= self.currentRun then
    self.currentRun = run
    self.numFrames = nil
    self:emptyCaches()
  end
  self:notifyResize()
end

function SessionSummaryView:handleModelChanged(forceRedraw)
  local data = runData(self)
  if data then
    local count = data.numFrames
    local countChanged = count ~= self.numFrames
    local state = self.currentRun.navigationState
    for _, dataType in ipairs(valueTypes) do
      local scale = state and state:getValueScale(dataType)
      local field = dataType .. "ValueScale"
      if forceRedraw or countChanged or scale ~= self[field] then
        self[field] = scale
        self[dataType .. "ChartView"]:UI_Invalidate()
      end
    end
    if forceRedraw or countChanged then
      self.cpuChartView:UI_Invalidate()
      self.eventsChartView:UI_Invalidate()
    end
    self.numFrames = count
  else
    self.numFrames = nil
    for _, chart in ipairs(charts) do
      self[chart.view]:UI_Invalidate()
    end
  end
  self.navigationView:UI_Invalidate()
end

function SessionSummaryView:handlePropertyChanged(propertyName, category)
  if category == nil or category == "SessionSummary" then
    self:readFlags()
    if self.resizeListener then
      self.resizeListener()
    end
  end
end

-- The drawing area of a chart of that width and height: t, w, h (w or h below 1: nothing to draw).
function SessionSummaryView:insetOf(width, height)
  local t = self.navigationWindowThickness
  return t, math.floor(width) - 2 * t, math.floor(height) - 2 * t
end

-- The level whose records squeeze `count` frames into w columns (at most two a column) and their number.
function SessionSummaryView.levelFor(count, w)
  local level, n = 1, count
  while 2 * w < n do
    n = math.floor(n / 2)
    level = level + 1
  end
  return level, n
end

-- Calls visit(i, record, span) for each pixel column i from 0 of w with the record it shows: a frame or group of the
-- chosen level (span 1) or the next level's record of a pair (span 2). A record the run no longer holds is skipped.
function SessionSummaryView:forEachPixel(w, visit)
  local data = runData(self)
  local count = data and data.numFrames or 0
  if w < 1 or count < 1 then
    return
  end
  local level, n = SessionSummaryView.levelFor(count, w)
  local levels = data.aggregatedFrames
  local points, pairs = levels[level], levels[level + 1]
  local step = w < count and w / n or 1
  local p = 1
  for i = 0, w - 1 do
    if p > n then
      break
    end
    local record, span
    if p < n and p % 2 == 1 and math.floor(p * step) == i then
      record, span = pairs and rawget(pairs, (p + 1) / 2), 2
      p = p + 2
    else
      -- Single frames are fetched as the run data serves them; groups only as held.
      if level == 1 then
        record = points[p]
      else
        record = points and rawget(points, p)
      end
      span = 1
      p = p + 1
    end
    if type(record) == "table" then
      visit(i, record, span)
    end
  end
end

function SessionSummaryView:chartData(dataType, data)
  local cache = self.cache[dataType]
  local chart = cache.entries[data]
  if not chart then
    chart = CategoryUtils.computeChartData(data, dataType)
    cache.entries[data] = chart
    cache.size = cache.size + 1
  end
  return chart
end

-- Paths per colour owner, stroked in the order first used.
local function pathSet(self, context)
  local set = {paths = {}, order = {}}
  function set.path(key, colour)
    local path = set.paths[key]
    if not path then
      path = self.newPath(context)
      set.paths[key] = path
      set.order[#set.order + 1] = {path = path, colour = colour}
    end
    return path
  end
  function set.stroke(surface, width)
    for _, entry in ipairs(set.order) do
      self:strokePath(context, surface, entry.path, entry.colour, width)
      entry.path:Release()
    end
  end
  return set
end

function SessionSummaryView:drawChart(vellam, chartView, dataType, showFramerate)
  local data = runData(self)
  if not data or data.numFrames < 1 then
    return
  end
  local bounds = chartView:UI_GetLocalRectF()
  local t, w, h = self:insetOf(bounds.width, bounds.height)
  if w < 1 or h < 1 then
    return
  end
  local state = self.currentRun.navigationState
  local scale = (state and state:getValueScale(dataType) or 0) * h
  if self.cache[dataType].size > maximumCacheSize then
    self:emptyCache(dataType)
  end
  local surface = vellam:GetSurface()
  local addLine = TimeSeriesBase.addLine
  local totals = self.newPath(vellam)
  local segments = pathSet(self, vellam)
  -- The timeline's stacking, on this chart's rows: y of a value, cut past the top edge.
  local stacker = {dataType = dataType, currentRun = self.currentRun}
  function stacker.modelToScreenY(_, value)
    return h - math.floor(value * scale) + t
  end
  local visibility = {visible = {}, dynamicVisible = {}}
  self:forEachPixel(w, function(i, record)
    local values = record[dataType]
    if type(values) ~= "table" then
      return
    end
    local x = i + t + 0.5
    local chart = self:chartData(dataType, values)
    addLine(totals, x, h + t, x, stacker:modelToScreenY(amountOf(chart.total)))
    ActivitySummaryView.walkStack(stacker, chart, visibility, function(_, key, entry, bottom, top)
      local y0 = stacker:modelToScreenY(bottom)
      local y1 = top and stacker:modelToScreenY(top) or 0
      if y1 ~= y0 then
        addLine(segments.path(key, entry.color), x, y0, x, y1)
      end
    end)
  end)
  self:strokePath(vellam, surface, totals, UIColors.outsideVintarSummaryChart, 1)
  totals:Release()
  segments.stroke(surface, 1)
  if showFramerate then
    self:drawBudgetLine(surface, data, t, w, h, scale)
  end
end

-- The frame-rate records' budgets as a line across the chart, from the left edge on.
function SessionSummaryView:drawBudgetLine(surface, data, t, w, h, scale)
  local count = data.numFrames
  local used = w < count and w or count
  local startX, rate = 0, nil
  local c = TimeSeriesBase.coordinate
  for _, record in ipairs(data.framerates or {}) do
    local recordRate = FrameRates.frameBudget(record) or 0
    local s = math.min(startX, (amountOf(record.startFrame) - 1) * used / count)
    local e = record.endFrame and (amountOf(record.endFrame) - 1) * used / count or used
    local firstRate = rate and math.min(rate, recordRate) or recordRate
    if math.floor(s) < math.floor(e) then
      surface:PaintRect(RectF32.new(math.floor(s) + t, c(math.floor(h - firstRate * scale) + t), 1, 1),
        UIColors.framerateLine)
      if s + 2 < e then
        surface:PaintRect(RectF32.new(math.floor(s) + t + 1, c(math.floor(h - recordRate * scale) + t),
          math.floor(e) - math.floor(s) - 1, 1), UIColors.framerateLine)
      end
    end
    if e == math.floor(e) then
      startX, rate = e + 1, nil
    else
      startX, rate = e, recordRate
    end
  end
end

-- The run's peak CPU use, at least one core.
local function cpuPeak(data)
  local peak = data.cpuUsageScale
  return MathUtils.isFinite(peak) and math.max(oneCore, peak) or oneCore
end

function SessionSummaryView:drawCPUChart(vellam)
  local data = runData(self)
  if not data or data.numFrames < 1 then
    return
  end
  local bounds = self.cpuChartView:UI_GetLocalRectF()
  local t, w, h = self:insetOf(bounds.width, bounds.height)
  if w < 1 or h < 1 then
    return
  end
  local surface = vellam:GetSurface()
  local peak = cpuPeak(data)
  local scale = math.max(oneCore, math.ceil(peak / oneCore) * oneCore)
  local bars = self.newPath(vellam)
  self:forEachPixel(w, function(i, record)
    local cpu = record.cpu
    local usage = type(cpu) == "table" and amountOf(cpu.average) or 0
    local bar = math.floor(usage * h / scale + 0.5)
    if bar > 0 then
      TimeSeriesBase.addLine(bars, i + t + 0.5, h + t, i + t + 0.5, h - bar + t)
    end
  end)
  self:strokePath(vellam, surface, bars, UIColors.cpuUsage, 1)
  bars:Release()
  if scale > oneCore then
    local lines = self.newPath(vellam)
    local right = t + math.min(w, data.numFrames)
    -- One line a pixel row at most: from each line the next is the first core count on another row.
    local usage = oneCore
    while usage <= peak do
      local row = math.floor(usage * h / scale + 0.5)
      TimeSeriesBase.addLine(lines, t, row + 0.5, right, row + 0.5)
      usage = math.max(usage + oneCore, math.ceil((row + 0.5) * scale / h / oneCore) * oneCore)
    end
    self:strokePath(vellam, surface, lines, UIColors.track, 1)
    lines:Release()
  end
end

function SessionSummaryView:drawEventsChart(vellam)
  local data = runData(self)
  if not data or data.numFrames < 1 then
    return
  end
  local bounds = self.eventsChartView:UI_GetLocalRectF()
  local t, w, h = self:insetOf(bounds.width, bounds.height)
  local tracks = runManager():getEventTracks()
  local k = #tracks
  if w < 1 or h < 1 or k < 1 then
    return
  end
  local surface = vellam:GetSurface()
  local trackHeight = math.ceil(h / k)
  local levels = PeliscaApp.preferences.numEventIntensityLevels or 6
  local paths = pathSet(self, vellam)
  self:forEachPixel(w, function(i, record)
    local counts = record.trackEvents
    if type(counts) ~= "table" then
      return
    end
    for j = 1, k do
      local c = amountOf(counts[j])
      local m = math.floor(trackHeight * (j - 0.5)) + 0.5
      for level = 1, math.min(math.ceil(c), levels) do
        TimeSeriesBase.addLine(paths.path(level, UIColors.event), i + t, m, i + t + 1, m)
      end
    end
  end)
  paths.stroke(surface, 3)
  local lines = self.newPath(vellam)
  local right = t + math.min(w, data.numFrames)
  for j = 1, k - 1 do
    TimeSeriesBase.addLine(lines, t, j * trackHeight + 0.5, right, j * trackHeight + 0.5)
  end
  self:strokePath(vellam, surface, lines, UIColors.track, 1)
  lines:Release()
end

-- A box over frames start to start + length - 1 of the navigation view: fill, and a border b wide outside or inside.
function SessionSummaryView:drawBox(vellam, start, length, b, minWidth, borderOutside, stroke, fill)
  if not MathUtils.isFinite(start) or not MathUtils.isFinite(length) or start <= 0 or length <= 0 then
    return
  end
  local bounds = self.navigationView:UI_GetLocalRectF()
  local t = self.navigationWindowThickness
  local w = math.floor(bounds.width) - 2 * t
  local height = math.floor(bounds.height)
  local count = self.numFrames or 0
  local x, width
  if count < w then
    x, width = start - 1, length
  else
    x, width = math.floor((start - 1) * w / count), math.ceil(length * w / count)
  end
  if width < minWidth then
    width = minWidth
    x = x - math.floor(minWidth / 2)
  end
  x = x + t - b
  local x2 = x + width + 2 * b
  local surface = vellam:GetSurface()
  surface:PaintRect(RectF32.new(x + b, t, x2 - x - 2 * b, height - 2 * t), fill)
  local edges
  if borderOutside then
    edges = {{x, t, b, height - 2 * t}, {x2 - b, t, b, height - 2 * t}, {x, t - b, x2 - x, b},
      {x, height - t, x2 - x, b}}
  else
    edges = {{x + b, t, b, height - 2 * t}, {x2 - 2 * b, t, b, height - 2 * t}, {x + b, t, x2 - x - 2 * b, b},
      {x + b, height - t - b, x2 - x - 2 * b, b}}
  end
  for _, edge in ipairs(edges) do
    surface:PaintRect(RectF32.new(edge[1], edge[2], edge[3], edge[4]), stroke)
  end
end

function SessionSummaryView:drawNavigationWindow(vellam)
  local state = self.currentRun and self.currentRun.navigationState
  if not state or not self.numFrames then
    return
  end
  local length = 0
  if state.selectionStart and state.selectionEnd then
    length = state.selectionEnd - state.selectionStart + 1
  end
  self:drawBox(vellam, state.selectionStart, length, 1, 1, false, UIColors.cursorStroke, UIColors.cursorFill)
  self:drawBox(vellam, state.navigationPosition, state.segmentCapacity, 2, 1, true, UIColors.navigationWindowStroke,
    UIColors.navigationWindowFill)
end

-- The frame under x of the navigation view, centred in the timeline's view.
function SessionSummaryView:repositionAt(x)
  local state = self.currentRun.navigationState
  local width = self.navigationView:UI_GetLocalRectF().width
  local count = self.numFrames or self.currentRun.runData.numFrames
  local frame
  if count < width then
    frame = x + 1
  else
    frame = count * (x + 0.5) / width
  end
  state:setNavigationPosition(math.max(1, math.floor(frame - state.segmentCapacity / 2)))
end

function SessionSummaryView:showMenu(evt)
  local OSMenu = require "qellua.OSMenu"
  local OSMenuUtils = require "ui.OSMenuUtils"
  local menu = OSMenu.CreateOSMenu()
  local helper = OSMenuUtils.MenuHelper:new()
  self:populateFlyoutMenu(menu, helper)
  local chosen = OSMenu.UI_DoContextMenu(menu, self.navigationView, evt.position)
  if chosen then
    helper:executeCommand(chosen)
  end
end

-- The shown chart under y, counting only the charts shown.
function SessionSummaryView:chartAt(y)
  local shown = self:shownCharts()
  local height = self.rectFR and self.rectFR.height or 0
  if #shown == 0 then
    return nil
  end
  local band = math.floor(height / #shown)
  if band < 1 then
    return nil
  end
  return shown[math.floor(y / band) + 1]
end

function SessionSummaryView:handleWheel(evt)
  local state = self.currentRun.navigationState
  if evt.mouseWheelAxis == MouseEvent.kWheelAxis_Horizontal then
    local left = state:getFrameRangeInView(false)
    state:setNavigationPosition(left + evt.mouseWheelDelta)
    return
  end
  local chart = self:chartAt(evt.position.y)
  local kind = chart and chart.kind
  if kind == "time" or kind == "memory" or kind == "gpu" then
    local value = math.max(0, math.min(1, state.sliderValue[kind] - evt.mouseWheelDelta * 0.01))
    state:setSliderScaleAndValue(kind, value)
  end
end

function SessionSummaryView:handleMouseEvent(evt)
  if not self.currentRun or not self.currentRun.navigationState then
    return
  end
  local action = evt.action
  if action == MouseEvent.kMouseAction_Down and evt.button == MouseEvent.kMouseButton_Right then
    self:showMenu(evt)
  elseif action == MouseEvent.kMouseAction_Wheel then
    self:handleWheel(evt)
  elseif action == MouseEvent.kMouseAction_Down then
    self.dragging = true
    self:startCapturingGlobalMouseEvt(evt)
    self:repositionAt(evt.position.x)
  elseif action == MouseEvent.kMouseAction_Up then
    self.dragging = false
  elseif action == MouseEvent.kMouseAction_Move and self.dragging then
    self:repositionAt(evt.position.x)
  end
end

-- A drag's global capture is the timeline strips' own, over the navigation view.
SessionSummaryView.startCapturingGlobalMouseEvt = TimeSeriesBase.startCapturingGlobalMouseEvt

function SessionSummaryView:getMainView()
  return self.navigationView
end

function SessionSummaryView:captureGlobalMouseEvent(evt)
  self:handleMouseEvent(evt)
end

function SessionSummaryView:captureEnd()
  self.capturingGlobalMouseEvents = false
  self.dragging = false
end

local keyAmounts = TimeSeriesBase.keyAmounts

-- Keys scroll the timeline's view; they leave the selection alone.
function SessionSummaryView:handleKeyboardEvent(primaryRecipient, keyEvt)
  local state = self.currentRun and self.currentRun.navigationState
  if not state then
    return
  end
  if keyEvt.action ~= KeyboardEvent.kKeyboardAction_Down then
    return false
  end
  local amount = keyAmounts[keyEvt.keyCode]
  if not amount then
    return false
  end
  local left, right = state:getFrameRangeInView(false)
  state:setNavigationPosition(left + amount(right - left - 20))
  return true
end

function SessionSummaryView:connect()
  if self.connected then
    return
  end
  self.connected = true
  self:readFlags()
  local listeners = runManager().listeners
  local function repaintNavigation()
    local qelTypes = require "qellua.qelcore.qelTypes"
    self.navigationView:UI_Invalidate()
    self.navigationView:UI_UpdateNow(qelTypes.QEL_OS_Flag_WIN)
  end
  self.listenerIds = {
    listeners:add("navigation", repaintNavigation),
    listeners:add("selection", repaintNavigation),
    listeners:add("currentRun", function() self:handleRunChanged() end),
    listeners:add("runUpdated", function() self:handleRunChanged() end),
    listeners:add("valueScale", function() self:handleModelChanged() end),
    listeners:add("configChange", function(dataType)
      if self.cache[dataType] then
        self:emptyCache(dataType)
        self:handleModelChanged(true)
      end
    end),
  }
  self.preferencesId = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self:handleRunChanged()
  self:handleModelChanged()
end

function SessionSummaryView:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  local listeners = runManager().listeners
  for _, id in ipairs(self.listenerIds) do
    listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesId)
  self.listenerIds, self.preferencesId = nil, nil
  self:emptyCaches()
  self.currentRun, self.numFrames = nil, nil
end

local function newView(parentNode, id, draw, mouse)
  return TimeSeriesBase.newView(parentNode, id, {cache = "always", draw = draw, mouse = mouse})
end

local function attach(parentNode)
  local view = SessionSummaryView:new()
  view:readFlags()
  view.timeChartView = newView(parentNode, "timeChartView", function(context)
    view:drawChart(context, view.timeChartView, "time", true)
  end)
  view.cpuChartView = newView(parentNode, "cpuChartView", function(context) view:drawCPUChart(context) end)
  view.memoryChartView = newView(parentNode, "memoryChartView", function(context)
    view:drawChart(context, view.memoryChartView, "memory", false)
  end)
  view.gpuChartView = newView(parentNode, "gpuChartView", function(context)
    view:drawChart(context, view.gpuChartView, "gpu", false)
  end)
  view.eventsChartView = newView(parentNode, "eventsChartView", function(context) view:drawEventsChart(context) end)
  view.navigationView = TimeSeriesBase.newView(parentNode, "sessionSummarySelectionView", {
    draw = function(context) view:drawNavigationWindow(context) end,
    mouse = function(event) view:handleMouseEvent(event) return true end})
  parentNode:BindQelOperation("uiKeyboardEvent", function(primaryRecipient, keyEvt)
    return view:handleKeyboardEvent(primaryRecipient, keyEvt) == true
  end)
  view:connect()
  return view
end

return {attach = attach}
