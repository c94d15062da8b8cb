-- One run's timeline view and frame selection: the frames in view, the selection and its pivot, value scales and find results.
require "util.InheritanceUtils"

local NavigationState = extends(nil)

-- How far inside the nearer edge a frame scrolled into view stands.
local scrollMargin = 10

function NavigationState:init(runID)
  self.runID = runID
  self.firstSegment = 1
  self.lastSegment = 0
  self.navigationPosition = 1
  self.segmentCapacity = 0
  self.selectionStart, self.selectionEnd, self.selectionPivot = nil, nil, nil
  self.autoScroll = true
  self.sliderValue = {time = 0.5, memory = 0.5, gpu = 0.5}
  self.middleSliderValue = {time = 1, memory = 1, gpu = 1}
  self.samplerFilter = nil
  self.renderingPass = 1
  self.numRenderingPasses = 0
  self.findResults = {}
  self.findPanels = {}
  self.findHighlightPanel = nil
  self.findHighlightIndex = 0
  self.hasSearchedEntireSession = false
end

-- Changes of the current run's navigation state reach the run manager's listeners.
function NavigationState:notify(channel, ...)
  local runManager = PeliscaApp.runManager
  local current = runManager and runManager:currentRun()
  if current and current.id == self.runID then
    runManager.listeners:notify(channel, ...)
  end
end

-- Moves the view so that it starts at position without passing lastSegment; autoScroll follows
-- whether the view ends at lastSegment unless noAutoScroll. Whether the position changed.
function NavigationState:setNavigationPosition(position, noAutoScroll)
  position = math.min(position, self.lastSegment - self.segmentCapacity + 1)
  if noAutoScroll then
    self.autoScroll = false
  else
    self.autoScroll = position + self.segmentCapacity - 1 >= self.lastSegment
  end
  local newPosition = math.floor(math.max(self.firstSegment, math.min(self.lastSegment, position)))
  if newPosition == self.navigationPosition then
    return false
  end
  self.navigationPosition = newPosition
  self:notify("navigation")
  return true
end

-- A selection of every frame grows with the run; while following new frames the view moves to the
-- end and a selection of the last frame alone moves with it.
function NavigationState:setLastSegment(n)
  local old = self.lastSegment
  if n == old then
    return
  end
  local selectionChanged = false
  if self.selectionStart == self.firstSegment and self.selectionEnd == old then
    self.selectionEnd = n
    selectionChanged = true
  end
  self.lastSegment = n
  if self.autoScroll then
    self:setNavigationPosition(n - self.segmentCapacity + 1)
    if self.selectionStart == old and self.selectionEnd == old then
      self.selectionStart, self.selectionEnd, self.selectionPivot = n, n, n
      selectionChanged = true
    end
  end
  if selectionChanged then
    self:notify("selection")
  end
end

function NavigationState:setSegmentCapacity(n)
  self.segmentCapacity = n
  if self.autoScroll then
    self:setNavigationPosition(self.lastSegment - n + 1)
  else
    self:setNavigationPosition(self.navigationPosition, true)
  end
end

-- The first and last frame in view; with restrict false the view's full width, beyond the run's frames.
function NavigationState:getFrameRangeInView(restrict)
  local left, right = self.navigationPosition, self.navigationPosition + self.segmentCapacity - 1
  if restrict == false then
    return left, right
  end
  return math.max(left, 1), math.min(right, self.lastSegment)
end

function NavigationState:scrollFrameIntoView(frame, noAutoScroll)
  local left, right = self:getFrameRangeInView()
  if frame >= left and frame <= right then
    return
  end
  if frame < left then
    self:setNavigationPosition(frame - scrollMargin, noAutoScroll)
  else
    self:setNavigationPosition(frame - self.segmentCapacity + 1 + scrollMargin, noAutoScroll)
  end
end

function NavigationState:clampFrame(frame)
  return math.max(self.firstSegment, math.min(self.lastSegment, frame))
end

-- Selects start to end (clamped, swapped when reversed; end defaults to start, no start clears the
-- selection); a new selection clears the sampler filter and goes back to the first rendering pass.
function NavigationState:setSelection(start, finish, autoScroll)
  if self.lastSegment < self.firstSegment then
    return
  end
  if start then
    start = self:clampFrame(start)
    finish = finish and self:clampFrame(finish) or start
    if finish < start then
      start, finish = finish, start
    end
  else
    finish = nil
  end
  autoScroll = autoScroll or false
  if start == self.selectionStart and finish == self.selectionEnd and autoScroll == self.autoScroll then
    return
  end
  self.selectionStart, self.selectionEnd = start, finish
  if start == nil then
    self.selectionPivot = nil
  elseif self.selectionPivot ~= start and self.selectionPivot ~= finish then
    self.selectionPivot = start
  end
  self.autoScroll = autoScroll
  local filtered, passed = self.samplerFilter ~= nil, self.renderingPass ~= 1
  self.samplerFilter = nil
  self.renderingPass = 1
  self:notify("selection")
  if filtered then
    self:notify("samplerFilter")
  end
  if passed then
    self:notify("renderingPass")
  end
end

-- Selects the last frame and shows it, following new frames.
function NavigationState:goToEnd()
  self:setSelection(self.lastSegment, self.lastSegment, true)
  self:setNavigationPosition(self.lastSegment - self.segmentCapacity + 1)
end

-- Selects the frame alone and scrolls it into view.
function NavigationState:gotoFrame(frame)
  self:setSelection(frame)
  if self.selectionStart then
    self:scrollFrameIntoView(self.selectionStart)
  end
end

function NavigationState:selectAll()
  self:setSelection(self.firstSegment, self.lastSegment, self.autoScroll)
end

function NavigationState:setSelectionPivot(frame)
  self:setSelection(frame, frame)
end

-- From the pivot (or the frame itself without one) to the frame.
function NavigationState:expandSelection(frame)
  self:setSelection(self.selectionPivot or frame, frame)
end

-- The end of the selection opposite the pivot.
function NavigationState:getSelectionCursor()
  if self.selectionPivot == self.selectionStart then
    return self.selectionEnd
  end
  return self.selectionStart
end

function NavigationState:invertSelectionPivot()
  if self.selectionStart then
    self.selectionPivot = self:getSelectionCursor()
  end
end

-- A middle value is kept only when above 0.
function NavigationState:setSliderScaleAndValue(dataType, slider, middle)
  self.sliderValue[dataType] = slider
  if middle and middle > 0 then
    self.middleSliderValue[dataType] = middle
  end
  self:notify("valueScale", dataType)
end

function NavigationState:getValueScale(dataType)
  local slider, middle = self.sliderValue[dataType], self.middleSliderValue[dataType]
  return (4 ^ (10 * (slider - 0.5) + 1) / 4) / (2 * middle)
end

function NavigationState:setSamplerFilter(filter)
  self.samplerFilter = filter
  self:notify("samplerFilter")
end

function NavigationState:setRenderingPass(n)
  self.renderingPass = n
  self:notify("renderingPass")
end

function NavigationState:setNumRenderingPasses(n)
  self.numRenderingPasses = n
end

-- Find results per panel, kept in the order the panels first reported them.
function NavigationState:setPanelFindResults(panelId, results)
  if not self.findResults[panelId] then
    table.insert(self.findPanels, panelId)
  end
  self.findResults[panelId] = results or {}
  if self.findHighlightPanel == panelId then
    self.findHighlightIndex = math.min(self.findHighlightIndex, #self.findResults[panelId])
  end
  self:notify("findResultsUpdate")
end

function NavigationState:clearPanelFindResults()
  self.findResults = {}
  self.findPanels = {}
  self.findHighlightPanel = nil
  self.findHighlightIndex = 0
  self:notify("findResultsUpdate")
end

function NavigationState:getNumFindResults()
  local count = 0
  for _, panelId in ipairs(self.findPanels) do
    count = count + #self.findResults[panelId]
  end
  return count
end

-- The highlighted panel and its highlighted result, or nil.
function NavigationState:getHighlight()
  local results = self.findHighlightPanel and self.findResults[self.findHighlightPanel]
  if not results or not results[self.findHighlightIndex] then
    return nil
  end
  return self.findHighlightPanel, results[self.findHighlightIndex]
end

function NavigationState:setFindHighlight(panelId, index)
  local results = self.findResults[panelId]
  if not results or #results == 0 then
    return
  end
  self.findHighlightPanel = panelId
  self.findHighlightIndex = math.max(1, math.min(index, #results))
  self:notify("findHighlightUpdate")
end

-- Moves the highlight to the next (previous) result, on to the next (previous) panel with results
-- and around from the last to the first.
function NavigationState:advanceHighlight(backwards)
  local panels = self.findPanels
  if self:getNumFindResults() == 0 then
    return
  end
  local step = backwards and -1 or 1
  local position = 0
  for i, panelId in ipairs(panels) do
    if panelId == self.findHighlightPanel then
      position = i
    end
  end
  if position > 0 then
    local index = self.findHighlightIndex + step
    if index >= 1 and index <= #self.findResults[panels[position]] then
      self:setFindHighlight(panels[position], index)
      return
    end
  elseif backwards then
    position = 1
  end
  for _ = 1, #panels do
    position = (position + step - 1) % #panels + 1
    local count = #self.findResults[panels[position]]
    if count > 0 then
      self:setFindHighlight(panels[position], backwards and count or 1)
      return
    end
  end
end

return NavigationState
