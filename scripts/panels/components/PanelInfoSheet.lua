-- The strip above a panel that says why it is empty or how to use it: an icon, a heading and messages, some links.
local qc = require "qellua.qelcontrols"
local UISizes = require "ui.UISizes"
local RectF32 = require "vellam.RectF32"

local PanelInfoSheet = {}
PanelInfoSheet.__index = PanelInfoSheet

local iconSize = 18
local entryHeight = 14
local closeSize = 16
local bullet = "\226\128\162 "

function PanelInfoSheet.sheetHeight()
  return 22 + 2 * UISizes.panelPadding
end

function PanelInfoSheet.new(parentNode)
  local sheet = setmetatable({
    labels = {}, links = {}, linkFunctions = {}, displayData = {}, label = "", drawBorder = true,
    showCloseButton = false,
    showBullets = true,
  }, PanelInfoSheet)
  sheet.root = qc.NewSubView()
  sheet.icon = qc.NewStaticImage("info")
  sheet.root:ChildPushBack(sheet.icon)
  sheet.divider = qc.NewDivider()
  sheet.root:ChildPushBack(sheet.divider)
  sheet.closeBtn = qc.NewPictureButton("x")
  sheet.closeBtn:SetDisplayBorderNever(true)
  sheet.closeBtn:UI_Show(false)
  sheet.closeBtn:NotifyWhenChanged(function()
    if sheet.closeFunction then
      sheet.closeFunction()
    end
  end)
  sheet.root:ChildPushBack(sheet.closeBtn)
  if parentNode then
    parentNode:ChildPushBack(sheet.root)
  end
  return sheet
end

-- An entry as its components: a string, or strings each followed by the function that makes it a link.
local function componentsOf(entry)
  if type(entry) ~= "table" then
    return {{text = tostring(entry)}}
  end
  local components = {}
  for _, part in ipairs(entry) do
    if type(part) == "function" then
      if #components > 0 then
        components[#components].link = part
      end
    else
      components[#components + 1] = {text = tostring(part)}
    end
  end
  return components
end

-- The lines of a header and its entries.
function PanelInfoSheet.buildLines(header, errors, showBullets, alwaysShowBullets)
  local lines = {}
  local hasHeader = header ~= nil and header ~= ""
  local ownLines = hasHeader and (alwaysShowBullets or #errors > 1)
  local first = {}
  if hasHeader then
    first[1] = {text = header .. " "}
  end
  lines[1] = first
  for i, entry in ipairs(errors) do
    local components = componentsOf(entry)
    local sharesHeaderLine = hasHeader and not ownLines and i == 1
    local bulleted = (showBullets and not sharesHeaderLine) or (not hasHeader and #errors > 1)
    if bulleted and components[1] then
      components[1].text = bullet .. components[1].text
    end
    local line
    if i == 1 and not ownLines then
      line = first
    else
      line = {}
      lines[#lines + 1] = line
    end
    for _, component in ipairs(components) do
      line[#line + 1] = component
    end
  end
  if #lines[1] == 0 then
    table.remove(lines, 1)
  end
  return lines
end

local function sameLines(a, b)
  if #a ~= #b then
    return false
  end
  for i = 1, #a do
    if #a[i] ~= #b[i] then
      return false
    end
    for j = 1, #a[i] do
      if a[i][j].text ~= b[i][j].text or a[i][j].link ~= b[i][j].link then
        return false
      end
    end
  end
  return true
end

local function joined(lines)
  local texts = {}
  for i, line in ipairs(lines) do
    local parts = {}
    for j, component in ipairs(line) do
      parts[j] = component.text
    end
    texts[i] = table.concat(parts)
  end
  return table.concat(texts, "\n")
end

-- Answers whether it shows anything and whether its lines changed.
function PanelInfoSheet:setErrors(header, errors, closeFunction, alwaysShowBullets)
  self.closeFunction = closeFunction
  self.showCloseButton = closeFunction ~= nil
  if errors == nil or #errors == 0 then
    local had = #self.displayData > 0
    self.displayData = {}
    self.label = ""
    self:relayout()
    return false, had
  end
  local lines = PanelInfoSheet.buildLines(header, errors, self.showBullets, alwaysShowBullets)
  local changed = not sameLines(lines, self.displayData)
  self.displayData = lines
  self.label = joined(lines)
  self:relayout()
  return true, changed
end

function PanelInfoSheet:setLabel(text)
  local _, changed = self:setErrors(text, {""})
  return changed
end

function PanelInfoSheet:getErrorString()
  local texts = {}
  for _, line in ipairs(self.displayData) do
    for _, component in ipairs(line) do
      texts[#texts + 1] = component.text
    end
  end
  return table.concat(texts)
end

function PanelInfoSheet:getMeasuredHeight()
  local lines = math.max(1, #self.displayData)
  return PanelInfoSheet.sheetHeight() + (lines - 1) * (entryHeight + UISizes.internalPadding)
    + (self.drawBorder and 2 or 0)
end

function PanelInfoSheet:setDrawBorder(value)
  self.drawBorder = value
  self.divider:UI_Show(value)
end

function PanelInfoSheet:UI_Show(value)
  self.root:UI_Show(value ~= false)
end

function PanelInfoSheet:UI_IsShown()
  return self.root:UI_IsShown()
end

-- The pooled control at index, made on first use.
local function pooled(sheet, pool, index, make)
  local control = pool[index]
  if not control then
    control = make()
    pool[index] = control
    sheet.root:ChildPushBack(control)
  end
  return control
end

local function widthOf(control)
  local size = control:UI_GetRecommendedSize()
  return size and size.x or 0
end

function PanelInfoSheet:relayout()
  if self.bounds then
    self:UI_SetLocalRectF(self.bounds)
  end
end

function PanelInfoSheet:UI_SetLocalRectF(rect)
  self.bounds = rect
  self.root:UI_SetLocalRectF(rect)
  local pad = UISizes.panelPadding
  self.icon:UI_SetLocalRectF(RectF32.new(pad + 3, 6, iconSize, iconSize))
  local left = pad + 3 + iconSize + 3 + UISizes.internalPadding
  local usedLabels, usedLinks, widest = 0, 0, left
  for lineIndex, line in ipairs(self.displayData) do
    local x = left
    local y = 8 + (lineIndex - 1) * (entryHeight + UISizes.internalPadding)
    for _, component in ipairs(line) do
      local control
      if component.link then
        usedLinks = usedLinks + 1
        control = pooled(self, self.links, usedLinks, function() return self:newLink(usedLinks) end)
        self.linkFunctions[usedLinks] = component.link
      else
        usedLabels = usedLabels + 1
        control = pooled(self, self.labels, usedLabels, qc.NewStaticText)
      end
      control:SetLabelText(component.text)
      local width = widthOf(control)
      if component.link then
        control:UI_SetLocalRectF(RectF32.new(x - 4, y, width + 4, entryHeight))
      else
        control:UI_SetLocalRectF(RectF32.new(x, y, width, entryHeight))
      end
      control:UI_Show(true)
      x = x + width
    end
    widest = math.max(widest, x)
  end
  for i = usedLabels + 1, #self.labels do
    self.labels[i]:UI_Show(false)
  end
  for i = usedLinks + 1, #self.links do
    self.links[i]:UI_Show(false)
  end
  local closeLeft = math.max(widest + pad, rect.width - pad - closeSize)
  self.closeBtn:UI_SetLocalRectF(RectF32.new(closeLeft, 6, closeSize, closeSize))
  self.closeBtn:UI_Show(self.showCloseButton)
  self.divider:UI_SetLocalRectF(RectF32.new(0, rect.height - 2, rect.width, 2))
  self.divider:UI_Show(self.drawBorder)
end

-- The link control at index calls the function of the component it shows now.
function PanelInfoSheet:newLink(index)
  local link = qc.NewHotTextButton()
  link:NotifyWhenChanged(function()
    local call = self.linkFunctions[index]
    if call then
      call()
    end
  end)
  return link
end

return PanelInfoSheet
