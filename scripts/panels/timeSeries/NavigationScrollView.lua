-- The timeline's navigation bar: a scroll bar over the run's frames that shows and sets the frames in view.
local TimeSeriesBase = require "panels.timeSeries.TimeSeriesBase"

local NavigationScrollView = extends(TimeSeriesBase)

function NavigationScrollView.create(tabPanel)
  local qc = require "qellua.qelcontrols"
  local strip = NavigationScrollView:new()
  local navigator = qc.NewScrollBar(qc.ScrollBarFlag_Scroll_X)
  navigator:UI_SetNodeID("navigation/navigator")
  navigator:NotifyWhenChangedInteractively(function() strip:handleNavigatorChanged() end)
  tabPanel:ChildPushBack(navigator)
  navigator:UI_Show(true)
  strip.navigator = navigator
  return strip
end

function NavigationScrollView:getMainView()
  return self.navigator
end

function NavigationScrollView:handleResize(mainBounds)
  self.navigator:UI_SetLocalRectF(mainBounds)
end

function NavigationScrollView:getHeight()
  return self.navigator and self.navigator:GetDefaultSize() or 0
end

-- The thumb moved: the view starts at its first frame, and follows new frames while the thumb ends at the last.
function NavigationScrollView:handleNavigatorChanged()
  local run = PeliscaApp.runManager:currentRun()
  if not run then
    return
  end
  local first, last = self.navigator:GetNumericValuePair()
  local state = run.navigationState
  state.autoScroll = run.runData.numFrames <= math.ceil(last)
  state:setNavigationPosition(math.floor(first))
end

function NavigationScrollView:handleSelectionChanged()
end

function NavigationScrollView:handleModelChanged()
  local changed = TimeSeriesBase.handleModelChanged(self)
  if self.numFrames > 0 and self.navigationState then
    self.navigator:SetExtent(1, self.numFrames)
    self.navigator:SetNumericValuePair(self.navigationState:getFrameRangeInView(true))
  else
    self.navigator:SetExtent(1, 1)
    self.navigator:SetNumericValuePair(1, 1)
  end
  return changed
end

function NavigationScrollView:connect()
  local listeners = PeliscaApp.runManager.listeners
  self.listenerIds = self.listenerIds or {}
  for _, channel in ipairs({"navigation", "currentRun", "runUpdated"}) do
    if not self.listenerIds[channel] then
      self.listenerIds[channel] = listeners:add(channel, function() self:handleModelChanged() end)
    end
  end
  self.connected = true
end

function NavigationScrollView:disconnect()
  local listeners = PeliscaApp.runManager.listeners
  for channel, id in pairs(self.listenerIds or {}) do
    listeners:remove(id)
  end
  self.listenerIds = {}
  self:forgetRun()
  self.connected = false
end

return NavigationScrollView
