-- The box "Settings for New Sessions": a header with its disclosure button and, while opened, a row per data
-- provider of the telemetry configuration with its texts, its recording popup and its check box.
local qc = require "qellua.qelcontrols"
local PointF32 = require "vellam.PointF32"
local RectF32 = require "vellam.RectF32"
local UISizes = require "ui.UISizes"
local UIColors = require "ui.UIColors"
local WriteFailures = require "managers.WriteFailures"

local SettingsBox = {}
SettingsBox.__index = SettingsBox

SettingsBox.headerHeight = 51
SettingsBox.openedKey = "ConfigurationPanel.settingsBox.opened"

local buttonSize = 22
local lineHeight = 22

local function text(key)
  return PeliscaApp.localizer:localString(key)
end

local function model()
  return PeliscaApp.telemetryConfig
end

function SettingsBox.new(parentNode)
  local box = setmetatable({rows = {}}, SettingsBox)
  box.view = qc.NewSubView()
  box.view:BindQelOperation("uiDraw", function(context) box:draw(context) end)
  box.gear = qc.NewPictureButton("gear")
  box.gear:NotifyWhenChanged(function()
    local preferences = PeliscaApp.preferences
    preferences:set(SettingsBox.openedKey, preferences:get(SettingsBox.openedKey) ~= true)
  end)
  box.header = qc.NewStaticText()
  box.header:SetLabelText(text("$$$/tavrel/app/ConfigurationPanel/SettingsHeader=Settings for New Sessions"))
  box.body = qc.NewSubView()
  box.view:ChildPushBack(box.gear)
  box.view:ChildPushBack(box.header)
  box.view:ChildPushBack(box.body)
  for i, provider in ipairs(model().dataProviders) do
    box.rows[i] = box:newRow(provider, i == 1)
  end
  box.listener = function() box:refresh() end
  model():addListener(box.listener)
  box:refresh()
  parentNode:ChildPushBack(box.view)
  return box
end

function SettingsBox:disconnect()
  model():removeListener(self.listener)
end

function SettingsBox:newRow(provider, isFirst)
  local row = {provider = provider}
  row.title = qc.NewStaticText()
  row.title:SetLabelText(provider.title)
  row.description = qc.NewStaticText()
  row.description:SetIsMultiline(true)
  row.description:SetLabelText(provider.description or "")
  row.description:SetCustomTextColor(UIColors.secondaryText)
  row.overhead = qc.NewStaticText()
  row.overhead:SetLabelText(text("$$$/tavrel/app/ConfigurationPanel/OverheadLabelText=Overhead:") .. " " ..
    (provider.overhead or ""))
  row.check = qc.NewCheckbox()
  row.check:UI_SetNodeID(provider.title)
  row.check:UI_SetEnabled(not isFirst)
  row.check:NotifyWhenChanged(function()
    if self.refreshing then
      return
    end
    WriteFailures.telling(text("$$$/tavrel/app/SettingsBox/NotSavedTitle=Settings Not Saved"), function()
      provider.setEnabled(row.check:IsChecked(), model())
      model():flush()
    end)
  end)
  local controls = {row.title, row.description, row.overhead, row.check}
  local combo = provider.combo
  if combo then
    row.comboLabel = qc.NewStaticText()
    row.comboLabel:SetLabelText(combo.label .. " ")
    row.popup = qc.NewPopup()
    for _, option in ipairs(combo.options) do
      row.popup:AddItem(option.name)
    end
    row.popup:NotifyWhenChanged(function()
      if self.refreshing then
        return
      end
      local chosen = row.popup:GetValueString()
      for _, option in ipairs(combo.options) do
        if option.name == chosen then
          combo.set(option.value)
        end
      end
    end)
    controls[#controls + 1] = row.comboLabel
    controls[#controls + 1] = row.popup
  end
  for _, control in ipairs(controls) do
    self.body:ChildPushBack(control)
  end
  row.controls = controls
  return row
end

-- The check boxes and popups from the model.
function SettingsBox:refresh()
  self.refreshing = true
  for _, row in ipairs(self.rows) do
    row.check:SetChecked(row.provider.getEnabled(model()) == true)
    local combo = row.provider.combo
    if combo then
      local current = combo.get()
      for _, option in ipairs(combo.options) do
        if option.value == current then
          row.popup:SetValueString(option.name)
        end
      end
    end
  end
  self.refreshing = false
end

function SettingsBox:isOpened()
  return PeliscaApp.preferences:get(SettingsBox.openedKey) == true
end

-- The frames of a visible provider's controls from the row's top, and the row's height.
function SettingsBox.rowFrames(width, descriptionHeight, hasCombo, checkSize)
  local pad = UISizes.panelPadding
  local left = buttonSize + pad
  local textWidth = math.max(0, width - left)
  local titleHeight = checkSize
  local frames = {
    title = RectF32.new(left, 0, textWidth, titleHeight),
    description = RectF32.new(left, checkSize + 6, textWidth, descriptionHeight),
  }
  local y = checkSize + 6 + descriptionHeight + 3
  frames.overhead = RectF32.new(left, y, textWidth, lineHeight)
  y = y + lineHeight
  if hasCombo then
    y = y - 2
    frames.comboLine = RectF32.new(left, y, textWidth, lineHeight)
    y = y + lineHeight
  end
  frames.check = RectF32.new(4, 0, width - 4, checkSize)
  return frames, y
end

-- Lays the rows out from the body's top; the body's height.
function SettingsBox:layoutBody(width)
  local pad = UISizes.panelPadding
  local inner = 2 * pad
  local y = inner
  for _, row in ipairs(self.rows) do
    local visible = row.provider.getVisible() ~= false
    for _, control in ipairs(row.controls) do
      control:UI_Show(visible)
    end
    if visible then
      local size = row.description:UI_GetRecommendedSize()
      local checkSize = row.check:GetDefaultCheckSize() or 16
      local frames, height = SettingsBox.rowFrames(width - 2 * inner, size and size.y or 14, row.popup ~= nil,
        checkSize)
      for key, frame in pairs(frames) do
        local shifted = RectF32.new(inner + frame.left, y + frame.top, frame.width, frame.height)
        if key == "comboLine" then
          local labelSize = row.comboLabel:UI_GetRecommendedSize()
          local labelWidth = labelSize and labelSize.x or 60
          row.comboLabel:UI_SetLocalRectF(RectF32.new(shifted.left, shifted.top, labelWidth, shifted.height))
          row.popup:UI_SetLocalRectF(RectF32.new(shifted.left + labelWidth, shifted.top,
            math.max(0, shifted.width - labelWidth), shifted.height))
        else
          row[key]:UI_SetLocalRectF(shifted)
        end
      end
      row.top = y
      y = y + height + 4 * pad
    end
  end
  return y - 4 * pad + inner
end

-- The box's natural height at a width.
function SettingsBox:naturalHeight(width)
  if not self:isOpened() then
    return SettingsBox.headerHeight
  end
  return SettingsBox.headerHeight + self:layoutBody(width)
end

function SettingsBox:layout(rect)
  self.bounds = rect
  self.view:UI_SetLocalRectF(rect)
  local pad = UISizes.panelPadding
  local top = math.floor((SettingsBox.headerHeight - buttonSize) / 2)
  self.gear:UI_SetLocalRectF(RectF32.new(pad, top, buttonSize, buttonSize))
  self.header:UI_SetLocalRectF(RectF32.new(pad + buttonSize + pad, top, rect.width - 2 * pad - buttonSize,
    buttonSize))
  local opened = self:isOpened()
  self.body:UI_Show(opened)
  if opened then
    local height = self:layoutBody(rect.width)
    self.body:UI_SetLocalRectF(RectF32.new(0, SettingsBox.headerHeight, rect.width, height))
  end
end

-- The header's horizontal gradient through a linear shader (no steps to show as bands), the body, the bottom line.
function SettingsBox:draw(context)
  local surface = context:GetSurface()
  if not surface or not self.bounds then
    return
  end
  local width, height = self.bounds.width, self.bounds.height
  local shader = require("qellua.vellam.ShaderInterface").newLinearShader(context, PointF32.new(0, 0),
    PointF32.new(math.max(1, width), 0), UIColors.settingsBoxHeader, UIColors.settingsBoxBody)
  local path = require("qellua.vellam.qelPathInterface").newPath(context)
  path:AddRect(RectF32.new(0, 0, width, SettingsBox.headerHeight))
  surface:ShadePath(path, shader)
  path:Release()
  shader:Release()
  surface:PaintRect(RectF32.new(0, SettingsBox.headerHeight, width, height - SettingsBox.headerHeight),
    UIColors.settingsBoxBody)
  surface:PaintRect(RectF32.new(0, height - 1, width, 1), UIColors.settingsBoxLine)
end

return SettingsBox
