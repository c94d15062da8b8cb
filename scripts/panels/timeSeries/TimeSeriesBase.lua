-- The strip of the frame timeline every chart strip derives from: frames to pixels, the selection band, frame
-- selection by mouse and keys, scrolling while a drag sits at an edge, tooltips and the run manager's notices.
require "util.InheritanceUtils"
local UISizes = require "ui.UISizes"
local UIColors = require "ui.UIColors"
local FormatUtils = require "util.FormatUtils"
local GraphicUtils = require "util.GraphicUtils"
local bit = require "util.bit"
local MouseEvent = require "qelui.MouseEvent"
local Keyboard = require "qelui.Keyboard"
local KeyboardEvent = require "qelui.KeyboardEvent"
local RectF32 = require "vellam.RectF32"

local TimeSeriesBase = extends(nil)

local segmentWidth, segmentGap = UISizes.segmentWidth, UISizes.segmentGap
local segmentStep = segmentWidth + segmentGap
-- Pixels from an edge of the main view inside which a drag scrolls, and frames scrolled a second.
local dragScrollMargin = 50
local dragScrollRate = 10
local largeStep = 40
local labelTextSize, labelPadding = 11, 2
local introTextSize = 20
-- Coordinates handed to paths and rectangles stay within this distance of the origin.
local coordinateLimit = 2 ^ 24

function TimeSeriesBase:init()
  self.dragging = false
  self.dragScrollingState = "none"
  self.lastMouseEvent = nil
  self.mousePanel = nil
  self.mousePositionChanged = false
  self.borderThickness = 1
  self.infoTextSize = introTextSize
  self.navigationState = nil
  self.currentRun = nil
  self.frames, self.numFrames = {}, 0
  self.capturingGlobalMouseEvents = false
end

local function runManager()
  return PeliscaApp.runManager
end

-- A coordinate as paths and rectangles take it: nil for NaN, else within the limit.
function TimeSeriesBase.coordinate(value)
  if value ~= value then
    return nil
  end
  return math.max(-coordinateLimit, math.min(coordinateLimit, value))
end

-- A path of the drawing context; strips under test replace it.
function TimeSeriesBase.newPath(context)
  return require("qellua.vellam.qelPathInterface").newPath(context)
end

-- Strokes the path with flat ends, so that a bar ends at its value and not half a pen width beyond it.
function TimeSeriesBase:strokePath(context, surface, path, colour, width)
  local pen = require("qellua.vellam.PenInterface").newPen(context, colour, width)
  if pen then
    pen:SetLineCap(0)
    surface:StrokePath(path, pen)
    pen:Release()
  end
end

-- Adds the line from (x1, y1) to (x2, y2) to the path; a line with a coordinate that is not a number is dropped.
function TimeSeriesBase.addLine(path, x1, y1, x2, y2)
  local c = TimeSeriesBase.coordinate
  x1, y1, x2, y2 = c(x1), c(y1), c(x2), c(y2)
  if x1 and y1 and x2 and y2 then
    path:MoveTo(x1, y1)
    path:LineTo(x2, y2)
  end
end

function TimeSeriesBase:getSegmentCapacity(width)
  return math.floor(width / segmentStep)
end

function TimeSeriesBase:screenXToModel(x)
  return self.navigationState.navigationPosition + self:getSegmentCapacity(x - self.borderThickness)
end

local modeOffsets = {start = segmentGap, center = math.ceil(segmentWidth / 2), ["end"] = segmentGap + segmentWidth,
  after = segmentGap + segmentWidth}

function TimeSeriesBase:modelToScreenX(frame, mode)
  local position = self.navigationState and self.navigationState.navigationPosition or 1
  local base = (frame - position) * segmentStep - segmentGap + self.borderThickness
  return math.floor(base + (modeOffsets[mode] or 0))
end

-- The first and last frame to draw: the frames in view, and a partly shown column at the right edge.
function TimeSeriesBase:getFramesInView()
  local state = self.navigationState
  if not self.currentRun or not state then
    return
  end
  local first, last = state:getFrameRangeInView(true)
  if last < state.lastSegment then
    last = last + 1
  end
  return first, last
end

-- Draws the main view at its size through drawOn(self, context, width, height).
function TimeSeriesBase:drawMainView(context, drawOn)
  local bounds = self:getMainView():UI_GetLocalRectF()
  drawOn(self, context, bounds.width, bounds.height)
end

-- The start of every main view's draw: the background painted; answers the surface and the frames to draw, the
-- frames nil without a run.
function TimeSeriesBase:beginDraw(context, width, height)
  local surface = context:GetSurface()
  surface:PaintRect(RectF32.new(0, 0, width, height), UIColors.emptyBackground)
  return surface, self:getFramesInView()
end

function TimeSeriesBase:drawSelectionDecorations(surface, height)
  local state = self.navigationState
  if not state or not state.selectionStart or not state.selectionEnd then
    return
  end
  local c = TimeSeriesBase.coordinate
  local xs = c(self:modelToScreenX(state.selectionStart, "before"))
  local xe = c(self:modelToScreenX(state.selectionEnd, "after"))
  if xe < xs then
    xs, xe = xe, xs
  end
  surface:PaintRect(RectF32.new(xs, 0, xe - xs, height), UIColors.cursorFill)
  for _, x in ipairs({xs, xe}) do
    surface:PaintRect(RectF32.new(x, 0, 1, height), UIColors.cursorStroke)
  end
  for _, x in ipairs({xs - 1, xe + 1, xs + 1, xe - 1}) do
    surface:PaintRect(RectF32.new(x, 0, 1, height), UIColors.cursorStroke2)
  end
end

local function measure(text, size)
  return math.ceil(require("util.FormatUtils").measureStringWidth(text, size))
end

function TimeSeriesBase:drawBorder(context, bounds, drawLabel)
  local surface = context:GetSurface()
  if drawLabel and self.introText then
    local width = measure(self.introText, labelTextSize)
    local box = RectF32.new(0, 0, width + 2 * labelPadding, 15)
    GraphicUtils.drawGradientBoxHorizontal(context, surface, box, UIColors.timeSeriesLabelBG1,
      UIColors.timeSeriesLabelBG2)
    surface:DrawString(self.introText, labelPadding, 11, UIColors.timeSeriesLabelFG, 0, labelTextSize)
    surface:DrawOutline(box, UIColors.labelBorder, 0, self.borderThickness)
  end
  surface:DrawOutline(RectF32.new(0, 0, bounds.width, bounds.height), UIColors.viewBorder, 0, self.borderThickness)
end

function TimeSeriesBase:drawSelection(context)
  local surface = context:GetSurface()
  local view = self.selectionView
  local bounds = view and view:UI_GetLocalRectF() or self:getMainView():UI_GetLocalRectF()
  self:drawBorder(context, bounds, self.displayLabel and self.currentRun ~= nil)
  if self.currentRun and view then
    self:drawSelectionDecorations(surface, bounds.height)
  elseif not self.currentRun and self.introText then
    local x = math.floor(bounds.width / 2)
    local y = math.floor((bounds.height + introTextSize - 2) / 2)
    local width = measure(self.introText, introTextSize)
    surface:PaintRect(RectF32.new(x - math.ceil(width / 2) - 2, bounds.height - y - 2, width + 4, 24),
      UIColors.emptyBackground)
    surface:DrawString(self.introText, x, y, UIColors.readable(UIColors.outsideVintar, UIColors.emptyBackground), 1,
      introTextSize)
  end
end

function TimeSeriesBase:recordMousePosition(evt, panel)
  if evt.action == MouseEvent.kMouseAction_Move then
    self.lastMouseEvent = evt
    self.mousePanel = panel
    self.mousePositionChanged = true
  end
end

local function hasFrames(self)
  local run = runManager():currentRun()
  return run ~= nil and run.runData.numFrames > 0
end

-- The frame under x: a new one-frame selection or the selection extended to it.
function TimeSeriesBase:selectAt(x, newSelection)
  local frame = math.floor(self:screenXToModel(x))
  if newSelection then
    self.navigationState:setSelectionPivot(frame)
  else
    self.navigationState:expandSelection(frame)
  end
end

function TimeSeriesBase:handleMouseEvent(evt, panel, whichDragHandle)
  if not hasFrames(self) or not self.navigationState then
    return
  end
  self:recordMousePosition(evt, panel)
  local state = self.navigationState
  if evt.action == MouseEvent.kMouseAction_Wheel and evt.mouseWheelAxis == MouseEvent.kWheelAxis_Horizontal then
    local left = state:getFrameRangeInView(false)
    state:setNavigationPosition(left + evt.mouseWheelDelta)
    return
  end
  if evt.button ~= MouseEvent.kMouseButton_Left then
    return
  end
  local x = evt.position.x
  local isDown = evt.action == MouseEvent.kMouseAction_Down
  if isDown and not self.dragging then
    self:takeKeyboardFocus()
    if bit.band(evt.modKey, Keyboard.modkey_CMD) ~= 0 then
      self:selectAt(x, true)
    else
      local extend = bit.band(evt.modKey, Keyboard.modkey_SHIFT) ~= 0 or whichDragHandle ~= nil
      if whichDragHandle == "pivot" then
        state:invertSelectionPivot()
      end
      self.dragging = true
      self:startCapturingGlobalMouseEvt(evt)
      if not whichDragHandle then
        self:selectAt(x, not extend)
      end
    end
  elseif evt.action == MouseEvent.kMouseAction_Move and self.dragging then
    self:selectAt(x, evt.modKey == Keyboard.modkey_OPTION)
  elseif evt.action == MouseEvent.kMouseAction_Up then
    self.dragging = false
  end
  self.dragScrollingState = "none"
  if self.dragging and not isDown then
    local bounds = self:getMainView():UI_GetLocalRectF()
    if x - bounds.left < dragScrollMargin then
      self.dragScrollingState = "left"
    elseif bounds.left + bounds.width - x < dragScrollMargin then
      self.dragScrollingState = "right"
    end
  end
  if self.dragScrollingState == "none" then
    self.dragScrollRemainder = 0
  end
end

-- A click in a strip gives the tab the keys, which select frames.
function TimeSeriesBase:takeKeyboardFocus()
  local tab = self.tabPanel
  local node = tab and tab.GetAsNode and tab:GetAsNode()
  if node and node.UI_GainKeyboardFocus then
    node:UI_GainKeyboardFocus(0)
  end
end

function TimeSeriesBase:updateDragScrollingOnIdle(msSinceLastUpdate)
  if not self.connected or self.dragScrollingState == "none" or not self.navigationState then
    return
  end
  -- The view moves by whole frames; the rest (in thousandths of a frame) adds up over the ticks.
  local state = self.navigationState
  local amount = (self.dragScrollRemainder or 0) + msSinceLastUpdate * dragScrollRate
  local whole = math.floor(amount / 1000)
  self.dragScrollRemainder = amount - whole * 1000
  if whole > 0 then
    local step = self.dragScrollingState == "left" and -whole or whole
    state:setNavigationPosition(state.navigationPosition + step, true)
  end
  local last = self.lastMouseEvent
  if last then
    self:handleMouseEvent(MouseEvent.new({action = MouseEvent.kMouseAction_Move, button = last.button,
      clickCount = last.clickCount, position = {x = last.position.x, y = last.position.y}, modKey = last.modKey,
      mouseWheelDelta = last.mouseWheelDelta, mouseWheelAxis = last.mouseWheelAxis}), self.mousePanel)
  end
end

function TimeSeriesBase:startCapturingGlobalMouseEvt(evt)
  local InputCapture = require "qellua.InputCapture"
  local UINodeManager = require "qellua.UINodeManager"
  if self.capturingGlobalMouseEvents then
    UINodeManager.EndInputCapture(true)
    self.capturingGlobalMouseEvents = false
  end
  local view = self:getMainView()
  local capture = InputCapture.newInputCapture(view, evt)
  if not capture then
    return
  end
  self.capturingGlobalMouseEvents = true
  capture:BindQelOperation(InputCapture.uiMouseEvent, function(event) self:captureGlobalMouseEvent(event) end)
  capture:BindQelOperation(InputCapture.captureEnd, function() self:captureEnd() end)
  UINodeManager.BeginInputCapture(capture)
end

function TimeSeriesBase:captureGlobalMouseEvent(evt)
  self:handleMouseEvent(evt, self:getMainView())
end

function TimeSeriesBase:captureEnd()
  self.capturingGlobalMouseEvents = false
end

local keyAmounts = {
  [Keyboard.kKey_Left] = function() return -1 end,
  [Keyboard.kKey_Right] = function() return 1 end,
  [Keyboard.kKey_Home] = function() return -math.huge end,
  [Keyboard.kKey_End] = function() return math.huge end,
  [Keyboard.kKey_PageUp] = function(page) return -page end,
  [Keyboard.kKey_PageDown] = function(page) return page end,
  [Keyboard.kKey_Backspace] = function() return -largeStep end,
  [Keyboard.kKey_Space] = function() return largeStep end,
}
-- Frames a key moves the view by, given a page: the session strip's charts scroll by the same keys.
TimeSeriesBase.keyAmounts = keyAmounts

function TimeSeriesBase:handleKeyboardEvent(primaryRecipient, keyEvt)
  if not hasFrames(self) or not self.navigationState then
    return
  end
  if keyEvt.action ~= KeyboardEvent.kKeyboardAction_Down then
    return false
  end
  local key, modifiers = keyEvt.keyCode, keyEvt.modKey
  local commandShift = Keyboard.modkey_CMD + Keyboard.modkey_SHIFT
  if (key == Keyboard.kKey_Left or key == Keyboard.kKey_Right) and bit.band(modifiers, commandShift) == commandShift then
    return false
  end
  if key == Keyboard.kKey_End and modifiers ~= Keyboard.modkey_SHIFT then
    self.navigationState:goToEnd()
    return true
  end
  local amount = keyAmounts[key]
  if not amount then
    return false
  end
  local left, right = self.navigationState:getFrameRangeInView(false)
  self:keyNudge(amount(right - left - 20), modifiers ~= Keyboard.modkey_SHIFT)
  return true
end

-- The end of the selection opposite the pivot.
local function movingEnd(state)
  if state.selectionPivot == state.selectionEnd then
    return math.min(state.selectionStart, state.selectionEnd)
  end
  return math.max(state.selectionStart, state.selectionEnd)
end

function TimeSeriesBase:keyNudge(nFrames, bNewSelection)
  local state = self.navigationState
  local hasSelection = state.selectionStart ~= nil and state.selectionEnd ~= nil
  local frame
  if bNewSelection or not hasSelection then
    local anchor
    if hasSelection then
      anchor = nFrames < 0 and math.min(state.selectionStart, state.selectionEnd)
        or math.max(state.selectionStart, state.selectionEnd)
    else
      anchor = state.selectionStart or state.firstSegment
    end
    state:setSelectionPivot(state:clampFrame(anchor + nFrames))
    frame = state.selectionPivot
  else
    state:expandSelection(state:clampFrame(movingEnd(state) + nFrames))
    frame = movingEnd(state)
  end
  if frame then
    state:scrollFrameIntoView(frame, true)
  end
end

function TimeSeriesBase:setToolTip(panel, text, areaX, areaY)
  if areaX ~= self.toolTipAreaX or areaY ~= self.toolTipAreaY then
    panel:UI_SetToolTip("")
    self.toolTipAreaX, self.toolTipAreaY = areaX, areaY
  end
  panel:UI_SetToolTip(FormatUtils.toolTipText(text))
end

function TimeSeriesBase:updateToolTipOnIdle()
  if self.connected and self.updateToolTipText and self.mousePositionChanged then
    self:updateToolTipText()
    self.mousePositionChanged = false
  end
end

-- The mouse position over the panel, and the existing frame under it (nil over none).
function TimeSeriesBase:mouseFrame(panel)
  local evt = self.lastMouseEvent
  if not evt or self.mousePanel ~= panel or not self.currentRun then
    return nil
  end
  local frame = math.floor(self:screenXToModel(evt.position.x))
  if frame < 1 or frame > self.numFrames then
    frame = nil
  end
  return evt.position, frame
end

function TimeSeriesBase:addMoreFlyoutMenuItems(menu, addFunction)
end

function TimeSeriesBase:attach(tabPanel)
  self.tabPanel = tabPanel
  tabPanel:installTimer(0.1, function() self:updateToolTipOnIdle() end)
  tabPanel:installTimer(0.03, function() self:updateDragScrollingOnIdle(30) end)
end

function TimeSeriesBase:connect()
  if self.connected then
    return
  end
  local listeners = runManager().listeners
  self.listenerIds = {
    listeners:add("navigation", function() self:handleModelChanged() end),
    listeners:add("selection", function() self:handleSelectionChanged() end),
    listeners:add("currentRun", function() self:handleModelChanged() end),
  }
  self.preferencesId = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    if self.handlePropertyChanged then
      self:handlePropertyChanged(name, category)
    end
  end)
  self.connected = true
end

-- Forgets the run and its frames.
function TimeSeriesBase:forgetRun()
  self.currentRun = nil
  self.frames, self.numFrames = {}, 0
  self.navigationState = nil
end

function TimeSeriesBase:disconnect()
  if not self.connected then
    return
  end
  local listeners = runManager().listeners
  for _, id in ipairs(self.listenerIds) do
    listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesId)
  self.listenerIds, self.preferencesId = nil, nil
  self:forgetRun()
  self.connected = false
end

function TimeSeriesBase:handleModelChanged()
  local run = runManager():currentRun()
  local changed = run ~= self.currentRun
  self.currentRun = run
  if run then
    self.frames, self.numFrames = run.runData:getFrames()
    self.navigationState = run.navigationState
  else
    self:forgetRun()
  end
  if changed and self.selectionView then
    self.selectionView:UI_SetToolTip("")
  end
  return changed
end

-- Invalidates the selection view and repaints it at once.
function TimeSeriesBase:repaintSelection()
  if self.selectionView then
    local qelTypes = require "qellua.qelcore.qelTypes"
    self.selectionView:UI_Invalidate()
    self.selectionView:UI_UpdateNow(qelTypes.QEL_OS_Flag_WIN)
  end
end

-- A view of the strip on the tab panel's node: id, clipping, draw cache policy and handlers.
function TimeSeriesBase.newView(tabPanel, id, fields)
  local qc = require "qellua.qelcontrols"
  local view = qc.NewSubView()
  view:UI_SetNodeID(id)
  view:UI_SetClipToSelfEnabled(fields.clip ~= false)
  if fields.cache then
    view:UI_SetDrawCachePolicy(fields.cache)
  end
  if fields.draw then
    view:BindQelOperation("uiDraw", fields.draw)
  end
  if fields.mouse then
    view:BindQelOperation("uiMouseEvent", fields.mouse)
  end
  tabPanel:ChildPushBack(view)
  view:UI_Show(true)
  return view
end

return TimeSeriesBase
