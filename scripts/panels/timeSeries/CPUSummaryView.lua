-- The timeline's CPU strip: the process's average CPU use per frame, a line per full core, a chip icon beside it.
local TimeSeriesBase = require "panels.timeSeries.TimeSeriesBase"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"
local RectF32 = require "vellam.RectF32"

local CPUSummaryView = extends(TimeSeriesBase)

CPUSummaryView.defaultHeight = 40
-- CPU use counts in ten-thousandths of a core.
local oneCore = 10000

function CPUSummaryView:init()
  self.cpuUsageText = PeliscaApp.localizer:localString("$$$/tavrel/app/CPUSummaryView/CPUUsage=CPU Usage")
  self.introText = self.cpuUsageText
  self.displayLabel = true
  self.height = self.defaultHeight
end

function CPUSummaryView.create(tabPanel)
  local strip = CPUSummaryView:new()
  local newView = TimeSeriesBase.newView
  strip.cpuView = newView(tabPanel, "cpu/cpuView", {cache = "never",
    draw = function(context) strip:drawMainView(context, strip.drawUsageOn) end})
  strip.selectionView = newView(tabPanel, "cpu/selectionView", {
    draw = function(context) strip:drawSelection(context) end,
    mouse = function(event) strip:handleMouseEvent(event, strip.selectionView) return true end})
  strip.cpuLabel = newView(tabPanel, "cpu/cpuLabel", {clip = false, cache = "always",
    draw = function(context) strip:drawCPULabel(context) end})
  strip.cpuLabel:UI_SetToolTip(strip.cpuUsageText)
  strip:attach(tabPanel)
  return strip
end

function CPUSummaryView:getMainView()
  return self.cpuView
end

function CPUSummaryView:getHeight()
  return self.defaultHeight
end

function CPUSummaryView:handleResize(labelBounds, mainBounds)
  self.cpuView:UI_SetLocalRectF(mainBounds)
  self.selectionView:UI_SetLocalRectF(mainBounds)
  self.cpuLabel:UI_SetLocalRectF(RectF32.new(labelBounds.left - 1, labelBounds.top, labelBounds.width,
    labelBounds.height))
  self.height = mainBounds.height
end

-- The run's peak usage, at least one core.
function CPUSummaryView:peak()
  local peak = self.currentRun and self.currentRun.runData.cpuUsageScale or oneCore
  if type(peak) ~= "number" or peak ~= peak or peak == math.huge then
    return oneCore
  end
  return math.max(oneCore, peak)
end

-- The usage at the strip's top: the peak rounded up to whole cores.
function CPUSummaryView:scale()
  return math.ceil(self:peak() / oneCore) * oneCore
end

function CPUSummaryView:cpuUsageToScreenY(usage)
  return self.height - math.floor(usage * self.height / self:scale() + 0.5)
end

function CPUSummaryView:handleModelChanged()
  local changed = TimeSeriesBase.handleModelChanged(self)
  self.cpuLabel:UI_Invalidate()
  self.cpuView:UI_Invalidate()
  return changed
end

function CPUSummaryView:handleSelectionChanged()
  self:repaintSelection()
end

-- The core counts whose lines are drawn, one per pixel row at most: from each line on, the next is the first
-- count that lands on a row above it.
function CPUSummaryView:coreLines()
  local scale, height = self:scale(), self.height
  local cores, lines = 0, {}
  local maximum = self:peak() / oneCore
  while cores <= maximum do
    local y = self:cpuUsageToScreenY(cores * oneCore)
    lines[#lines + 1] = {cores = cores, y = y}
    -- The row above needs floor(u * height / scale + 0.5) >= height - y + 1.
    local needed = (height - y + 0.5) * scale / height
    cores = math.max(cores + 1, math.ceil(needed / oneCore))
    if height <= 0 then
      break
    end
  end
  return lines
end

function CPUSummaryView:drawUsageOn(context, width, height)
  local surface, first, last = self:beginDraw(context, width, height)
  if not first then
    return
  end
  local bars = self.newPath(context)
  local zero = self:cpuUsageToScreenY(0)
  for i = first, last do
    local frame = self.frames[i]
    local cpu = frame and frame.cpu
    local usage = type(cpu) == "table" and tonumber(cpu.average) or 0
    local y = self:cpuUsageToScreenY(usage)
    if y ~= zero then
      local x = self:modelToScreenX(i, "center")
      TimeSeriesBase.addLine(bars, x, zero, x, y)
    end
  end
  self:strokePath(context, surface, bars, UIColors.cpuUsage, 5)
  bars:Release()
  local lines = self.newPath(context)
  for _, line in ipairs(self:coreLines()) do
    TimeSeriesBase.addLine(lines, 0, line.y + 0.5, width, line.y + 0.5)
  end
  self:strokePath(context, surface, lines, UIColors.track, 1)
  lines:Release()
end

function CPUSummaryView:drawCPULabel(context)
  local surface = context:GetSurface()
  local bounds = self.cpuLabel:UI_GetLocalRectF()
  local width = math.ceil(FormatUtils.measureStringWidth("%"))
  local top = math.floor((bounds.height - 10) / 2) + 3
  surface:DrawString("%", math.floor((bounds.width - width) / 2) - 1, top, UIColors.GetStaticTextColor(true))
  surface:DrawRoundedFill(RectF32.new(0, top + 6, 17, 6), UIColors.cpuChip, 2)
  for _, x in ipairs({1, 5, 9, 13}) do
    surface:DrawRoundedFill(RectF32.new(x, top + 10, 3, 3), UIColors.cpuLegs, 1)
    surface:DrawRoundedFill(RectF32.new(x + 1, top + 12, 1, 4), UIColors.cpuLegs, 0)
  end
end

-- The core line under y, or nil.
function CPUSummaryView:coreLineAt(y)
  for _, line in ipairs(self:coreLines()) do
    if y >= line.y and y <= line.y + 2 then
      return line.cores
    end
  end
end

function CPUSummaryView:updateToolTipText()
  local view = self.selectionView
  local position, n = self:mouseFrame(view)
  if not position then
    self:setToolTip(view, "", nil, nil)
    return
  end
  local localizer = PeliscaApp.localizer
  local cores = self:coreLineAt(position.y)
  if cores then
    local word = cores > 1 and localizer:localString("$$$/tavrel/app/CPUSummaryView/Cores=Cores")
      or localizer:localString("$$$/tavrel/app/CPUSummaryView/Core=Core")
    self:setToolTip(view, FormatUtils.formatCommas(cores) .. " " .. word, n, nil)
  elseif n then
    local cpu = self.frames[n] and self.frames[n].cpu
    local usage = type(cpu) == "table" and tonumber(cpu.average) or 0
    self:setToolTip(view, self.cpuUsageText .. ": " .. FormatUtils.formatPercent(usage / oneCore), n, nil)
  else
    self:setToolTip(view, "", nil, nil)
  end
end

return CPUSummaryView
