-- A chart strip of the timeline: one stacked bar per frame of its time, memory or GPU memory by category, with a
-- value slider for its scale and, for frame time, the frame budget line.
local TimeSeriesBase = require "panels.timeSeries.TimeSeriesBase"
local FrameRates = require "model.FrameRates"
local CategoryUtils = require "util.CategoryUtils"
local FormatUtils = require "util.FormatUtils"
local UISizes = require "ui.UISizes"
local UIColors = require "ui.UIColors"
local MouseEvent = require "qelui.MouseEvent"

local ActivitySummaryView = extends(TimeSeriesBase)

local titles = {
  time = "$$$/tavrel/app/ActivitySummaryView/FrameTime=Frame Time",
  memory = "$$$/tavrel/app/ActivitySummaryView/Memory=Memory",
  gpu = "$$$/tavrel/app/ActivitySummaryView/GPUMemory=GPU Memory",
}
local totalTexts = {
  memory = "$$$/tavrel/app/ActivitySummaryView/TotalMemory=Total Memory",
  gpu = "$$$/tavrel/app/ActivitySummaryView/TotalSize=Total Size",
  time = "$$$/tavrel/app/ActivitySummaryView/TotalTime=Total Time",
}
local budgetText = "$$$/tavrel/app/ActivitySummaryView/Framerate=Budget: {1} = {2} {3}/frame"
local maximumCacheSize = 10000
-- The smallest middle value of the frame-time scale: one frame at 60 frames a second.
local minimumTimeMiddle = 16666
-- Pixels below a segment's edges that still count as over it.
local hoverSlack = 2

local function text(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function amountOf(value)
  if type(value) ~= "number" or value ~= value then
    return 0
  end
  return value
end

function ActivitySummaryView:init(dataType)
  self.dataType = dataType
  self.showFramerate = dataType == "time"
  self.displayLabel = true
  self.offChartIndicatorHeight = 6
  self.framerateIndicatorsInView = {}
  self.height = 0
  self.cache = {entries = {}, size = 0}
  if dataType then
    self.introText = text(titles[dataType])
    self.totalMemoryText = text(totalTexts.memory)
    self.totalSizeText = text(totalTexts.gpu)
    self.totalTimeText = text(totalTexts.time)
  end
end

function ActivitySummaryView.create(dataType, tabPanel)
  local qc = require "qellua.qelcontrols"
  local strip = ActivitySummaryView:new(dataType)
  local newView = TimeSeriesBase.newView
  strip.chartView = newView(tabPanel, "activity/chartView", {cache = "never",
    draw = function(context) strip:drawMainView(context, strip.drawChartOn) end})
  strip.selectionView = newView(tabPanel, "activity/selectionView", {
    draw = function(context) strip:drawSelection(context) end,
    mouse = function(event) strip:handleMouseEvent(event, strip.selectionView) return true end})
  local slider = qc.NewSlider(qc.SliderDirection_Y_POINTER_RIGHT)
  slider:UI_SetNodeID("activity/valueSlider")
  slider:SetExtent(0, 1)
  slider:SetNumericValue(0.5)
  slider:UI_SetEnabled(false)
  slider:NotifyWhenChangedInteractively(function() strip:handleValueSliderChanged() end)
  tabPanel:ChildPushBack(slider)
  slider:UI_Show(true)
  strip.valueSlider = slider
  strip:attach(tabPanel)
  return strip
end

function ActivitySummaryView:getMainView()
  return self.chartView
end

function ActivitySummaryView:handleResize(sliderBounds, mainBounds)
  self.chartView:UI_SetLocalRectF(mainBounds)
  self.selectionView:UI_SetLocalRectF(mainBounds)
  self.valueSlider:UI_SetLocalRectF(sliderBounds)
  self.height = mainBounds.height
end

function ActivitySummaryView:modelToScreenY(value)
  local scale = self.navigationState and self.navigationState:getValueScale(self.dataType) or 1
  return math.floor(self.height - value * scale * self.height) - self.borderThickness
end

function ActivitySummaryView:handleValueSliderChanged(newMiddleValue)
  if self.navigationState then
    self.navigationState:setSliderScaleAndValue(self.dataType, self.valueSlider:GetNumericValue(), newMiddleValue)
  end
end

function ActivitySummaryView:emptyCache()
  self.cache = {entries = {}, size = 0}
end

function ActivitySummaryView:connect()
  if self.connected then
    return
  end
  TimeSeriesBase.connect(self)
  local listeners = PeliscaApp.runManager.listeners
  self.ownListenerIds = {
    listeners:add("valueScale", function(dataType)
      if dataType == self.dataType then
        self:handleModelChanged()
      end
    end),
    listeners:add("configChange", function(dataType)
      if dataType == self.dataType then
        self:emptyCache()
        self:handleModelChanged()
      end
    end),
  }
end

function ActivitySummaryView:disconnect()
  if not self.connected then
    return
  end
  TimeSeriesBase.disconnect(self)
  for _, id in ipairs(self.ownListenerIds) do
    PeliscaApp.runManager.listeners:remove(id)
  end
  self.ownListenerIds = nil
  self:emptyCache()
end

function ActivitySummaryView:handleSelectionChanged()
  self:repaintSelection()
end

function ActivitySummaryView:handleMouseEvent(evt, panel, whichDragHandle)
  if not self.currentRun then
    return
  end
  if evt.action == MouseEvent.kMouseAction_Wheel and evt.mouseWheelAxis == MouseEvent.kWheelAxis_Vertical then
    local value = math.max(0, math.min(1, self.valueSlider:GetNumericValue() - evt.mouseWheelDelta * 0.01))
    self.valueSlider:SetNumericValue(value)
    self:handleValueSliderChanged()
    return
  end
  TimeSeriesBase.handleMouseEvent(self, evt, panel, whichDragHandle)
end

function ActivitySummaryView:handleModelChanged()
  local changed = TimeSeriesBase.handleModelChanged(self)
  if changed then
    self:emptyCache()
  end
  local state = self.navigationState
  self.valueSlider:SetNumericValue(state and state.sliderValue[self.dataType] or 0.5)
  self.valueSlider:UI_SetEnabled(state ~= nil)
  if state and self.numFrames > 0 then
    local runData = self.currentRun.runData
    local stored = state.middleSliderValue[self.dataType]
    if self.dataType == "time" then
      local budget = FrameRates.frameBudget(runData.framerates[#runData.framerates])
      local middle = math.max(minimumTimeMiddle, budget or 0, 0.0005 * amountOf(runData.maximumTotal.time))
      if changed or stored < middle then
        state:setSliderScaleAndValue(self.dataType, state.sliderValue[self.dataType], middle)
      end
    else
      -- Only a larger middle value is applied: applying notifies this strip again.
      local middle = 0.6 * amountOf(runData.maximumTotal[self.dataType])
      if middle > stored then
        state:setSliderScaleAndValue(self.dataType, state.sliderValue[self.dataType], middle)
      end
    end
  end
  self.chartView:UI_Invalidate()
  return changed
end

-- The chart data of a frame's values, computed once while the cache holds it.
function ActivitySummaryView:chartData(data)
  local cache = self.cache
  local chart = cache.entries[data]
  if not chart then
    chart = CategoryUtils.computeChartData(data, self.dataType)
    cache.entries[data] = chart
    cache.size = cache.size + 1
  end
  return chart
end

-- What one draw remembers: the categories' visibility and the paths by colour owner.
local function newDrawState(self, context)
  local draw = {paths = {}, order = {}, visible = {}, dynamicVisible = {}}
  function draw.path(key, colour)
    local path = draw.paths[key]
    if not path then
      path = self.newPath(context)
      draw.paths[key] = path
      draw.order[#draw.order + 1] = {path = path, colour = colour}
    end
    return path
  end
  return draw
end

local function isVisible(self, draw, index, category)
  local visible = draw.visible[index]
  if visible == nil then
    visible = category.isShown == true and CategoryUtils.isCategoryVisible(category, self.dataType)
    draw.visible[index] = visible
  end
  return visible
end

local function isDynamicVisible(draw, name, index, entry)
  local key = name .. "\0" .. index
  local visible = draw.dynamicVisible[key]
  if visible == nil then
    visible = entry.isShown == true and CategoryUtils.isDynamicCategoryVisible(name, index)
    draw.dynamicVisible[key] = visible
  end
  return visible
end

-- Walks the stack of a frame's chart data from the bottom: visit(kind, key, entry, bottom, top) per visible
-- segment, kind "dynamic" or "category"; top is nil when the segment reaches past the strip's top edge. Returns
-- whether the stack was cut there.
function ActivitySummaryView:walkStack(chart, draw, visit)
  local categories = CategoryUtils.getCategories(self.dataType)
  local runData = self.currentRun.runData
  local sum = 0
  for index = 1, categories:numValues() do
    local category = categories:getValue(index)
    if type(category) == "table" then
      local visible = isVisible(self, draw, index, category)
      local name = category.dynamicData
      local list = name and runData[name]
      if category.isExpanded and name and type(chart[name]) == "table" and type(list) == "table" then
        local amounts = chart[name]
        for d = #list, 1, -1 do
          local entry = list[d]
          if isDynamicVisible(draw, name, d, entry) then
            local top = sum + amountOf(amounts[d])
            local cut = self:modelToScreenY(top) < 0
            visit("dynamic", name .. "\0" .. d, entry, sum, not cut and top or nil, d)
            sum = top
            if cut and visible then
              return true
            elseif cut then
              break
            end
          end
        end
      end
      if visible then
        local top = sum + amountOf(chart[index])
        local cut = self:modelToScreenY(top) < 0
        visit("category", index, category, sum, not cut and top or nil, index)
        if cut then
          return true
        end
        sum = top
      end
    end
  end
  return false, sum
end

function ActivitySummaryView:drawChartOn(context, width, height)
  local surface, first, last = self:beginDraw(context, width, height)
  if not first then
    return
  end
  if self.cache.size > maximumCacheSize then
    self:emptyCache()
  end
  local addLine = TimeSeriesBase.addLine
  local draw = newDrawState(self, context)
  local totals = self.newPath(context)
  local triangles = self.newPath(context)
  for i = first, last do
    local frame = self.frames[i]
    local data = frame and frame[self.dataType]
    if type(data) ~= "table" then
      break
    end
    local left, right = self:modelToScreenX(i, "start"), self:modelToScreenX(i, "end")
    local chart = self:chartData(data)
    if type(chart.total) == "number" then
      local x = (left + right + 1) / 2
      addLine(totals, x, self:modelToScreenY(0), x, self:modelToScreenY(chart.total))
    end
    local x = (left + right) / 2
    local cut = self:walkStack(chart, draw, function(_, key, entry, bottom, top)
      local y0 = self:modelToScreenY(bottom)
      local y1 = top and self:modelToScreenY(top) or 0
      if y1 ~= y0 then
        addLine(draw.path(key, entry.color), x, y0, x, y1)
      end
    end)
    if cut then
      local c = TimeSeriesBase.coordinate
      triangles:MoveTo(c(left + 0.5), 6)
      triangles:LineTo(c(x), 1)
      triangles:LineTo(c(right - 0.5), 6)
      triangles:ClosePath()
    end
  end
  self:strokePath(context, surface, totals, UIColors.outsideVintarChart, UISizes.segmentWidth + 1)
  for _, entry in ipairs(draw.order) do
    self:strokePath(context, surface, entry.path, entry.colour, UISizes.segmentWidth)
    entry.path:Release()
  end
  surface:FillPath(triangles, UIColors.chartTriangle)
  totals:Release()
  triangles:Release()
  if self.showFramerate then
    self:drawFramerates(context, surface, first, last, width)
  end
end

-- The frame-rate records with a rate that reach into the frames first to last, found from the last record that
-- starts in view.
function ActivitySummaryView:frameratesInView(first, last)
  local records = self.currentRun.runData.framerates
  local low, high = 1, #records
  while low <= high do
    local middle = math.floor((low + high) / 2)
    if (records[middle].startFrame or 0) <= last then
      low = middle + 1
    else
      high = middle - 1
    end
  end
  local found = {}
  for index = high, 1, -1 do
    local record = records[index]
    local a, b = record.startFrame or 0, record.endFrame or last + 1
    if b <= first then
      break
    end
    if a <= last and first < b and a < b and FrameRates.frameBudget(record) then
      table.insert(found, 1, record)
    end
  end
  return found
end

function ActivitySummaryView:drawFramerates(context, surface, first, last, width)
  self.framerateIndicatorsInView = {}
  if self.numFrames == 0 then
    return
  end
  local path = self.newPath(context)
  for _, record in ipairs(self:frameratesInView(first, last)) do
    local a, b = record.startFrame, record.endFrame or last + 1
    local y = self:modelToScreenY(FrameRates.frameBudget(record)) + 1
    TimeSeriesBase.addLine(path, math.max(0, self:modelToScreenX(math.max(a, first), "before")), y,
      math.min(width, self:modelToScreenX(math.min(last, b - 1), "end")), y)
    self.framerateIndicatorsInView[#self.framerateIndicatorsInView + 1] = record
  end
  self:strokePath(context, surface, path, UIColors.framerateLine, UISizes.framerateLineHeight)
  path:Release()
end

-- The tooltip of the budget line under the mouse, or nil.
function ActivitySummaryView:budgetToolTip(frame, y)
  for _, record in ipairs(self.framerateIndicatorsInView) do
    local budget = FrameRates.frameBudget(record)
    local lineY = self:modelToScreenY(budget) + 1
    if record.startFrame <= frame and (not record.endFrame or frame < record.endFrame)
      and y >= lineY and y <= lineY + 4 then
      local fps = string.format("%.1f fps", FrameRates.framesPerSecond(record))
      return text(budgetText, fps, FormatUtils.numberToUnitString(budget, false, "time"),
        FormatUtils.unitToDisplayString()), record.startFrame
    end
  end
end

local function totalText(self)
  if self.dataType == "memory" then
    return self.totalMemoryText
  end
  return self.dataType == "gpu" and self.totalSizeText or self.totalTimeText
end

-- The text and area of the segment under y in frame n's column, or nil.
function ActivitySummaryView:segmentToolTip(n, y)
  local data = self.frames[n] and self.frames[n][self.dataType]
  if type(data) ~= "table" then
    return nil
  end
  local chart = CategoryUtils.computeChartData(data, self.dataType)
  local found, areaY
  local draw = {visible = {}, dynamicVisible = {}}
  local cut, sum = self:walkStack(chart, draw, function(kind, key, entry, bottom, top, index)
    local upper = top and self:modelToScreenY(top) or 0
    if found or not (upper + hoverSlack <= y and y < self:modelToScreenY(bottom) + hoverSlack) then
      return
    end
    if kind == "dynamic" then
      local name = key:match("^(.-)%z")
      local recorded = data[name] and data[name][index]
      local duration = type(recorded) == "table" and amountOf(recorded.duration) or amountOf(recorded)
      found = entry.name .. ": " .. FormatUtils.numberToUnitString(1000 * math.floor(duration / 1000 + 0.5), true,
        self.dataType)
      areaY = name .. index
    else
      found = entry.name .. ": " .. FormatUtils.numberToUnitString(amountOf(chart[index]), true, self.dataType)
      areaY = index
    end
  end)
  if found then
    return found, areaY
  end
  local total = amountOf(data.total)
  if not cut and sum and y < self:modelToScreenY(sum) + hoverSlack and self:modelToScreenY(total) + hoverSlack <= y then
    return totalText(self) .. ": " .. FormatUtils.numberToUnitString(total, true, self.dataType), "total"
  end
end

function ActivitySummaryView:updateToolTipText()
  local view = self.selectionView
  local position, n = self:mouseFrame(view)
  if n then
    local tip, areaX, areaY
    if self.showFramerate then
      tip, areaX = self:budgetToolTip(n, position.y)
      areaY = "framerate"
    end
    if not tip then
      tip, areaY = self:segmentToolTip(n, position.y)
      areaX = n
    end
    if tip then
      self:setToolTip(view, tip, areaX, areaY)
      return
    end
  end
  self:setToolTip(view, "", nil, nil)
end

return ActivitySummaryView
