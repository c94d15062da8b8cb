-- The timeline's ruler: frame columns labelled with elapsed real time or frame numbers, and the selection handles.
local TimeSeriesBase = require "panels.timeSeries.TimeSeriesBase"
local FormatUtils = require "util.FormatUtils"
local OSMenuUtils = require "ui.OSMenuUtils"
local UIColors = require "ui.UIColors"
local MouseEvent = require "qelui.MouseEvent"
local RectF32 = require "vellam.RectF32"

local RulerView = extends(TimeSeriesBase)

RulerView.frameRulerMajorTick = 10
RulerView.frameRulerMediumTick = 5
RulerView.frameRulerMinorTick = 1
RulerView.timeRulerMinorTick = 100000
RulerView.timeRulerMediumTick = 500000
RulerView.timeRulerMajorTick = 1000000
RulerView.handleWidth = 11

local contentTypeKey = "RulerView.contentType"
local rulerHeight = 25
-- Ticks further left than this column only matter for the labels they suppress; they are stepped over.
local leftmostColumn = -256

function RulerView:init()
  self.contentType = "time"
end

function RulerView.create(tabPanel)
  local ruler = RulerView:new()
  ruler.contentType = PeliscaApp.preferences:get(contentTypeKey) or "time"
  local newView = TimeSeriesBase.newView
  ruler.rulerView = newView(tabPanel, "ruler/rulerView", {cache = "never",
    draw = function(context) ruler:drawMainView(context, ruler.drawRulerOn) end})
  ruler.selectionView = newView(tabPanel, "ruler/selectionView", {
    draw = function(context) ruler:drawSelection(context) ruler:updateHandles() end,
    mouse = function(event) return ruler:handleRulerMouseEvent(event) end})
  local qc = require "qellua.qelcontrols"
  for _, which in ipairs({"pivot", "cursor"}) do
    local handle = qc.NewPictureButton("slider_handle")
    handle:SetDisplayContainerNever()
    handle:SetSpringLoaded(false)
    handle:SetNotificationOnMouseDown(true)
    handle:BindQelOperation("uiMouseEvent", function(event) return ruler:handleHandleMouseEvent(handle, which, event) end)
    ruler.selectionView:ChildPushBack(handle)
    handle:UI_Show(true)
    ruler[which .. "Handle"] = handle
  end
  ruler:attach(tabPanel)
  return ruler
end

function RulerView:getMainView()
  return self.rulerView
end

function RulerView:getHeight()
  return rulerHeight
end

function RulerView:setContentType(contentType)
  PeliscaApp.preferences:set(contentTypeKey, contentType)
end

function RulerView:handleResize(mainBounds)
  self.rulerView:UI_SetLocalRectF(mainBounds)
  self.selectionView:UI_SetLocalRectF(mainBounds)
  self:setTickHeights(mainBounds.height)
end

function RulerView:setTickHeights(height)
  self.majorHeight = height - 1
  self.mediumHeight = self.majorHeight - 15
  self.minorHeight = self.mediumHeight - 5
end

-- A handle's events in the selection view's coordinates, as a drag of that handle.
function RulerView:handleHandleMouseEvent(handle, which, event)
  local frame = handle:UI_GetLocalRectF(true)
  local shifted = MouseEvent.new({action = event.action, button = event.button, clickCount = event.clickCount,
    modKey = event.modKey, mouseWheelDelta = event.mouseWheelDelta, mouseWheelAxis = event.mouseWheelAxis,
    position = {x = event.position.x + frame.left, y = event.position.y + frame.top}})
  self:handleMouseEvent(shifted, self.selectionView, which)
  return true
end

function RulerView:handleRulerMouseEvent(event)
  if event.action ~= MouseEvent.kMouseAction_Down or event.button ~= MouseEvent.kMouseButton_Right then
    return false
  end
  local OSMenu = require "qellua.OSMenu"
  local localizer = PeliscaApp.localizer
  local helper = OSMenuUtils.MenuHelper:new()
  local menu = OSMenu.CreateOSMenu()
  local items = {
    {"$$$/tavrel/app/RulerView/RealTime=Real Time", "time"},
    {"$$$/tavrel/app/RulerView/Frames=Frames", "frame"},
  }
  for _, item in ipairs(items) do
    local id = helper:addCommand(function() self:setContentType(item[2]) end)
    menu:AppendItem(localizer:localString(item[1]), id)
    menu:SetItemIDChecked(id, self.contentType == item[2])
  end
  local chosen = OSMenu.UI_DoContextMenu(menu, self.selectionView, event.position)
  if chosen then
    helper:executeCommand(chosen)
  end
  return true
end

function RulerView:handleSelectionChanged()
  self:repaintSelection()
end

function RulerView:handlePropertyChanged(propertyName, category)
  if category == nil or (propertyName == nil and category == "TimeSeries") or propertyName == contentTypeKey then
    self.contentType = PeliscaApp.preferences:get(contentTypeKey) or "time"
    self.rulerView:UI_Invalidate()
  end
end

function RulerView:handleModelChanged()
  local changed = TimeSeriesBase.handleModelChanged(self)
  self.rulerView:UI_Invalidate()
  return changed
end

-- The ruler over a width and height: the background, then the ticks the content type asks for.
function RulerView:drawRulerOn(context, width, height)
  local surface, first, last = self:beginDraw(context, width, height)
  if not first then
    return
  end
  if not self.majorHeight then
    self:setTickHeights(height)
  end
  if self.contentType == "time" then
    self:drawTimeRuler(surface, first, last, width, height)
  else
    self:drawFrameRuler(surface, first, last, height)
  end
end

function RulerView:paintTick(surface, x, length, height)
  surface:PaintRect(RectF32.new(x, height - length - 1, 1, length), UIColors.ruler)
end

function RulerView:drawFrameRuler(surface, first, last, height)
  local textColour = UIColors.textOnDark
  for i = first, last do
    if self.frames[i] == nil then
      break
    end
    local x = self:modelToScreenX(i, "before")
    local major = i % self.frameRulerMajorTick == 0 or i == 1
    local length = major and self.majorHeight
      or (i % self.frameRulerMediumTick == 0 and self.mediumHeight or self.minorHeight)
    self:paintTick(surface, x, length, height)
    if major then
      surface:DrawString(FormatUtils.formatCommas(i), x + 2, height - self.majorHeight + 10, textColour)
    end
  end
end

local function finite(value)
  return type(value) == "number" and value == value and value > -math.huge and value < math.huge
end

local function floorToTick(time)
  return math.floor(time / RulerView.timeRulerMinorTick) * RulerView.timeRulerMinorTick
end

local function frameTimes(frame)
  local time = frame and frame.time
  if type(time) ~= "table" or not finite(time.start) or not finite(time.total) then
    return nil
  end
  return time.start, time.start + time.total
end

-- Time ticks: at most one per pixel column, the longest of those landing there; a column's ticks are counted, not
-- visited one by one, so a long frame or a long pause costs no more than a short one.
function RulerView:drawTimeRuler(surface, first, last, width, height)
  local frames = self.frames
  if self.numFrames == 0 or self.numFrames < last or last < first then
    return
  end
  local launch = frameTimes(frames[1])
  local viewStart = frameTimes(frames[first])
  if not launch or not viewStart then
    return
  end
  self.launchTime = floorToTick(launch)
  self.rulerTime = floorToTick(viewStart)
  self.nextPossibleMajorX = 0
  local lengths = {}
  for i = first, last do
    local ts, te = frameTimes(frames[i])
    if not ts then
      break
    end
    self:addFrameTicks(surface, lengths, i, ts, te, width, height)
  end
  for x, length in pairs(lengths) do
    self:paintTick(surface, x, length, height)
  end
end

-- The ticks up to the end of frame i into lengths (column -> tick length), labels drawn as they come.
function RulerView:addFrameTicks(surface, lengths, i, ts, te, width, height)
  local minor = self.timeRulerMinorTick
  local xs, xe = self:modelToScreenX(i, "start"), self:modelToScreenX(i, "end")
  local scale = te > ts and (xe - xs) / (te - ts) or nil
  while self.rulerTime < te do
    local t = self.rulerTime
    local x, count
    if not scale then
      -- A frame without duration holds its ticks at its start.
      x, count = xs, math.ceil((te - t) / minor)
    else
      x = math.floor(xs + (t - ts) * scale)
      if x < leftmostColumn then
        local target = ts + (leftmostColumn - xs) / scale
        x, count = nil, math.max(1, math.floor((target - t) / minor))
      else
        count = math.max(1, math.ceil((math.min(te, ts + (x + 1 - xs) / scale) - t) / minor))
      end
    end
    if x and x <= width then
      self:addTickColumn(surface, lengths, x, t - self.launchTime, count, height)
    end
    self.rulerTime = t + count * minor
  end
end

-- The first multiple of step at or after elapsed, when it lies before elapsed + span.
local function firstMultiple(elapsed, step, span)
  local multiple = math.ceil(elapsed / step) * step
  return multiple < elapsed + span and multiple or nil
end

-- count ticks from elapsed on, all in column x: the longest of them, and the label of the first labelled one.
function RulerView:addTickColumn(surface, lengths, x, elapsed, count, height)
  local span = (count - 1) * self.timeRulerMinorTick + 1
  local major = firstMultiple(elapsed, self.timeRulerMajorTick, span)
  local length = self.minorHeight
  if major and x >= self.nextPossibleMajorX then
    length = self.majorHeight
    local label = FormatUtils.secToRulerLabel(major / 1000000)
    surface:DrawString(label, x + 2, height - self.majorHeight + 10 + 1, UIColors.textOnDark)
    self.nextPossibleMajorX = x + math.ceil(FormatUtils.measureStringWidth(label)) + 3
  elseif major or firstMultiple(elapsed, self.timeRulerMediumTick, span) then
    length = self.mediumHeight
  end
  lengths[x] = math.max(lengths[x] or 0, length)
end

-- Places the handles at the selection's ends: the pivot's and the cursor's, shown while their frame is in view.
function RulerView:updateHandles()
  local state = self.navigationState
  local pivot = state and state.selectionPivot
  local cursor = state and state.selectionStart and state:getSelectionCursor()
  if not self.currentRun or not pivot or not cursor then
    self.pivotHandle:UI_Show(false)
    self.cursorHandle:UI_Show(false)
    return
  end
  local pivotX, cursorX
  if pivot < cursor then
    pivotX, cursorX = self:modelToScreenX(pivot, "before"), self:modelToScreenX(cursor, "after")
  else
    pivotX, cursorX = self:modelToScreenX(pivot, "after"), self:modelToScreenX(cursor, "before")
  end
  local first, last = state:getFrameRangeInView(true)
  for _, entry in ipairs({{self.pivotHandle, pivot, pivotX}, {self.cursorHandle, cursor, cursorX}}) do
    local handle, frame, x = entry[1], entry[2], entry[3]
    local shown = frame >= first and frame <= last
    if shown then
      handle:UI_SetLocalRectF(RectF32.new(math.ceil(x - self.handleWidth / 2), -1, self.handleWidth, rulerHeight))
    end
    handle:UI_Show(shown)
  end
end

return RulerView
