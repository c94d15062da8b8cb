-- The Session Info tab: what the run reported about itself, one row per field of the session-statistics table, in
-- two columns, with sections to switch, multi-line rows behind a triangle and dividers between groups.
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"
local SelectionBar = require "panels.components.SelectionBar"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local FrameStatsPanel = require "panels.statistics.FrameStatsPanel"

local SessionStatsPanel = {}
SessionStatsPanel.__index = SessionStatsPanel

SessionStatsPanel.tabType = "SessionStats"

local localizer = PeliscaApp.localizer
local function text(key)
  return localizer:localString(key)
end

SessionStatsPanel.sections = {
  {id = "qvx", label = "$$$/tavrel/app/SessionInfoPanel/QVX=QVX"},
  {id = "player", label = "$$$/tavrel/app/SessionInfoPanel/Player=Player"},
  {id = "machine", label = "$$$/tavrel/app/SessionInfoPanel/Machine=Machine"},
  {id = "telemetry", label = "$$$/tavrel/app/SessionInfoPanel/Telemetry=Telemetry"},
}

local largeSize = 13.5

local function fields()
  return PeliscaApp.runManager.categories.sessionStats
end

function SessionStatsPanel.attach(tabPanel)
  local panel = setmetatable({
    tabPanel = tabPanel, tabID = tabPanel:GetID(), borderSpace = 10, baseLabelWidth = 200, labelWidth = 200,
    labelHeight = 16, indentSpace = 16, verticalSpace = 4, horizontalSpace = 5, data = {},
    labels = {}, expanders = {}, textFields = {}, dividers = {}, topHeight = 0, connected = false,
  }, SessionStatsPanel)
  if PeliscaApp.isUnitTestEnvironment then
    SessionStatsPanel.testInstance = panel
  end
  local node = tabPanel:GetAsNode()
  panel.node = node
  panel.content = qc.NewSubView()
  panel.content:UI_SetNodeID("sessionStats/content")
  panel.scrollView = qc.NewScrollView(0, panel.content)
  panel.scrollView:UI_SetNodeID("sessionStats/scrollView")
  node:ChildPushBack(panel.scrollView)
  panel.selectionBar = SelectionBar.create(node, "SessionInfo.Sections", true, "SessionStats")
  for _, section in ipairs(SessionStatsPanel.sections) do
    panel.selectionBar:addButton(section.id, text(section.label), true)
  end
  panel:createRows(node)
  panel:handleResize(tabPanel:UI_GetLocalRectF())
  local TabPanel = require "qellua.qelTabPanel"
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) panel:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(isShown) panel:handleShow(isShown) end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() panel:disconnect() end)
  WorkspaceUtils.registerTabForPreferences(tabPanel, "SessionStats")
  panel:connect()
  return panel
end

function SessionStatsPanel:createRows(node)
  local config = fields()
  self.numFields = config:numValues()
  local parent = node
  for i = 1, self.numFields do
    local field = config:getValue(i)
    local label = qc.NewStaticText()
    label:UI_SetNodeID("sessionStats/label." .. i)
    label:SetLabelText(field.name or "")
    label:SetCustomTextColor(UIColors.sessionInfoLabel)
    parent:ChildPushBack(label)
    self.labels[i] = label
    local expander = qc.NewDisclosureTriangleButton()
    expander:UI_SetNodeID("sessionStats/expander." .. i)
    expander:NotifyWhenChanged(function() self:handleExpanderClick(i) end)
    expander:UI_Show(false)
    parent:ChildPushBack(expander)
    self.expanders[i] = expander
    local view = qc.NewSubView()
    view:UI_SetNodeID("sessionStats/text." .. i)
    view:UI_SetClipToSelfEnabled(true)
    view:BindQelOperation("uiDraw", function(context) self:drawTextField(context, i) end)
    parent:ChildPushBack(view)
    self.textFields[i] = view
    if field.dividerBreak then
      local divider = qc.NewDivider()
      divider:UI_SetNodeID("sessionStats/divider." .. i)
      parent:ChildPushBack(divider)
      self.dividers[i] = divider
    end
    if field.selectionBar then
      parent = self.content
    end
  end
end

-- The field's lines (each a list of column texts), whether it is indented and whether it is large.
function SessionStatsPanel:getText(index)
  local field = fields():getValue(index)
  local values = self.data[index + (field.dataOffset or 0)]
  local lines
  if values and field.format then
    local ok, formatted = pcall(field.format, values)
    lines = ok and type(formatted) == "table" and #formatted > 0 and formatted or nil
  end
  return lines or {{"-"}}, field.displayIndented == true, field.displayLarge == true
end

function SessionStatsPanel:getColumnWidths(lines, indented)
  local widths = {}
  for _, line in ipairs(lines) do
    for j, cell in ipairs(line) do
      widths[j] = math.max(widths[j] or 0, FormatUtils.measureStringWidth(tostring(cell)))
    end
  end
  if indented and #widths > 0 then
    widths[1] = math.max(widths[1], self.labelWidth - 16)
  end
  return widths
end

function SessionStatsPanel:getTextFieldSize(index)
  local lines, indented, large = self:getText(index)
  local lineHeight = large and 18 or 16
  local height = #lines * lineHeight + (#lines - 1) * 4
  local width = 0
  for _, columnWidth in ipairs(self:getColumnWidths(lines, indented)) do
    width = width + columnWidth + 5
  end
  if large then
    width = width * 1.5
  end
  return math.ceil(width), height
end

function SessionStatsPanel:drawTextField(context, index)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local lines, indented, large = self:getText(index)
  local widths = self:getColumnWidths(lines, indented)
  local y = 16 - 5 + (large and 1 or 0)
  for _, line in ipairs(lines) do
    local x = 0
    for j, cell in ipairs(line) do
      local color = (j == 1 and #line > 1) and UIColors.sessionInfoLabel or UIColors.sessionInfoValue
      surface:DrawString(tostring(cell), math.floor(x), y, color, 0, large and largeSize or nil)
      x = x + (widths[j] or 0) + 5
    end
    y = y + (large and 18 or 16) + 4
  end
end

function SessionStatsPanel:isSectionOn(group)
  if not group then
    return true
  end
  return self.selectionBar:getState(group) == true
end

-- Whether the row shows: not hidden, its section on, and with data when it shows only with data.
function SessionStatsPanel:isRowShown(index)
  local field = fields():getValue(index)
  if field.hidden or not self:isSectionOn(field.group) then
    return false
  end
  if field.onlyShowIfData then
    local values = self.data[index + (field.dataOffset or 0)]
    return type(values) == "table" and #values > 0
  end
  return true
end

function SessionStatsPanel:hasData(index)
  local field = fields():getValue(index)
  local values = self.data[index + (field.dataOffset or 0)]
  return type(values) == "table" and #values > 0
end

function SessionStatsPanel:computeLabelWidth()
  local width = self.baseLabelWidth
  for i = 1, self.numFields do
    if self:isRowShown(i) then
      width = math.max(width, math.ceil(FormatUtils.measureStringWidth(self.labels[i]:GetLabelText() or "")))
    end
  end
  self.labelWidth = width
end

function SessionStatsPanel:getVSBAdjustment()
  return FrameStatsPanel.scrollBarAdjustment(self.scrollView)
end

local function place(control, x, y, w, h)
  control:UI_SetLocalRectF(RectF32.new(x, y, w, h))
  control:UI_Show(true)
end

function SessionStatsPanel:handleResize(rect)
  rect = rect or self.rectFR
  if not rect then
    return
  end
  self.rectFR = rect
  self:computeLabelWidth()
  local width = math.max(260, rect.width)
  local height = math.max((self.topHeight or 0) + 80, rect.height)
  local pad = 6
  local left1, w1 = 22, self.labelWidth
  local top, widest = 10, 0
  local placedDivider = false
  local shownDividers = {}
  local config = fields()
  for i = 1, self.numFields do
    local field = config:getValue(i)
    local label, expander, view = self.labels[i], self.expanders[i], self.textFields[i]
    local left2 = left1 + w1 + 5
    if self:isRowShown(i) then
      place(label, left1, top, w1, 16)
      local textWidth, textHeight = self:getTextFieldSize(i)
      if field.displayIndented then
        place(expander, left1 - 16, top, 16, 16)
        expander:UI_SetEnabled(self:hasData(i))
        if expander:GetValue() ~= (field.isExpanded == true) then
          self.settingExpander = true
          expander:SetValue(field.isExpanded == true)
          self.settingExpander = false
        end
        top = top + 20
        if field.isExpanded and self:hasData(i) then
          place(view, left1 + 16, top, textWidth, textHeight)
          top = top + textHeight + 4
          widest = math.max(widest, textWidth - left2 + left1 + 16)
        else
          view:UI_Show(false)
        end
      else
        expander:UI_Show(false)
        place(view, left2, top, textWidth, textHeight)
        top = top + textHeight + 4
        widest = math.max(widest, textWidth)
      end
      placedDivider = false
      if field.selectionBar then
        top = top + 4
        self.selectionBar:handleResize(RectF32.new(10, top, width - 20, self.selectionBar:getHeight()))
        top = top + self.selectionBar:getHeight() + 4
        self.topHeight = top
        top, left1 = 6, 18
        placedDivider = true
      elseif self.dividers[i] then
        top = top + 4
        shownDividers[#shownDividers + 1] = {divider = self.dividers[i], top = top}
        top = top + 10
        placedDivider = true
      end
    else
      label:UI_Show(false)
      view:UI_Show(false)
      expander:UI_Show(false)
      if self.dividers[i] then
        if placedDivider then
          self.dividers[i]:UI_Show(false)
        else
          top = top + 4
          shownDividers[#shownDividers + 1] = {divider = self.dividers[i], top = top}
          top = top + 10
          placedDivider = true
        end
      end
    end
  end
  self.requiredWidth = 2 * pad + 12 + self.labelWidth + 5 + widest
  self.requiredHeight = top
  local v = self:getVSBAdjustment()
  local dividerWidth = math.max(self.requiredWidth - 12, width - 20) - v
  for _, placed in ipairs(shownDividers) do
    if placed.top >= top - 10 then
      placed.divider:UI_Show(false)
      self.requiredHeight = top - 10
    else
      place(placed.divider, pad, placed.top, dividerWidth, 2)
    end
  end
  self:updateScrollViewSize(self.topHeight, math.max(self.requiredWidth, pad + dividerWidth), self.requiredHeight,
    width, height)
  if self:getVSBAdjustment() ~= v and not self.relayingOut then
    self.relayingOut = true
    self:handleResize()
    self.relayingOut = false
  end
end

function SessionStatsPanel:updateScrollViewSize(topHeight, requiredWidth, requiredHeight, width, height)
  self.scrollView:UI_SetLocalRectF(RectF32.new(4, 4 + topHeight, width - 8, height - topHeight - 8))
  self.scrollView:SetContentRectF(RectF32.new(0, 0, requiredWidth, requiredHeight))
  self.content:UI_SetLocalRectF(RectF32.new(0, 0, requiredWidth, requiredHeight))
end

function SessionStatsPanel:handleModelChanged()
  local run = PeliscaApp.runManager:currentRun()
  self.data = run and run.runData:getSessionStats() or {}
  self:handleResize()
  for _, view in ipairs(self.textFields) do
    view:UI_Invalidate()
  end
end

function SessionStatsPanel:handleExpanderClick(index)
  if self.settingExpander then
    return
  end
  fields():getValue(index).isExpanded = self.expanders[index]:GetValue() == true
  self:handleResize()
end

function SessionStatsPanel:handlePropertyChanged(name, category)
  self.selectionBar:handlePropertyChanged(name, category)
  if name == "timeUnits" or name == "memoryUnits" or category == nil or category == "SessionStats" then
    self:handleModelChanged()
  end
end

function SessionStatsPanel:handleShow(isShown)
  if isShown then
    self:connect()
  else
    self:disconnect()
  end
end

function SessionStatsPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = PeliscaApp.runManager.listeners
  self.currentRunListener = listeners:add("currentRun", function() self:handleModelChanged() end)
  self.sessionStatsListener = listeners:add("sessionStatsUpdated", function() self:handleModelChanged() end)
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self.selectionBar:handlePropertyChanged()
  self:handleModelChanged()
end

function SessionStatsPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  local listeners = PeliscaApp.runManager.listeners
  listeners:remove(self.currentRunListener)
  listeners:remove(self.sessionStatsListener)
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
  self.currentRunListener, self.sessionStatsListener, self.preferencesListener = nil, nil, nil
end

require("qellua.qelWorkspace").RegisterTabCreator(SessionStatsPanel.tabType,
  localizer:localString("$$$/tavrel/app/SessionStatsPanel/PanelName=Session Info"), SessionStatsPanel.attach)

return SessionStatsPanel
