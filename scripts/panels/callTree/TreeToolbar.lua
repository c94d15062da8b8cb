-- The toolbar row of the sample-tree panels: the panel's controls from the left, the filter label with its "x"
-- button, and at the right the header figures in label and value colours with an optional data-quality face.
local UIColors = require "ui.UIColors"
local FormatUtils = require "util.FormatUtils"

local TreeToolbar = {}
TreeToolbar.__index = TreeToolbar

TreeToolbar.height = 22
TreeToolbar.gap = 2
local filterButtonWidth = 22
local textBaseline = 15

local function qc()
  return require "qellua.qelcontrols"
end

local function localString(key)
  return PeliscaApp.localizer:localString(key)
end

local function measure(text)
  return require("qellua.vellam.qelVellam").MeasureStringWidth(text)
end

-- A toolbar in parentNode whose node ids start with panelId; onRemoveFilter runs when "x" is pressed.
function TreeToolbar.new(parentNode, panelId, onRemoveFilter)
  local bar = setmetatable({parent = parentNode, items = {}, segments = {}}, TreeToolbar)
  bar.filterLabel = qc().NewStaticText()
  bar.filterLabel:UI_SetNodeID(panelId .. "/filterLabel")
  bar.filterButton = qc().NewPictureButton("x")
  bar.filterButton:UI_SetNodeID(panelId .. "/filterButton")
  bar.filterButton:SetDisplayBorderNever(true)
  bar.filterButton:NotifyWhenChanged(onRemoveFilter)
  bar.totalLabel = qc().NewSubView()
  bar.totalLabel:UI_SetNodeID(panelId .. "/totalTimeLabel")
  bar.totalLabel:BindQelOperation("uiDraw", function(context) bar:drawSegments(context) end)
  for _, control in ipairs({bar.filterLabel, bar.filterButton, bar.totalLabel}) do
    control:UI_Show(false)
    parentNode:ChildPushBack(control)
  end
  return bar
end

-- Adds a control of the given width on the left; isShown (optional) says whether it takes part in the row.
function TreeToolbar:add(control, width, isShown)
  control:UI_Show(false)
  self.parent:ChildPushBack(control)
  self.items[#self.items + 1] = {control = control, width = width, isShown = isShown}
  return control
end

-- A popup of localised items; onChoose gets the chosen item's index.
function TreeToolbar:addPopup(keys, nodeId, onChoose, isShown)
  local popup = qc().NewPopup()
  popup:UI_SetNodeID(nodeId)
  local names = {}
  for i, key in ipairs(keys) do
    names[i] = localString(key)
    popup:AddItem(names[i])
  end
  local width = 0
  for _, name in ipairs(names) do
    width = math.max(width, measure(name))
  end
  popup:NotifyWhenChanged(function()
    if self.refreshing then
      return
    end
    local chosen = popup:GetValueString()
    for i, name in ipairs(names) do
      if name == chosen then
        onChoose(i)
      end
    end
  end)
  self:add(popup, width + 40, isShown)
  return {control = popup, names = names}
end

-- Shows the popup's item without notifying.
function TreeToolbar:setPopupIndex(popup, index)
  self.refreshing = true
  popup.control:SetValueString(popup.names[index])
  self.refreshing = false
end

-- A 24 x 24 picture button; onPress gets the button.
-- (An item's `after` field, when set, replaces the gap that follows it.)
function TreeToolbar:addButton(picture, tooltipKey, nodeId, onPress, isShown)
  local button = qc().NewPictureButton(picture)
  button:UI_SetNodeID(nodeId)
  button:UI_SetToolTip(localString(tooltipKey))
  button:NotifyWhenChanged(function()
    if not self.refreshing then
      onPress(button)
    end
  end)
  return self:add(button, 24, isShown)
end

function TreeToolbar:setButtonValue(button, on)
  self.refreshing = true
  button:SetValue(on)
  self.refreshing = false
end

-- The filter label's text (a friendly activity name), or nil for no filter.
function TreeToolbar:setFilter(name)
  self.filter = name and (FormatUtils.functionNameToStringAndColor(name)) or nil
end

-- The header figures: {text, isValue} in order, labels in the label colour, values in the text colour.
function TreeToolbar:setSegments(segments)
  self.segments = segments
  self.totalLabel:UI_Invalidate()
end

function TreeToolbar:segmentsWidth()
  local width = 0
  for _, segment in ipairs(self.segments) do
    width = width + measure(segment[1])
  end
  return width
end

function TreeToolbar:drawSegments(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local x = 0
  local valueColour = UIColors.GetStaticTextColor(true)
  for _, segment in ipairs(self.segments) do
    surface:DrawString(segment[1], x, textBaseline, segment[2] and valueColour or UIColors.sessionInfoLabel)
    x = x + measure(segment[1])
  end
end

local function place(control, x, y, width, height)
  control:UI_SetLocalRectF(require("vellam.RectF32").new(x, y, width, height))
  control:UI_Show(true)
end

-- Lays the row out from (left, top) over width; rightWidth is kept free at the right end (the face and its label).
-- Returns the x where the right part starts.
function TreeToolbar:layout(left, top, width, rightWidth)
  local x = left
  for _, item in ipairs(self.items) do
    local shown = item.isShown == nil or item.isShown()
    item.control:UI_Show(shown)
    if shown then
      place(item.control, x, top - 1, item.width, 24)
      x = x + item.width + (item.after or TreeToolbar.gap)
    end
  end
  local hasFilter = self.filter ~= nil
  self.filterLabel:UI_Show(hasFilter)
  self.filterButton:UI_Show(hasFilter)
  if hasFilter then
    self.filterLabel:SetLabelText(self.filter)
    local labelWidth = measure(self.filter) + 4
    place(self.filterLabel, x, top, labelWidth, TreeToolbar.height)
    place(self.filterButton, x + labelWidth, top, filterButtonWidth, TreeToolbar.height)
  end
  local totalWidth = self:segmentsWidth() + 4
  local right = left + width - (rightWidth or 0)
  place(self.totalLabel, right - totalWidth, top, totalWidth, TreeToolbar.height)
  return right
end

return TreeToolbar
