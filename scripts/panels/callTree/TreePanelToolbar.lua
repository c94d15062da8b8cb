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

function TreeBase:makeToolbar(parent)
  local controls = qc()
  local PanelInfoSheet = require "panels.components.PanelInfoSheet"
  self.infoSheet = PanelInfoSheet.new(parent)
  self.infoSheet:UI_Show(false)
  self.toolbarButtons = {}
  for _, name in ipairs(self.toolbarButtonNames or {}) do
    local kind = TreeBase.toolbarButtonKinds[name]
    local button = hidden(parent, controls.NewPictureButton(kind.picture), self.panelId .. "/" .. name)
    button:UI_SetToolTip(localString(kind.tip))
    button:NotifyWhenChanged(function()
      if not self.refreshingToolbar then
        kind.toggle(self)
      end
    end)
    self.toolbarButtons[#self.toolbarButtons + 1] = {button = button, kind = kind}
  end
  self.filterLabel = hidden(parent, controls.NewStaticText(), self.panelId .. "/filterLabel")
  self.filterButton = hidden(parent, controls.NewPictureButton("x"), self.panelId .. "/filterButton")
  self.filterButton:SetDisplayBorderNever(true)
  self.filterButton:NotifyWhenChanged(function()
    if self.removeFilter then
      self:removeFilter()
    end
  end)
  self.totalTimeLabel = hidden(parent, controls.NewStaticText(), self.panelId .. "/totalTimeLabel")
  self.totalTimeLabel:SetCustomTextColor(UIColors.sessionInfoLabel)
  if self.showHealthIndicator then
    self:makeHealthIndicator(parent)
  end
end

function TreeBase:makeHealthIndicator(parent)
  local controls = qc()
  self.healthLabel = hidden(parent, controls.NewStaticText(), self.panelId .. "/healthIndicatorLabel")
  self.healthLabel:SetCustomTextColor(UIColors.sessionInfoLabel)
  self.healthIndicator = hidden(parent, controls.NewSubView(), self.panelId .. "/healthIndicator")
  self.healthIndicator:BindQelOperation("uiDraw", function(context)
    if self.drawHealthIndicator then
      self:drawHealthIndicator(context, self.healthIndicator:UI_GetLocalRectF())
    end
  end)
  -- Moves over the indicator show the description; the tree's mouse moves hide it again.
  self.healthIndicator:BindQelOperation("uiMouseEvent", function(event)
    if self.handleHealthIndicatorMouseEvent and self:handleHealthIndicatorMouseEvent(event) then
      return true
    end
    self:showHealthDescriptor(true)
    return false
  end)
  self.healthDescriptor = hidden(parent, controls.NewSubView(), self.panelId .. "/healthDescriptor")
  self.healthDescriptor:BindQelOperation("uiDraw", function(context)
    if self.drawHealthDescriptor then
      self:drawHealthDescriptor(context, self.healthDescriptor:UI_GetLocalRectF())
    end
  end)
end

-- The description lies under the indicator while the mouse is over it.
function TreeBase:showHealthDescriptor(show)
  local descriptor = self.healthDescriptor
  if not descriptor then
    return
  end
  if show then
    local indicator = self.healthIndicator:UI_GetLocalRectF()
    local RectF32 = require "vellam.RectF32"
    local height = self.healthDescriptorHeight and self:healthDescriptorHeight(descriptorWidth) or 60
    local left = math.max(UISizes.panelPadding, indicator.left + indicator.width - descriptorWidth)
    descriptor:UI_SetLocalRectF(RectF32.new(left, indicator.top + indicator.height + self.popupTop, descriptorWidth,
      height))
  end
  descriptor:UI_Show(show)
end

-- The total-time label's text: the label, two blanks and the root's cumulative time with units.
function TreeBase:calculateHeaderTimeText(root)
  local value = root and root.cumulativeTime
  if not value then
    return nil
  end
  return localString(self.totalTimeString) .. "  " .. FormatUtils.numberToUnitString(value, true, "time", 0)
end

-- The buttons show the panel's flags (without acting on the change).
function TreeBase:refreshToolbar()
  self.refreshingToolbar = true
  for _, entry in ipairs(self.toolbarButtons or {}) do
    entry.button:SetValue(entry.kind.value(self) and 1 or 0)
  end
  self.refreshingToolbar = false
end

local function recommendedWidth(control)
  local size = control:UI_GetRecommendedSize()
  return size and size.x or 0
end

-- Lays out the toolbar buttons from the bounds' left; the width used.
function TreeBase:layoutToolbar(bounds)
  local RectF32 = require "vellam.RectF32"
  local x = bounds.left
  for i, entry in ipairs(self.toolbarButtons or {}) do
    if i > 1 then
      x = x + UISizes.internalPadding
    end
    entry.button:UI_SetLocalRectF(RectF32.new(x, bounds.top + (bounds.height - buttonSize) / 2, buttonSize, buttonSize))
    entry.button:UI_Show(true)
    x = x + buttonSize
  end
  return x - bounds.left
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
  local filter = self.filterMetric
  self.filterLabel:UI_Show(filter ~= nil)
  self.filterButton:UI_Show(filter ~= nil)
  if filter then
    x = x + UISizes.internalPadding
    self.filterLabel:SetLabelText((FormatUtils.functionNameToStringAndColor(filter)))
    local labelWidth = recommendedWidth(self.filterLabel) + 4
    self.filterLabel:UI_SetLocalRectF(RectF32.new(x, top, labelWidth, height))
    self.filterButton:UI_SetLocalRectF(RectF32.new(x + labelWidth, top, filterButtonWidth, height))
  end
  local right = width - pad
  if self.healthIndicator then
    right = self:layoutHealthIndicator(right, top, height)
  end
  local text = self:calculateHeaderTimeText(self.callTreeRoot)
  self.totalTimeLabel:UI_Show(text ~= nil)
  if text then
    self.totalTimeLabel:SetLabelText(text)
    local labelWidth = recommendedWidth(self.totalTimeLabel) + 4
    self.totalTimeLabel:UI_SetLocalRectF(RectF32.new(right - labelWidth, top, labelWidth, height))
  end
  return sheetHeight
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
  self.healthIndicator:UI_SetLocalRectF(RectF32.new(indicatorLeft, top + (height - indicatorSize) / 2, indicatorSize,
    indicatorSize))
  self.healthLabel:SetLabelText(localString(self.healthLabelString or ""))
  local labelWidth = recommendedWidth(self.healthLabel) + 4
  local labelLeft = indicatorLeft - UISizes.internalPadding - labelWidth
  self.healthLabel:UI_SetLocalRectF(RectF32.new(labelLeft, top, labelWidth, height))
  self.healthIndicator:UI_Invalidate()
  return labelLeft - 2 * UISizes.internalPadding
end

return TreeBase
