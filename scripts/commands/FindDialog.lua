-- The find bar: a strip docked in the main window whose text every panel marks; it counts the matches in the
-- selected frames, steps through them and jumps to the previous or next frame holding the text.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local TabPanel = require "qellua.qelTabPanel"
local Workspace = require "qellua.qelWorkspace"
local bit = require "util.bit"
local Keyboard = require "qelui.Keyboard"
local KeyboardEvent = require "qelui.KeyboardEvent"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"
local UISizes = require "ui.UISizes"

local FindDialog = extends(nil)

FindDialog.tabType = "Find"
FindDialog.staticPosition = 3
FindDialog.controlHeight = 22
FindDialog.searchBoxWidth = 208
FindDialog.barHeight = FindDialog.controlHeight + 2 * UISizes.panelPadding

local focusOnActivation = 4
local commandModifier = 4
local shiftModifier = 1
-- The toolkit's steps of a typing session (its begin and its cancel by Escape), not the continued steps between.
local changeBegins, changeAbandoned = 0, 3

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function runManager()
  return PeliscaApp.runManager
end

local function currentRun()
  return runManager():currentRun()
end

local function staticPanel()
  return Workspace.GetStaticElement(FindDialog.staticPosition)
end

function FindDialog.isShown()
  if FindDialog.instance then
    return FindDialog.instance.isOpen
  end
end

function FindDialog.show(isShow)
  if isShow then
    if FindDialog.instance then
      FindDialog.instance:setOpen(true)
    else
      Workspace.SetStaticElement(FindDialog.tabType, FindDialog.staticPosition)
      -- A new bar asks for the keys before the workspace shows it, which refuses them: it takes them once shown.
      local bar = FindDialog.instance
      if bar and bar.isOpen then
        bar.findText:UI_GainKeyboardFocus(focusOnActivation)
      end
    end
  elseif FindDialog.instance then
    FindDialog.instance:setOpen(false)
  end
end

local function newTextButton(id, label, toolTip, action)
  local button = qc.NewTextButton()
  button:UI_SetNodeID(id)
  button:SetLabelText(label)
  button:UI_SetToolTip(localString(toolTip))
  button:NotifyWhenChanged(action)
  return button
end

function FindDialog:init(tabPanel)
  FindDialog.instance = self
  if PeliscaApp.isUnitTestEnvironment then
    FindDialog.testInstance = self
  end
  self.isOpen, self.connected = false, false
  self.enterFindText = localString("$$$/tavrel/app/FindDialog/findText=Enter function or activity")
  self.noMatchesFoundString = localString("$$$/tavrel/app/FindDialog/noMatchFoundFullstop=No matches found.")
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() self:disconnect() end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(shown)
    if shown then
      self:connect()
    else
      self:disconnect()
    end
  end)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  self:createControls(tabPanel)
  local panelNode = tabPanel:GetAsNode()
  if panelNode then
    panelNode:BindQelOperation("uiKeyboardEvent", function(node, event) return self:handleKeyboardEvent(node, event) end)
  end
  self:setOpen(true, tabPanel)
  self:invalidateLayout()
end

function FindDialog:createControls(tabPanel)
  self.rootNode = qc.NewSubView()
  self.rootNode:UI_SetNodeID("findRootNode")
  tabPanel:ChildPushBack(self.rootNode)
  self.closeBtn = qc.NewPictureButton("x")
  self.closeBtn:UI_SetNodeID("closeBtn")
  self.closeBtn:SetDisplayBorderNever(true)
  self.closeBtn:NotifyWhenChanged(function() self:handleTextEditEnd(true) end)
  self.findText = qc.NewSearchBox(true)
  self.findText:UI_SetNodeID("findText")
  self.findText:SetGhostText(self.enterFindText)
  self.findText:NotifyWhenChangedInteractively(function(message) self:handleInteractiveChange(message.changeMessage) end)
  self.findText:NotifyWhenChanged(function() self:handleInteractiveChange() end)
  self.findText:NotifyWhenEditEnds(function(reason) self:handleTextEditEnd(reason == "kEndedWithEscapeKey") end)
  self.prevFrameButton = newTextButton("prevFrameButton", "<<",
    "$$$/tavrel/app/FindDialog/prevFrameToolTip=Go to Previous Frame with Search Text",
    function() self:handleFrameNext(true) end)
  self.prevButton = newTextButton("prevButton", "<", "$$$/tavrel/app/FindDialog/prevButtonToolTip=Find Previous",
    function() self:handleNext(true) end)
  self.nextButton = newTextButton("nextButton", ">", "$$$/tavrel/app/FindDialog/nextButtonToolTip=Find Next",
    function() self:handleNext(false) end)
  self.nextFrameButton = newTextButton("nextFrameButton", ">>",
    "$$$/tavrel/app/FindDialog/nextFrameToolTip=Go to Next Frame with Search Text",
    function() self:handleFrameNext(false) end)
  self.totalMatches = qc.NewStaticText()
  self.totalMatches:UI_SetNodeID("totalMatches")
  self.totalMatches:SetStringValue("")
  self.searchSessionHotlink = qc.NewHotTextButton()
  self.searchSessionHotlink:UI_SetNodeID("searchSessionHotlink")
  self.searchSessionHotlink:SetText(localString("$$$/tavrel/app/FindDialog/searchEntireSession=Search entire session."))
  self.searchSessionHotlink:NotifyWhenChanged(function() self:handleFrameNext(false, true) end)
  self.searchSessionHotlink:UI_Show(false)
  for _, control in ipairs({self.closeBtn, self.findText, self.prevFrameButton, self.prevButton, self.nextButton,
    self.nextFrameButton, self.totalMatches, self.searchSessionHotlink}) do
    self.rootNode:ChildPushBack(control)
  end
end

function FindDialog:setOpen(isOpen, tabPanel)
  local panel = tabPanel or staticPanel()
  if not panel then
    if FindDialog.instance == self then
      FindDialog.instance = nil
    end
    FindDialog.show(isOpen)
    return
  end
  panel:clearSnapSizes()
  panel:addSnapSize({x = 0, y = isOpen and FindDialog.barHeight or 0})
  self.isOpen = isOpen
  self.rootNode:UI_Show(isOpen)
  Workspace.ReLayoutTopLevelWindows()
  if isOpen then
    self:connect()
    self.findText:UI_GainKeyboardFocus(focusOnActivation)
  else
    self:disconnect()
  end
end

local function place(control, left, top, width, height)
  control:UI_SetLocalRectF{left = left, top = top, width = math.max(width, 0), height = math.max(height, 0)}
end

-- The width of the text in the label's font, rounded up.
local function textWidth(text)
  local measure = qc.NewStaticText()
  measure:SetStringValue(text)
  local size = measure:UI_GetRecommendedSize()
  return math.ceil(size and size.x or 0)
end

function FindDialog:handleResize(rect)
  rect = rect or self.bounds
  self.bounds = rect
  if not rect or not self.isOpen then
    return
  end
  local padding, height = UISizes.panelPadding, FindDialog.controlHeight
  local right = rect.width - padding
  place(self.rootNode, 0, 0, rect.width, rect.height)
  local x, y = padding, padding
  place(self.closeBtn, x, y, height, height)
  x = x + height
  place(self.findText, x, y, FindDialog.searchBoxWidth, height)
  x = x + FindDialog.searchBoxWidth
  -- The four buttons as wide as the widest needs, so that "<<" and ">>" are not cut.
  local buttons = {self.prevFrameButton, self.prevButton, self.nextButton, self.nextFrameButton}
  local buttonWidth = height
  for _, button in ipairs(buttons) do
    local size = button:UI_GetRecommendedSize()
    buttonWidth = math.max(buttonWidth, math.ceil(size and size.x or 0))
  end
  for _, button in ipairs(buttons) do
    x = x + 1
    place(button, x, y, buttonWidth, height)
    x = x + buttonWidth
  end
  x = x + padding
  place(self.totalMatches, x, y, right - x, height)
  local linkLeft = x + textWidth(self.noMatchesFoundString) + 1
  place(self.searchSessionHotlink, linkLeft, y, right - linkLeft, height)
end

function FindDialog:invalidateLayout()
  local panel = staticPanel()
  local rect = panel and panel:UI_GetLocalRectF()
  if rect then
    self:handleResize({left = 0, top = 0, width = rect.width, height = rect.height})
  end
end

-- The count's text in its colour as it reads on the bar's field.
function FindDialog:setLabel(text, color)
  self.totalMatches:SetStringValue(text)
  self.totalMatches:SetCustomTextColor(UIColors.readable(color))
end

function FindDialog:handleFindResultsUpdate()
  local run = currentRun()
  local text = runManager().findText
  if not run or not text or text == "" then
    return
  end
  local state = run.navigationState
  local count = state:getNumFindResults()
  if count > 0 then
    local key = count == 1 and "$$$/tavrel/app/FindDialog/oneMatch={1} match found"
      or "$$$/tavrel/app/FindDialog/numMatches={1} matches found"
    self:setLabel(localString(key, FormatUtils.formatCommas(count)), UIColors.matchFound)
    self.searchSessionHotlink:UI_Show(false)
  elseif state.hasSearchedEntireSession then
    self:setLabel(localString("$$$/tavrel/app/FindDialog/noMatchFound=No matches found"), UIColors.noMatch)
    self.searchSessionHotlink:UI_Show(false)
  else
    self:setLabel(self.noMatchesFoundString, UIColors.matchFound)
    self.searchSessionHotlink:UI_Show(true)
  end
end

function FindDialog:handleCurrentRunChanged()
  if not currentRun() then
    self:setOpen(false)
  end
end

local function hasSelection(state)
  return state.selectionStart ~= nil and state.selectionEnd ~= nil
end

-- Makes the box's text the run manager's find text: whether that started a new search, nothing for the ghost text.
function FindDialog:updateFindText()
  local run = currentRun()
  if not run then
    return false
  end
  local text = self.findText:GetStringValue() or ""
  if text == "" then
    self.totalMatches:SetStringValue("")
    self.searchSessionHotlink:UI_Show(false)
    return runManager():setFindText("")
  end
  if text == self.enterFindText then
    return nil
  end
  local converted = General.convertFullWidthAndIdeographicCharacters(text)
  if not hasSelection(run.navigationState) then
    run.navigationState:gotoFrame(1)
  end
  return runManager():setFindText(converted)
end

function FindDialog:handleInteractiveChange(changeMessage)
  if not self.connected then
    return
  end
  if changeMessage == changeBegins then
    self.lastFindText = runManager().findText
  elseif changeMessage == changeAbandoned and self.lastFindText then
    self.findText:SetStringValue(self.lastFindText)
    self.lastFindText = nil
  end
  self:updateFindText()
end

-- An empty box shows the ghost text by itself; closing empties it, so that the next Find starts afresh.
function FindDialog:handleTextEditEnd(endedWithEscapeKey)
  if endedWithEscapeKey then
    self.findText:SetStringValue("")
    runManager():setFindText(nil)
    self:setOpen(false)
  end
end

function FindDialog:handleNext(searchBackwards)
  local run = currentRun()
  if not run then
    return
  end
  if not self:updateFindText() then
    run.navigationState:advanceHighlight(searchBackwards)
  end
end

-- The next frame holding the find text as {frameNumber, panel}, or nothing.
function FindDialog:findNextFrameContainingString(searchBackwards, useStartOfSelection)
  local run = currentRun()
  local text = runManager().findText
  if not run or not text or text == "" then
    return nil
  end
  local state = run.navigationState
  local selected = hasSelection(state)
  local start
  if searchBackwards then
    start = selected and state.selectionStart or (state.lastSegment or 0) + 1
  else
    if useStartOfSelection then
      start = selected and state.selectionStart or 1
    else
      start = selected and state.selectionEnd + 1 or 1
    end
    if start > (state.lastSegment or 0) then
      start = 1
    end
  end
  return TelemetryRun.findNextFrameContainingString(run.id, start, searchBackwards,
    PeliscaApp.preferences:get("Quelt3dCommandList.verbose") == true, text)
end

function FindDialog:handleFrameNext(searchBackwards, useStartOfSelection)
  self:updateFindText()
  local result = self:findNextFrameContainingString(searchBackwards, useStartOfSelection)
  local run = currentRun()
  if not run then
    return
  end
  local state = run.navigationState
  if type(result) == "table" and result.frameNumber then
    if state.selectionStart == result.frameNumber and state.selectionEnd == result.frameNumber then
      self:ensureFindResultsVisible(result.panel)
      return
    end
    state:clearPanelFindResults()
    local flags = PeliscaApp.testingFlags
    local previous = flags.synchronousSelectionUpdates
    flags.synchronousSelectionUpdates = true
    local ok, problem = pcall(state.gotoFrame, state, result.frameNumber)
    flags.synchronousSelectionUpdates = previous
    if not ok then
      error(problem, 0)
    end
    self:ensureFindResultsVisible(result.panel)
    return
  end
  state.hasSearchedEntireSession = true
  self:handleFindResultsUpdate()
end

local function noMatches(state)
  return state:getNumFindResults() == 0
end

-- Widens the filters of the panel that holds a match while the selection shows none.
local panelWideners = {
  MetricSequence = function(state, preferences)
    if preferences:get("Tree.sequence.showSmallItems") == false then
      preferences:set("Tree.sequence.showSmallItems", true)
    end
  end,
  MemoryAllocations = function(state, preferences)
    if preferences:get("Tree.memoryallocations.queryType") == "deallocations" then
      preferences:set("Tree.memoryallocations.queryType", "allocations")
    end
    if noMatches(state) and preferences:get("Tree.memoryallocations.filterGCedObjects") == true then
      preferences:set("Tree.memoryallocations.filterGCedObjects", false)
    end
  end,
  RedrawnRegions = function(state)
    local pass, count = state.renderingPass or 1, state.numRenderingPasses or 0
    while noMatches(state) and pass < count do
      pass = pass + 1
      state:setRenderingPass(pass)
    end
  end,
}

function FindDialog:ensureFindResultsVisible(panelName)
  local run = currentRun()
  if not run or not panelName then
    return
  end
  local state = run.navigationState
  if not noMatches(state) then
    return
  end
  local shown, frontMost = Workspace.TabIsShown(panelName)
  if not shown or not frontMost then
    Workspace.ToggleTabState(panelName, true)
  end
  local widen = panelWideners[panelName]
  if widen and noMatches(state) then
    widen(state, PeliscaApp.preferences)
  end
end

function FindDialog:handleKeyboardEvent(primaryRecipient, keyEvent)
  if not self.isOpen or keyEvent.action ~= KeyboardEvent.kKeyboardAction_Down then
    return false
  end
  local modifiers = keyEvent.modKey or 0
  local command = bit.band(modifiers, commandModifier) ~= 0
  local shift = bit.band(modifiers, shiftModifier) ~= 0
  if keyEvent.keyCode == Keyboard.kKey_Escape then
    self:handleTextEditEnd(true)
    return false
  elseif command and keyEvent.character == 103 then
    self:handleNext(false)
  elseif command and keyEvent.character == 71 then
    self:handleNext(true)
  elseif command and shift and keyEvent.keyCode == Keyboard.kKey_Right then
    self:handleFrameNext(false)
  elseif command and shift and keyEvent.keyCode == Keyboard.kKey_Left then
    self:handleFrameNext(true)
  else
    return false
  end
  return true
end

function FindDialog:connect()
  if self.connected then
    return
  end
  local listeners = runManager().listeners
  self.currentRunListener = listeners:add("currentRun", function() self:handleCurrentRunChanged() end)
  self.findResultsUpdateListener = listeners:add("findResultsUpdate", function() self:handleFindResultsUpdate() end)
  self.connected = true
  self:handleFindResultsUpdate()
end

function FindDialog:disconnect()
  if not self.connected then
    return
  end
  runManager():setFindText(nil)
  local listeners = runManager().listeners
  listeners:remove(self.currentRunListener)
  listeners:remove(self.findResultsUpdateListener)
  self.currentRunListener, self.findResultsUpdateListener = nil, nil
  self.connected = false
end

Workspace.RegisterWorkspaceBorderElementCreator(FindDialog.tabType, "---", function(tabPanel)
  FindDialog:new(tabPanel)
end)

if PeliscaApp and PeliscaApp.setupWorkspaceListeners then
  table.insert(PeliscaApp.setupWorkspaceListeners, function() FindDialog.show(false) end)
end

return FindDialog
