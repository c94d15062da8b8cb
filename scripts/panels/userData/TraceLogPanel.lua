-- The trace statements of the selected frames in a read-only editor, optionally time-stamped; the frames of the
-- selected lines can be selected in turn.
require "util.InheritanceUtils"
local TraceText = require "panels.userData.TraceText"
local UIColors = require "ui.UIColors"
local UISizes = require "ui.UISizes"

local TraceLogPanel = extends(nil)

TraceLogPanel.tabType = "TraceLog"
TraceLogPanel.showTimestampsKey = "TraceLog.showTimestamps"

-- Logs longer than this many lines are built in slices of about sliceMillis milliseconds, one a timer tick.
TraceLogPanel.wholeLines = 5000
TraceLogPanel.sliceMillis = 20

local headerHeight = 22
local buttonSize = 24

local function localString(key)
  return PeliscaApp.localizer:localString(key)
end

local function runManager()
  return PeliscaApp.runManager
end

function TraceLogPanel:init()
  self.traceMetricName = ".trace"
  self.editorBorderThickness = 1
  self.infoTextSize = 20
  self.runId = nil
  self.traceLookup = {}
  self.prevSelection = nil
  self.hasDocument = false
  self.listenerIds = {}
  self.connected = false
end

-- Model --------------------------------------------------------------------------------------------

local function showTimestamps()
  return PeliscaApp.preferences:get(TraceLogPanel.showTimestampsKey) == true
end

-- The run's saved traces when made for the same frames and metric; else the query's, saved (none without frames).
function TraceLogPanel:tracesOf(run)
  local navigation = run.navigationState
  local first, last = navigation.selectionStart, navigation.selectionEnd
  local state = run.traceLogPanelState
  if state and state.first == first and state.last == last and state.traceMetricName == self.traceMetricName then
    return state.traces, state
  end
  local traces = first and last and TelemetryRun.queryTracesForFrame(run.id, self.traceMetricName, first, last) or {}
  state = {traces = traces, traceMetricName = self.traceMetricName, first = first, last = last}
  run.traceLogPanelState = state
  return traces, state
end

-- The editor's scroll position and selection go into the shown run's saved state.
function TraceLogPanel:saveState()
  local run = self.runId and runManager():findRun(self.runId)
  local state = run and run.traceLogPanelState
  if not (state and self.editor and self.hasDocument) or self.textPending then
    return
  end
  state.scrollPosition = self.editor:GetScrollPosition()
  state.selectionStart, state.selectionEnd = self.editor:GetSelection()
end

function TraceLogPanel:clearSavedSelection()
  local run = self.runId and runManager():findRun(self.runId)
  if run and run.traceLogPanelState then
    run.traceLogPanelState.selectionStart, run.traceLogPanelState.selectionEnd = nil, nil
  end
end

-- With clearSelection (time stamps switched) the shown run keeps no selection.
function TraceLogPanel:handleModelChanged(clearSelection)
  self:cancelBuild()
  self:saveState()
  if clearSelection then
    self:clearSavedSelection()
  end
  local run = runManager():currentRun()
  self.runId = run and run.id
  local traces, state = {}, nil
  if run then
    traces, state = self:tracesOf(run)
  end
  if #traces == 0 then
    self.textPending = false
    self.traceLookup = {}
    self:releaseDocument()
    self:showEditor(false)
    return
  end
  local builder = TraceText.builder(traces, showTimestamps(), self.prevSelection)
  if #traces <= TraceLogPanel.wholeLines or not self.tabPanel then
    builder:step(#traces)
    self:showText(builder, state)
    return
  end
  -- A long log is built and added to a fresh document a slice a tick, so that the window answers meanwhile; until
  -- it is whole the editor is hidden (no click moves the caret where the slices go), and the panel offers no lines
  -- to go to and keeps no state.
  self.textPending = true
  self.traceLookup = {}
  self:startDocument()
  self:showEditor(false)
  self.buildTimer = self.tabPanel:installTimer(0.01, function()
    local deadline, done, first = General.currentTimeMillis() + TraceLogPanel.sliceMillis, false, builder.nextIndex
    repeat
      done = builder:step(1000)
    until done or General.currentTimeMillis() >= deadline
    self.editor:AddText((first > 1 and "\n" or "") .. builder:linesText(first, builder.nextIndex - 1))
    if done then
      self:cancelBuild()
      self:endDocument()
      self:showText(builder, state, true)
    end
  end)
end

function TraceLogPanel:cancelBuild()
  if self.buildTimer and self.tabPanel then
    self.tabPanel:removeTimer(self.buildTimer)
  end
  self.buildTimer = nil
end

-- The built text in a fresh document (unless the slices filled one), with the saved scroll position and the
-- carried or saved selection.
function TraceLogPanel:showText(builder, state, filled)
  local carriedStart, carriedEnd = builder.foundStart, builder.foundEnd
  self.textPending = false
  self.traceLookup = builder.lookup
  if not filled then
    self:fillEditor((builder:result()))
  end
  if state.scrollPosition then
    self.editor:SetScrollPosition(state.scrollPosition)
  end
  if carriedStart and carriedEnd then
    self.editor:SetSelection(carriedStart, carriedEnd)
  elseif state.selectionStart then
    self.editor:SetSelection(state.selectionStart, state.selectionEnd)
  end
  self:showEditor(true)
end

-- Go to frames: the frames of the first and last selected lines become the selection, which re-selects the same
-- trace text in the new text.
function TraceLogPanel:crop()
  local run = runManager():currentRun()
  if not (run and self.editor and #self.traceLookup > 0) then
    return
  end
  local selectionStart, selectionEnd = self.editor:GetSelection()
  if not selectionStart then
    return
  end
  local first, last = TraceText.linesOfSelection(self.traceLookup, selectionStart, selectionEnd)
  if not first then
    return
  end
  if selectionEnd > selectionStart then
    self.prevSelection = TraceText.remember(first, last, selectionStart, selectionEnd)
  end
  local firstFrame = TelemetryRun.getFrameAtTime(run.id, first.timestamp)
  local lastFrame = TelemetryRun.getFrameAtTime(run.id, last.timestamp)
  if firstFrame and lastFrame then
    run.navigationState:setSelection(firstFrame, lastFrame)
    run.navigationState:scrollFrameIntoView(lastFrame)
  end
  self.prevSelection = nil
end

function TraceLogPanel:updateGoToButton()
  if self.goToButton then
    self.goToButton:UI_SetEnabled(#self.traceLookup > 0 and self.editor:GetSelection() ~= nil)
  end
end

-- Copy and Select All act while the editor has the keyboard focus.
function TraceLogPanel:isCopyEnabled()
  return self.editor ~= nil and self.hasDocument and self.editor:GetFocus() == true and self.editor:CanCopy() == true
end

function TraceLogPanel:doCopy()
  if self:isCopyEnabled() then
    self.editor:Copy()
  end
  return nil
end

function TraceLogPanel:canSelectAll()
  return self.editor ~= nil and self.hasDocument and self.editor:GetFocus() == true
end

function TraceLogPanel:selectAll()
  if self:canSelectAll() then
    self.editor:SelectAll()
  end
end

-- Editor -------------------------------------------------------------------------------------------

function TraceLogPanel:applyStyles()
  local qelTextEditor = require "qellua.qelTextEditor"
  local VuldConfig = require "configuration.VuldConfig"
  local editor = self.editor
  local styles = VuldConfig.styles
  for _, number in ipairs({0, qelTextEditor.StyleNumber_DEFAULT, qelTextEditor.StyleNumber_LINENUMBER}) do
    local style = styles[number] or styles[qelTextEditor.StyleNumber_DEFAULT] or {}
    if style.fontName then editor:SetStyleFont(number, style.fontName) end
    if style.fontSize then editor:SetStyleFontSize(number, style.fontSize) end
    if style.foreground then editor:SetStyleForegroundColor(number, style.foreground) end
    if style.background then editor:SetStyleBackgroundColor(number, style.background) end
    if style.bold ~= nil then editor:SetStyleBold(number, style.bold) end
    if style.italic ~= nil then editor:SetStyleItalic(number, style.italic) end
  end
  editor:SetSelectionBackgroundColor(true, UIColors.vuldForeground)
  editor:SetSelectionForegroundColor(true, UIColors.vuldBackground)
end

function TraceLogPanel:releaseDocument()
  if self.document then
    self.editor:ReleaseDocument(self.document)
  end
  self.document = nil
  self.hasDocument = false
end

-- A fresh empty document, styled and writable.
function TraceLogPanel:startDocument()
  local qelTextEditor = require "qellua.qelTextEditor"
  local editor = self.editor
  local document = editor:CreateDocument()
  editor:SetDocument(document)
  self:releaseDocument()
  self.document, self.hasDocument = document, true
  editor:SetCodePage(qelTextEditor.CodePage_UTF_8)
  self:applyStyles()
  editor:SetReadOnlyMode(false)
end

-- The filled document without undo history and read-only.
function TraceLogPanel:endDocument()
  self.editor:EmptyUndoCollection()
  self.editor:SetReadOnlyMode(true)
end

-- A fresh document, styled, filled, without undo history and read-only.
function TraceLogPanel:fillEditor(text)
  self:startDocument()
  self.editor:SetText(text)
  self:endDocument()
end

function TraceLogPanel:showEditor(show)
  if self.editor then
    self.editor:UI_Show(show)
  end
  if self.disabledView then
    self.disabledView:UI_Invalidate()
  end
  self:updateGoToButton()
end

-- The placeholder under the hidden editor: the margin, the outline and the panel's title centred.
function TraceLogPanel:drawPlaceholder(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local FormatUtils = require "util.FormatUtils"
  local RectF32 = require "vellam.RectF32"
  local rect = self.disabledView:UI_GetLocalRectF()
  local w, h = rect.width, rect.height
  local margin = self.editor and self.editor:GetTotalLeftMargin() or 0
  surface:PaintRect(RectF32.new(0, 0, w, h), UIColors.vuldBackground)
  surface:PaintRect(RectF32.new(0, 0, margin, h), UIColors.vuldLineNumberBackground)
  surface:DrawOutline(RectF32.new(0, 0, w, h), UIColors.vuldBorder)
  local available = w - margin - 10
  local lines = FormatUtils.splitStringIntoLines(localString("$$$/tavrel/app/TraceLogPanel/Title=Ombrel Trace Log"),
    self.infoTextSize, available)
  local top = math.floor((h - #lines * 18) / 2)
  for i, line in ipairs(lines) do
    local width = surface:MeasureStringWidth(line, self.infoTextSize) or 0
    surface:DrawString(line, margin + math.floor((w - margin - width) / 2), top + (i - 1) * 18 + 7 + 11,
      UIColors.vuldForeground, 0, self.infoTextSize)
  end
end

function TraceLogPanel:handleResize(rect)
  local RectF32 = require "vellam.RectF32"
  local pad = UISizes.panelPadding
  local width, height = math.max(300, rect.width), math.max(100, rect.height)
  self.timestampButton:UI_SetLocalRectF(RectF32.new(pad, pad - 1, buttonSize, buttonSize))
  self.goToButton:UI_SetLocalRectF(RectF32.new(pad + buttonSize + UISizes.internalPadding, pad - 1, buttonSize,
    buttonSize))
  local top = headerHeight + 2 * pad
  local area = RectF32.new(pad, top, width - 2 * pad, height - top - pad)
  self.disabledView:UI_SetLocalRectF(area)
  local border = self.editorBorderThickness
  self.editor:UI_SetLocalRectF(RectF32.new(area.left + border, area.top + border, area.width - 2 * border,
    area.height - 2 * border))
end

function TraceLogPanel:attach(tabPanel)
  local qc = require "qellua.qelcontrols"
  local TabPanel = require "qellua.qelTabPanel"
  local qelTextEditor = require "qellua.qelTextEditor"
  self.tabPanel = tabPanel
  self.timestampButton = qc.NewPictureButton("alarm")
  self.timestampButton:UI_SetNodeID("traceLog/timestamps")
  self.timestampButton:UI_SetToolTip(localString("$$$/tavrel/app/TraceLogPanel/ShowTimestamps=Display Timestamps"))
  self.timestampButton:SetValue(showTimestamps())
  self.timestampButton:NotifyWhenChanged(function()
    if not self.refreshing then
      PeliscaApp.preferences:set(TraceLogPanel.showTimestampsKey, not showTimestamps())
    end
  end)
  self.goToButton = qc.NewPictureButton("refresh")
  self.goToButton:UI_SetNodeID("traceLog/goToFrames")
  self.goToButton:UI_SetToolTip(localString(
    "$$$/tavrel/app/TraceLogPanel/Refresh=Go to Frames with Selected Trace Statements"))
  self.goToButton:UI_SetEnabled(false)
  self.goToButton:NotifyWhenChanged(function() self:crop() end)
  self.disabledView = qc.NewSubView()
  self.disabledView:UI_SetNodeID("traceLog/disabledView")
  self.disabledView:BindQelOperation("uiDraw", function(context) self:drawPlaceholder(context) end)
  self.editor = qelTextEditor.newTextEditor()
  self.editor:GetAsNode():UI_SetNodeID("traceLog/editor")
  self.editor:ShowLineNumbers(false)
  self.editor:ShowBookmarkMargin(false)
  self.editor:EnableContextMenu(false)
  self.editor:BindQelOperation(qelTextEditor.HandleNotification, function() self:updateGoToButton() end)
  for _, control in ipairs({self.timestampButton, self.goToButton, self.disabledView}) do
    tabPanel:ChildPushBack(control)
  end
  tabPanel:ChildPushBack(self.editor:GetAsNode())
  self.editor:UI_Show(false)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(show)
    if show then self:connect() else self:disconnect(false) end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function()
    self:disconnect(true)
    self.tabPanel = nil
  end)
  self:connect()
end

-- Connection ---------------------------------------------------------------------------------------

function TraceLogPanel:handlePreferenceChanged(name, category)
  if category ~= "TraceLog" then
    return
  end
  local stamps = name == TraceLogPanel.showTimestampsKey
  if stamps and self.timestampButton then
    self.refreshing = true
    self.timestampButton:SetValue(showTimestamps())
    self.refreshing = false
  end
  self:handleModelChanged(stamps)
end

function TraceLogPanel:connect()
  if self.connected then
    return
  end
  local listeners = runManager().listeners
  local function add(list, channel, f)
    self.listenerIds[#self.listenerIds + 1] = {list, list:add(channel, f)}
  end
  add(listeners, "selection", function() self:handleModelChanged() end)
  add(listeners, "currentRun", function() self:handleModelChanged() end)
  add(PeliscaApp.preferences.listeners, "changed", function(name, category)
    self:handlePreferenceChanged(name, category)
  end)
  self.selectAllHandler = PeliscaApp.cmdHandlerManager:add(TraceLogPanel.tabType, "EDIT_SELECT_ALL",
    function() self:selectAll() end, function() return self:canSelectAll() end)
  self.connected = true
  self:handleModelChanged()
end

function TraceLogPanel:disconnect(isBeingDestructed)
  if not self.connected then
    return
  end
  self:cancelBuild()
  if not isBeingDestructed then
    self:saveState()
  end
  for _, entry in ipairs(self.listenerIds) do
    entry[1]:remove(entry[2])
  end
  self.listenerIds = {}
  PeliscaApp.cmdHandlerManager:remove(self.selectAllHandler)
  self.connected = false
end

require("qellua.qelWorkspace").RegisterTabCreator(TraceLogPanel.tabType,
  localString("$$$/tavrel/app/TraceLogPanel/PanelName=Trace Log"), function(tabPanel)
    local panel = TraceLogPanel:new()
    TraceLogPanel.instance = panel
    panel:attach(tabPanel)
  end)

return TraceLogPanel
