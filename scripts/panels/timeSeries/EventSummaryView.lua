-- The timeline's event strip: a track per kind of event, in which a frame's events show as translucent bars that
-- darken with their count, and the tracks' icons beside it.
local TimeSeriesBase = require "panels.timeSeries.TimeSeriesBase"
local UIColors = require "ui.UIColors"

local EventSummaryView = extends(TimeSeriesBase)

EventSummaryView.iconHeight = 16
EventSummaryView.trackHeight = 19
EventSummaryView.eventHeight = 17
EventSummaryView.trackBorderThickness = 1

local trackStep = EventSummaryView.trackHeight + EventSummaryView.trackBorderThickness
local trackOffsets = {top = 0, middle = 9.5, between = 19.5}

function EventSummaryView:init()
  self.introText = PeliscaApp.localizer:localString("$$$/tavrel/app/FrameStatsPanel/Events=Events")
  self.displayLabel = false
  self.tracks = PeliscaApp.runManager:getEventTracks()
  self.numIntensityLevels = PeliscaApp.preferences.numEventIntensityLevels or 6
end

function EventSummaryView.create(tabPanel)
  local strip = EventSummaryView:new()
  local newView = TimeSeriesBase.newView
  strip.trackView = newView(tabPanel, "event/trackView", {cache = "never",
    draw = function(context) strip:drawMainView(context, strip.drawEventsOn) end})
  strip.selectionView = newView(tabPanel, "event/selectionView", {
    draw = function(context) strip:drawSelection(context) end,
    mouse = function(event) strip:handleMouseEvent(event, strip.selectionView) return true end})
  strip.trackLabels = newView(tabPanel, "event/trackLabels", {cache = "always",
    draw = function(context) strip:drawTrackLabels(context) end,
    mouse = function(event) strip:recordMousePosition(event, strip.trackLabels) return false end})
  strip:attach(tabPanel)
  return strip
end

function EventSummaryView:getMainView()
  return self.trackView
end

function EventSummaryView:trackToScreenY(track, mode)
  return 1 + trackStep * (track - 1) + (trackOffsets[mode or "middle"] or trackOffsets.middle)
end

function EventSummaryView:screenYToTrack(y)
  return math.floor((y - 1) / trackStep) + 1
end

function EventSummaryView:getHeight()
  if #self.tracks == 0 then
    return 0
  end
  return self:trackToScreenY(#self.tracks + 1, "top")
end

function EventSummaryView:handleResize(labelBounds, mainBounds)
  self.trackView:UI_SetLocalRectF(mainBounds)
  self.selectionView:UI_SetLocalRectF(mainBounds)
  self.trackLabels:UI_SetLocalRectF(labelBounds)
end

function EventSummaryView:handleModelChanged()
  local changed = TimeSeriesBase.handleModelChanged(self)
  self.trackLabels:UI_Invalidate()
  self.trackView:UI_Invalidate()
  return changed
end

function EventSummaryView:handleSelectionChanged()
  self:repaintSelection()
end

-- The track of an event record (nil when its category names none), remembered per category for one draw.
function EventSummaryView:eventTrack(event, memo)
  local info = event.info
  local track = memo[info]
  if track == nil then
    local categories = self.currentRun.categories.events
    local category = type(info) == "number" and categories:getValue(info)
    track = type(category) == "table" and self.tracks[category.track] or false
    memo[info] = track
  end
  return track or nil
end

function EventSummaryView:drawEventsOn(context, width, height)
  local surface, first, last = self:beginDraw(context, width, height)
  local lines = self.newPath(context)
  for track = 1, #self.tracks do
    local y = self:trackToScreenY(track, "between")
    TimeSeriesBase.addLine(lines, 0, y, width, y)
  end
  self:strokePath(context, surface, lines, UIColors.track, 1)
  lines:Release()
  if not first then
    return
  end
  local levels = {}
  for level = 1, self.numIntensityLevels do
    levels[level] = self.newPath(context)
  end
  local memo = {}
  for i = first, last do
    local frame = self.frames[i]
    local events = frame and frame.events
    if type(events) ~= "table" then
      break
    end
    local sums = {}
    for _, event in ipairs(events) do
      local track = self:eventTrack(event, memo)
      local count = tonumber(event.count)
      if track and count and count == count then
        sums[track] = (sums[track] or 0) + count
      end
    end
    local left, right = self:modelToScreenX(i, "start"), self:modelToScreenX(i, "end")
    for track, sum in pairs(sums) do
      local y = self:trackToScreenY(track, "middle")
      for level = 1, math.min(sum, self.numIntensityLevels) do
        TimeSeriesBase.addLine(levels[level], left, y, right, y)
      end
    end
  end
  for _, path in ipairs(levels) do
    self:strokePath(context, surface, path, UIColors.event, self.eventHeight)
    path:Release()
  end
end

function EventSummaryView:drawTrackLabels(context)
  local UIResources = require "qellua.qelUIResources"
  local resources = UIResources.getResources(UIResources.app_resources)
  if not resources then
    return
  end
  local surface = context:GetSurface()
  local PointF32 = require "vellam.PointF32"
  for index, track in ipairs(self.tracks) do
    if track.icon then
      local found, image = pcall(resources.getImage, resources, context:GetSupplier(), track.icon)
      if found and image then
        local offset = track.iconOffset or 0
        surface:DrawImage(image, PointF32.new(offset, self:trackToScreenY(index) - 8 + offset))
        image:Release()
      end
    end
  end
end

-- The text of a frame's events on a track: "COUNT x NAME" (the count only above 1), joined.
function EventSummaryView:eventsText(n, track)
  local frame = self.frames[n]
  local events = frame and frame.events
  if type(events) ~= "table" then
    return ""
  end
  local localizer = PeliscaApp.localizer
  local names = require "configuration.FriendlyMetricNames"
  local parts, memo = {}, {}
  for _, event in ipairs(events) do
    if self:eventTrack(event, memo) == track then
      local count = tonumber(event.count) or 0
      local name = names[event.name] or event.name or ""
      parts[#parts + 1] = (count > 1 and (count .. " x ") or "") .. name
    end
  end
  return table.concat(parts, localizer:localString("$$$/tavrel/app/EventSummaryView/Comma=, "))
end

function EventSummaryView:updateToolTipText()
  local evt = self.lastMouseEvent
  if not evt or not self.currentRun then
    return
  end
  local track = self:screenYToTrack(evt.position.y)
  if track < 1 or track > #self.tracks then
    self:setToolTip(self.mousePanel, "", nil, nil)
    return
  end
  local trackText = self.tracks[track].name
  local _, n = self:mouseFrame(self.selectionView)
  if n then
    self:setToolTip(self.selectionView, self:eventsText(n, track), n, track)
    self:setToolTip(self.trackLabels, trackText, n, track)
  else
    self:setToolTip(self.selectionView, "", "label", track)
    self:setToolTip(self.trackLabels, trackText, "label", track)
  end
end

return EventSummaryView
