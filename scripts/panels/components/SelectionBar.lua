-- A row of toggle buttons drawn as one segmented bar, each button bound to a boolean preference; a button of a colour
-- shows it as a swatch before its text.
local qc = require "qellua.qelcontrols"
local UIResources = require "qellua.qelUIResources"
local Vellam = require "qellua.vellam.qelVellam"
local ColorRGBA = require "vellam.ColorRGBA"
local RectF32 = require "vellam.RectF32"
local MouseEvent = require "qelui.MouseEvent"
local UIColors = require "ui.UIColors"

local SelectionBar = {}
SelectionBar.__index = SelectionBar

local barHeight = 20
local capWidth = 6
local sliceWidth = 5
-- A coloured button's swatch of its colour before its text: its size and the gap after it.
local swatchSize, swatchGap = 8, 4
local lineColour = ColorRGBA.new(0x1a / 255, 0x1a / 255, 0x1a / 255, 1)
local lineBottomColour = ColorRGBA.new(0x4a / 255, 0x4a / 255, 0x4a / 255, 1)

function SelectionBar.create(parentNode, controlID, isCentered, category, noDivider)
  local bar = setmetatable({
    controlID = controlID, isCentered = isCentered, category = category, noDivider = noDivider,
    buttonTextGap = 6, dividerPadding = 5, options = {},
  }, SelectionBar)
  bar.screenDisplay = qc.NewSubView()
  bar.leftDivider = qc.NewDivider()
  bar.rightDivider = qc.NewDivider()
  bar.screenDisplay:ChildPushBack(bar.leftDivider)
  bar.screenDisplay:ChildPushBack(bar.rightDivider)
  parentNode:ChildPushBack(bar.screenDisplay)
  return bar
end

local function preferenceKey(bar, id)
  return bar.controlID .. "." .. id
end

function SelectionBar:addButton(id, text, isEnabled, visibleFunction, color)
  local index = #self.options + 1
  local option = {
    id = id, text = text, isEnabled = isEnabled ~= false, color = color,
    isVisible = visibleFunction or function() return true end,
    width = Vellam.MeasureStringWidth(text) + 2 * self.buttonTextGap + (color and swatchSize + swatchGap or 0),
    value = PeliscaApp.preferences:get(preferenceKey(self, id)) == true,
  }
  option.button = qc.NewSubView()
  option.button:BindQelOperation("uiDraw", function(context) self:drawButton(index, context) end)
  option.button:BindQelOperation("uiMouseEvent", function(event) return self:mouse(index, event) end)
  self.screenDisplay:ChildPushBack(option.button)
  self.options[index] = option
  self.options[id] = option
  if self.bounds then
    self:handleResize(self.bounds)
  end
  return option
end

function SelectionBar:isVisible(id)
  local option = self.options[id]
  return option ~= nil and option.isVisible() == true
end

function SelectionBar:getState(id)
  if self:isVisible(id) then
    return self.options[id].value
  end
end

function SelectionBar:setSelected(index, value)
  PeliscaApp.preferences:set(preferenceKey(self, self.options[index].id), value)
end

function SelectionBar:handlePropertyChanged(name, category)
  if category ~= nil and category ~= self.category then
    return
  end
  for _, option in ipairs(self.options) do
    option.value = PeliscaApp.preferences:get(preferenceKey(self, option.id)) == true
    option.button:UI_Invalidate()
  end
end

function SelectionBar:getHeight()
  return barHeight
end

local function visibleIndices(bar)
  local visible = {}
  for index, option in ipairs(bar.options) do
    if option.isVisible() then
      visible[#visible + 1] = index
    end
  end
  return visible
end

-- The frames of the dividers (nil when hidden) and of the visible buttons by index, for the bar's width and height.
function SelectionBar:computeLayout(width, height)
  local visible = visibleIndices(self)
  local layout = {buttons = {}}
  local x = 0
  if self.isCentered then
    local required = (#visible - 1) + 2 * self.dividerPadding
    for _, index in ipairs(visible) do
      required = required + self.options[index].width
    end
    local space = width - required
    local side = math.floor(space / 2)
    if side > 10 and not self.noDivider then
      local y = math.floor(height / 2) - 1
      layout.leftDivider = RectF32.new(0, y, side, 2)
      layout.rightDivider = RectF32.new(width - (space - side), y, space - side, 2)
    end
    x = math.max(0, side + self.dividerPadding)
  end
  for position, index in ipairs(visible) do
    local buttonWidth = self.options[index].width + (position > 1 and 1 or 0)
    layout.buttons[index] = RectF32.new(x, 0, buttonWidth, height)
    x = x + buttonWidth
  end
  return layout
end

function SelectionBar:handleResize(rect)
  self.bounds = rect
  self.screenDisplay:UI_SetLocalRectF(rect)
  local layout = self:computeLayout(rect.width, rect.height)
  for _, side in ipairs{"leftDivider", "rightDivider"} do
    self[side]:UI_Show(layout[side] ~= nil)
    if layout[side] then
      self[side]:UI_SetLocalRectF(layout[side])
    end
  end
  for index, option in ipairs(self.options) do
    local frame = layout.buttons[index]
    option.button:UI_Show(frame ~= nil)
    if frame then
      option.button:UI_SetLocalRectF(frame)
    end
  end
end

function SelectionBar:buttonState(index)
  if self.options[index].value then
    return "down"
  end
  return self.hoverIndex == index and "hover" or "up"
end

-- The three image names of the button: left cap, middle and right cap.
function SelectionBar:imageNames(index)
  local visible = visibleIndices(self)
  local state = self:buttonState(index)
  local leftmost, rightmost = visible[1] == index, visible[#visible] == index
  return "buttonbar_" .. (leftmost and "cap" or "median") .. "_left_" .. state,
    "buttonbar_mid_" .. state,
    "buttonbar_" .. (rightmost and "cap" or "median") .. "_right_" .. state
end

-- The application's image of that name, or nil.
local function image(context, name)
  local resources = UIResources.getResources(UIResources.app_resources)
  if not resources then
    return nil
  end
  local found, picture = pcall(resources.getImage, resources, context:GetSupplier(), name)
  return found and picture or nil
end

function SelectionBar:drawButton(index, context)
  local surface = context:GetSurface()
  local option = self.options[index]
  if not surface or not option.isVisible() then
    return
  end
  local frame = option.button:UI_GetLocalRectF()
  local width, height = frame.width, frame.height
  local visible = visibleIndices(self)
  local leftmost, rightmost = visible[1] == index, visible[#visible] == index
  local leftName, midName, rightName = self:imageNames(index)
  local left = leftmost and 0 or 1
  local leftImage, midImage, rightImage = image(context, leftName), image(context, midName),
    image(context, rightName)
  if leftImage then
    surface:DrawImage2(leftImage, RectF32.new(left, 0, capWidth, height))
  end
  if midImage then
    surface:DrawImage2(midImage, RectF32.new(left + capWidth, 0, width - left - 2 * capWidth, height),
      RectF32.new(0, 0, sliceWidth, height))
  end
  if rightImage then
    surface:DrawImage2(rightImage, RectF32.new(width - capWidth, 0, capWidth, height))
  end
  if not rightmost then
    surface:PaintRect(RectF32.new(width - 1, 0, 1, height - 1), lineColour)
    surface:PaintRect(RectF32.new(width - 1, height - 1, 1, 1), lineBottomColour)
  end
  -- The faces are dark at every brightness: the text takes the colour of text on them; a colour shows as the swatch
  -- before it.
  local textLeft = 7
  if option.color then
    surface:PaintRect(RectF32.new(textLeft, math.floor((height - swatchSize) / 2), swatchSize, swatchSize), option.color)
    textLeft = textLeft + swatchSize + swatchGap
  end
  surface:DrawString(option.text, textLeft, math.floor(height - 6), UIColors.textOnDark)
end

function SelectionBar:mouse(index, event)
  local option = self.options[index]
  if not option.isEnabled then
    return false
  end
  if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Left then
    self:setSelected(index, not option.value)
    return true
  end
  if event.action == MouseEvent.kMouseAction_Move and self.hoverIndex ~= index then
    local previous = self.options[self.hoverIndex or 0]
    self.hoverIndex = index
    option.button:UI_Invalidate()
    if previous then
      previous.button:UI_Invalidate()
    end
  end
  return false
end

-- The mouse left the bar.
function SelectionBar:clearHover()
  local previous = self.options[self.hoverIndex or 0]
  self.hoverIndex = nil
  if previous then
    previous.button:UI_Invalidate()
  end
end

return SelectionBar
