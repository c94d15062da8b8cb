-- The strip above a call tree: the information sheet, the toolbar buttons, the filter label with its remove button,
-- the total-time label and the data-quality indicator with its description.
local TreeBase = require "panels.callTree.TreeBase"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"
local UISizes = require "ui.UISizes"

local buttonSize = 24
local filterButtonWidth = 22
local indicatorSize = 14
local descriptorWidth = 360
local textBaseline = 15
-- The least width of the filter label, whose name is cut where the figures need the room.
TreeBase.leastFilterWidth = 60

local function qc()
  return require "qellua.qelcontrols"
end

local function localString(key)
  return PeliscaApp.localizer:localString(key)
end

-- The toolbar buttons by name: picture, tooltip, the value shown and what a click does.
TreeBase.toolbarButtonKinds = {
  smallItems = {picture = "small_filter", tip = "$$$/tavrel/app/TreeBase/HideSmallItems=Hide Small Items",
    value = function(panel) return not panel.showSmallItems end,
    toggle = function(panel) panel:setShowSmallItems(not panel.showSmallItems) end},
  expandAll = {picture = "expandedTree", tip = "$$$/tavrel/app/TreeBase/ExpandAll=Expand/Collapse All",
    value = function(panel) return panel.openAll end,
    toggle = function(panel) panel:setOpenAll(not panel.openAll) end},
}

local function hidden(parent, control, id)
  if id then
    control:UI_SetNodeID(id)
  end
  control:UI_Show(false)
  parent:ChildPushBack(control)
  return control
end

-- Adds a control to the toolbar row, left to right. Options: isShown(panel) (whether it takes part in the row),
-- refresh(panel) (shows the panel's state), after (the gap that follows it in place of the panel's toolbarGap).
function TreeBase:addToolbarItem(control, width, options)
  local item = {control = control, width = width}
  for key, value in pairs(options or {}) do
    item[key] = value
  end
  hidden(self.toolbarParent, control)
  self.toolbarItems[#self.toolbarItems + 1] = item
  return item
end

-- A toolbar button of the named kind (toolbarButtonKinds), or of a picture, tooltip and action of the panel's own.
function TreeBase:addToolbarButton(name, kind, options)
  kind = kind or TreeBase.toolbarButtonKinds[name]
  local button = qc().NewPictureButton(kind.picture)
  button:UI_SetNodeID(self.panelId .. "/" .. name)
  button:UI_SetToolTip(localString(kind.tip))
  button:NotifyWhenChanged(function()
    if not self.refreshingToolbar then
      kind.toggle(self, button)
    end
  end)
  options = options or {}
  if kind.value then
    options.refresh = function() button:SetValue(kind.value(self) and 1 or 0) end
  end
  self:addToolbarItem(button, buttonSize, options)
  return button
end

-- A popup of localised items; onChoose gets the chosen index, index(panel) the item to show.
function TreeBase:addToolbarPopup(keys, name, onChoose, index, options)
  local popup = require("panels.callTree.ToolbarPopup").new(keys, self.panelId .. "/" .. name, onChoose)
  options = options or {}
  options.refresh = function() popup:setIndex(index(self)) end
  self:addToolbarItem(popup.control, popup.width, options)
  return popup
end

function TreeBase:makeToolbar(parent)
  local controls = qc()
  local PanelInfoSheet = require "panels.components.PanelInfoSheet"
  self.infoSheet = PanelInfoSheet.new(parent)
  self.infoSheet:UI_Show(false)
  self.toolbarParent, self.toolbarItems, self.toolbarButtons = parent, {}, {}
  if self.buildToolbar then
    self:buildToolbar()
  end
  for _, name in ipairs(self.toolbarButtonNames or {}) do
    local kind = TreeBase.toolbarButtonKinds[name]
    self.toolbarButtons[#self.toolbarButtons + 1] = {button = self:addToolbarButton(name, kind), kind = kind}
  end
  self.filterLabel = hidden(parent, controls.NewStaticText(), self.panelId .. "/filterLabel")
  self.filterButton = hidden(parent, controls.NewPictureButton("x"), self.panelId .. "/filterButton")
  self.filterButton:SetDisplayBorderNever(true)
  self.filterButton:NotifyWhenChanged(function()
    if self.removeFilter then
      self:removeFilter()
    end
  end)
  -- The header figures: labels in the label colour, values in the text colour.
  self.totalTimeLabel = hidden(parent, controls.NewSubView(), self.panelId .. "/totalTimeLabel")
  self.totalTimeLabel:BindQelOperation("uiDraw", function(context) self:drawHeaderTimeText(context) end)
  if self.showHealthIndicator then
    self:makeHealthIndicator(parent)
  end
end

local function within(point, rect)
  return point.x >= rect.left and point.x < rect.left + rect.width and point.y >= rect.top
    and point.y < rect.top + rect.height
end

function TreeBase:makeHealthIndicator(parent)
  local controls = qc()
  self.healthHovered = false
  self.healthLabel = hidden(parent, controls.NewStaticText(), self.panelId .. "/healthIndicatorLabel")
  self.healthLabel:SetCustomTextColor(UIColors.sessionInfoLabel)
  self.healthIndicator = hidden(parent, controls.NewSubView(), self.panelId .. "/healthIndicator")
  self.healthIndicator:BindQelOperation("uiDraw", function(context)
    if self.drawHealthIndicator then
      self:drawHealthIndicator(context, self.healthIndicator:UI_GetLocalRectF())
    end
  end)
  -- The description shows while the mouse is over the indicator (the subclass may narrow "over").
  self.healthIndicator:BindQelOperation("uiMouseEvent", function(event)
    local rect = self.healthIndicator:UI_GetLocalRectF()
    local over = within(event.position, {left = 0, top = 0, width = rect.width, height = rect.height})
    if self.isOverHealthIndicator then
      over = self:isOverHealthIndicator(event.position, rect)
    end
    self:setHealthHovered(over)
    return false
  end)
  -- Pre-events come in the parent's coordinates: a move away from the indicator ends the hover.
  self.healthIndicator:BindQelOperation("uiPreMouseEvent", function(_, event)
    if self.healthHovered and not within(event.position, self.healthIndicator:UI_GetLocalRectF()) then
      self:setHealthHovered(false)
    end
    return false
  end)
  self.healthDescriptor = hidden(parent, controls.NewSubView(), self.panelId .. "/healthDescriptor")
  self.healthDescriptor:BindQelOperation("uiDraw", function(context)
    if self.drawHealthDescriptor then
      self:drawHealthDescriptor(context, self.healthDescriptor:UI_GetLocalRectF())
    end
  end)
end

function TreeBase:setHealthHovered(over)
  if self.healthIndicator and over ~= self.healthHovered then
    self.healthHovered = over
    self.healthIndicator:UI_Invalidate()
    self:showHealthDescriptor(over)
  end
end

-- The description hangs under the indicator, its pointer (15 pixels from its right edge) at the indicator's centre.
function TreeBase:showHealthDescriptor(show)
  local descriptor = self.healthDescriptor
  if not descriptor then
    return
  end
  local indicator = self.healthIndicatorPlace
  show = show and indicator ~= nil and self.healthIndicator:UI_IsShown()
  if show then
    local RectF32 = require "vellam.RectF32"
    local right = indicator.left + math.floor(indicator.width / 2) + 15
    local width = math.min(descriptorWidth, right - UISizes.panelPadding)
    local height = self.healthDescriptorHeight and self:healthDescriptorHeight(width) or 60
    descriptor:UI_SetLocalRectF(RectF32.new(right - width, indicator.top + indicator.height, width, height))
    descriptor:UI_Invalidate()
  end
  descriptor:UI_Show(show)
end

-- The header figures as {text, isValue} segments: the label, two blanks and the root's cumulative time with units.
function TreeBase:calculateHeaderTimeText(root)
  local value = root and root.cumulativeTime
  if not value then
    return nil
  end
  return {{localString(self.totalTimeString) .. "  "}, {FormatUtils.numberToUnitString(value, true, "time", 0), true}}
end

-- The header figures as one text (nil when there are none).
function TreeBase:headerTimeText()
  local segments = self.headerSegments
  if not segments then
    return nil
  end
  local parts = {}
  for i, segment in ipairs(segments) do
    parts[i] = segment[1]
  end
  return table.concat(parts)
end

local function measure(text)
  return require("qellua.vellam.qelVellam").MeasureStringWidth(text)
end

function TreeBase:drawHeaderTimeText(context)
  local surface = context:GetSurface()
  if not (surface and self.headerSegments) then
    return
  end
  -- Right-aligned: a view narrower than the text clips its start.
  local x = self.totalTimeLabel:UI_GetLocalRectF().width - 4 - measure(self:headerTimeText())
  local valueColour = UIColors.GetStaticTextColor(true)
  for _, segment in ipairs(self.headerSegments) do
    surface:DrawString(segment[1], x, textBaseline, segment[2] and valueColour or UIColors.sessionInfoLabel)
    x = x + measure(segment[1])
  end
end

-- The toolbar's controls show the panel's state (without acting on the change).
function TreeBase:refreshToolbar()
  self.refreshingToolbar = true
  for _, item in ipairs(self.toolbarItems or {}) do
    if item.refresh then
      item.refresh(self)
    end
  end
  self.refreshingToolbar = false
end

local function recommendedWidth(control)
  local size = control:UI_GetRecommendedSize()
  return size and size.x or 0
end

-- Lays out the toolbar's shown items from the bounds' left, toolbarGap apart; the width used.
function TreeBase:layoutToolbar(bounds)
  local RectF32 = require "vellam.RectF32"
  local x, gap = bounds.left, nil
  for _, item in ipairs(self.toolbarItems or {}) do
    local shown = item.isShown == nil or item.isShown(self)
    item.control:UI_Show(shown)
    if shown then
      x = x + (gap or 0)
      item.control:UI_SetLocalRectF(RectF32.new(x, bounds.top + (bounds.height - buttonSize) / 2, item.width,
        buttonSize))
      x = x + item.width
      gap = item.after or self.toolbarGap or UISizes.internalPadding
    end
  end
  return x - bounds.left
end

-- A static text's rectangle in the row, as high as its text and centred in the row's height.
local function centred(label, left, top, width, height)
  local size = label:UI_GetRecommendedSize()
  local textHeight = math.min(height, size and size.y or height)
  return require("vellam.RectF32").new(left, top + math.floor((height - textHeight) / 2), width, textHeight)
end

-- The width the figures from the segment first on take, with the gap before them.
local function figuresWidth(segments, first)
  local parts = {}
  for i = first, #segments do
    parts[#parts + 1] = segments[i][1]
  end
  return UISizes.internalPadding + measure(table.concat(parts)) + 4
end

-- The figures from the label and value pair that starts at first (its label without its leading blanks); with
-- valueOnly, the pair's value alone.
local function figuresFrom(segments, first, valueOnly)
  if valueOnly then
    return {segments[first + 1]}
  end
  local shown = {{(segments[first][1]:gsub("^%s+", "")), segments[first][2]}}
  for i = first + 1, #segments do
    shown[#shown + 1] = segments[i]
  end
  return shown
end

-- The figures that fit in width, each drawn whole: all of them, else without their leading label and value pairs,
-- else the last pair's value alone; nil when not even that fits. Second, whether they are all.
local function fittingFigures(segments, width)
  local last = #segments - 1
  local candidates = {}
  for first = 1, last, 2 do
    candidates[#candidates + 1] = figuresFrom(segments, first)
  end
  candidates[#candidates + 1] = figuresFrom(segments, last, true)
  for i, shown in ipairs(candidates) do
    if figuresWidth(shown, 1) <= width then
      return shown, i == 1
    end
  end
  return nil, false
end

-- Lays out the strip of the given width; the height the information sheet takes.
function TreeBase:layoutStrip(width)
  local RectF32 = require "vellam.RectF32"
  local pad = UISizes.panelPadding
  local sheetHeight = 0
  if self.infoSheet:UI_IsShown() then
    sheetHeight = self.infoSheet:getMeasuredHeight()
    self.infoSheet:UI_SetLocalRectF(RectF32.new(0, 0, width, sheetHeight))
  end
  local top, height = sheetHeight + pad, self.headerHeight
  self:refreshToolbar()
  local x = pad + self:layoutToolbar(RectF32.new(pad, top, width - 2 * pad, height))
  local right = width - pad
  if self.healthIndicator then
    right = self:layoutHealthIndicator(right, top, height)
  end
  -- The figures take their room first: the filter label's name is cut (down to the label's least width) before any
  -- of them is left out, and the label takes what they leave.
  local segments = self:calculateHeaderTimeText(self.callTreeRoot)
  local shown, all = nil, false
  if segments then
    local leastFilter = self.filterMetric and UISizes.internalPadding + TreeBase.leastFilterWidth + filterButtonWidth
    shown, all = fittingFigures(segments, right - x - (leastFilter or 0))
  end
  x = self:layoutFilterChip(x, right - (shown and figuresWidth(shown, 1) or 0), top, height)
  self:layoutHeaderFigures(segments, shown, all, x, right, top, height)
  return sheetHeight
end

-- The filter label and its remove button from x, the label as wide as its name up to right (never narrower than
-- TreeBase.leastFilterWidth, where its name is cut); the x after them.
function TreeBase:layoutFilterChip(x, right, top, height)
  local RectF32 = require "vellam.RectF32"
  local filter = self.filterMetric
  self.filterLabel:UI_Show(filter ~= nil)
  self.filterButton:UI_Show(filter ~= nil)
  if not filter then
    return x
  end
  x = x + UISizes.internalPadding
  local name = FormatUtils.functionNameToStringAndColor(filter)
  self.filterLabel:SetLabelText(FormatUtils.fitToWidth(name, math.max(TreeBase.leastFilterWidth, right - x)))
  local room = right - x - filterButtonWidth
  local labelWidth = math.max(TreeBase.leastFilterWidth, math.min(recommendedWidth(self.filterLabel) + 4, room))
  self.filterLabel:UI_SetLocalRectF(centred(self.filterLabel, x, top, labelWidth, height))
  self.filterButton:UI_SetLocalRectF(RectF32.new(x + labelWidth, top, filterButtonWidth, height))
  return x + labelWidth + filterButtonWidth
end

-- The shown figures (whole, all of the segments or fewer) end at right; the tooltip holds every figure when some are
-- left out, also over the room left when none is drawn.
function TreeBase:layoutHeaderFigures(segments, shown, all, x, right, top, height)
  local RectF32 = require "vellam.RectF32"
  self.headerSegments = segments
  self.totalTimeLabel:UI_SetToolTip((segments and not all) and self:headerTimeText() or "")
  self.headerSegments = shown
  local left = x + UISizes.internalPadding
  if shown then
    left = math.max(left, right - measure(self:headerTimeText()) - 4)
  end
  self.totalTimeLabel:UI_Show(segments ~= nil and left < right)
  if segments and left < right then
    self.totalTimeLabel:UI_SetLocalRectF(RectF32.new(left, top, right - left, height))
    self.totalTimeLabel:UI_Invalidate()
  end
end

-- The indicator and its label end at right; the left edge they leave.
function TreeBase:layoutHealthIndicator(right, top, height)
  local RectF32 = require "vellam.RectF32"
  local status = self.getHealthStatus and self:getHealthStatus()
  local show = status ~= nil
  self.healthLabel:UI_Show(show)
  self.healthIndicator:UI_Show(show)
  if not show then
    self.healthDescriptor:UI_Show(false)
    return right
  end
  local indicatorLeft = right - indicatorSize
  -- Where the indicator lies in the tab, for the description under it.
  self.healthIndicatorPlace = {left = indicatorLeft, top = top + (height - indicatorSize) / 2, width = indicatorSize,
    height = indicatorSize}
  local place = self.healthIndicatorPlace
  self.healthIndicator:UI_SetLocalRectF(RectF32.new(place.left, place.top, place.width, place.height))
  self.healthLabel:SetLabelText(localString(self.healthLabelString or ""))
  local labelWidth = recommendedWidth(self.healthLabel) + 4
  local labelLeft = indicatorLeft - UISizes.internalPadding - labelWidth
  self.healthLabel:UI_SetLocalRectF(centred(self.healthLabel, labelLeft, top, labelWidth, height))
  self.healthIndicator:UI_Invalidate()
  self:showHealthDescriptor(self.healthHovered)
  return labelLeft - 2 * UISizes.internalPadding
end

return TreeBase
