-- The Quelt3D Program Editor tab: the vertex and fragment programs of the selected 3D command in two code editors,
-- edited, uploaded to the replay and reset; the edit of each run kept while another run is shown.
require "util.InheritanceUtils"
local UIColors = require "ui.UIColors"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local PanelInfoSheet = require "panels.components.PanelInfoSheet"
local Support = require "panels.quelt3d.Quelt3dPanelSupport"

local Quelt3dShaderPanel = extends(nil)

Quelt3dShaderPanel.tabType = "Quelt3dShaders"
Quelt3dShaderPanel.buttonHeight = 25
Quelt3dShaderPanel.buttonWidth = 80
Quelt3dShaderPanel.editorBorderThickness = 1
Quelt3dShaderPanel.errorHeight = 14
Quelt3dShaderPanel.headerHeight = 22
Quelt3dShaderPanel.infoTextSize = 20

local pad = 4
local vertexKey = "Quelt3dProgramEditor.vertexComponents"
local fragmentKey = "Quelt3dProgramEditor.fragmentComponents"

local function toolkit()
  return require("qellua.qelcontrols"), require("qellua.qelTabPanel"), require("vellam.RectF32"),
    require("qellua.qelTextEditor")
end

local text, runManager = Support.text, Support.runManager

function Quelt3dShaderPanel:init()
  self.hasDocument = false
  self.errorMessage = nil
  self.showError = false
  self.showInfoSheet = false
  self.connected = false
  for _, run in ipairs(runManager().runs) do
    run.ShaderPanelState = nil
  end
end

local function newEditor(qc, TextEditor, parent)
  local editor = TextEditor.newTextEditor()
  editor:ShowLineNumbers(true)
  editor:EnableContextMenu(false)
  parent:ChildPushBack(editor:GetAsNode())
  editor:UI_Show(false)
  return editor
end

local function newButton(qc, id, key)
  local button = qc.NewTextButton()
  button:SetLabelText(text(key))
  button:UI_SetNodeID(id)
  button:SetContentOffset({x = 0, y = 1})
  button:UI_SetEnabled(false)
  return button
end

function Quelt3dShaderPanel:attach(tabPanel)
  local qc, TabPanel, _, TextEditor = toolkit()
  self.tabPanel = tabPanel
  self.tabID = tabPanel:GetID()
  self.splitter = qc.NewSplitterView(1)
  self.splitter:SetSplitDirection(0)
  self.splitter:SetSplitPercentage(50)
  tabPanel:ChildPushBack(self.splitter)
  self.leftView, self.rightView = qc.NewSubView(), qc.NewSubView()
  self.splitter:SetTopLeftView(self.leftView)
  self.splitter:SetBottomRightView(self.rightView)
  self.vertexShaderDisabledView = qc.NewSubView()
  self.vertexShaderDisabledView:UI_SetNodeID("quelt3Dshader/vertexShaderDisabledView")
  self.leftView:ChildPushBack(self.vertexShaderDisabledView)
  self.fragmentShaderDisabledView = qc.NewSubView()
  self.fragmentShaderDisabledView:UI_SetNodeID("quelt3Dshader/fragmentShaderDisabledView")
  self.rightView:ChildPushBack(self.fragmentShaderDisabledView)
  self.vertexShaderEditor = newEditor(qc, TextEditor, self.leftView)
  self.fragmentShaderEditor = newEditor(qc, TextEditor, self.rightView)
  self.leftView:BindQelOperation("uiSizeChanged", function()
    self:handleSplitterResize(self.leftView:UI_GetLocalRectF(), true)
  end)
  self.rightView:BindQelOperation("uiSizeChanged", function()
    self:handleSplitterResize(self.rightView:UI_GetLocalRectF(), false)
  end)
  self.vertexShaderDisabledView:BindQelOperation("uiDraw", function(context)
    self:drawDisabledShaderEditor(context, "vertex")
  end)
  self.fragmentShaderDisabledView:BindQelOperation("uiDraw", function(context)
    self:drawDisabledShaderEditor(context, "fragment")
  end)
  self.uploadButton = newButton(qc, "quelt3Dshader/uploadButton", "$$$/tavrel/app/Quelt3dShaderPanel/Upload=Upload")
  self.resetButton = newButton(qc, "quelt3Dshader/resetButton", "$$$/tavrel/app/Quelt3dShaderPanel/Reset=Reset")
  self.uploadButton:NotifyWhenChanged(function() self:handleUpload() end)
  self.resetButton:NotifyWhenChanged(function() self:handleReset() end)
  tabPanel:ChildPushBack(self.uploadButton)
  tabPanel:ChildPushBack(self.resetButton)
  for _, editor in ipairs({self.vertexShaderEditor, self.fragmentShaderEditor}) do
    editor:BindQelOperation(TextEditor.HandleModified, function(event) self:codeModified(event) end)
  end
  self.infoSheet = PanelInfoSheet.new(tabPanel)
  self.infoSheet.showBullets = false
  self.infoSheet:UI_Show(false)
  self.errorIcon = qc.NewStaticImage("error")
  self.errorIcon:UI_SetNodeID("quelt3Dshader/errorIcon")
  self.errorIcon:UI_Show(false)
  self.errorLabel = qc.NewStaticText()
  self.errorLabel:UI_SetNodeID("quelt3Dshader/errorLabel")
  self.errorLabel:UI_Show(false)
  tabPanel:ChildPushBack(self.errorIcon)
  tabPanel:ChildPushBack(self.errorLabel)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:handleResize(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(show)
    if show then self:connect() else self:disconnect(false) end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function()
    self:disconnect(true)
    self:releaseShownDocuments()
    self.tabPanel = nil
  end)
  Quelt3dShaderPanel.instance = self
  if g_isUnitTestEnvironment then
    Quelt3dShaderPanel.testInstance = self
  end
end

function Quelt3dShaderPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = runManager().listeners
  self.listenerIds = {
    listeners:add("quelt3dReplay", function() self:handleModelChanged() end),
    listeners:add("currentRun", function() self:handleCurrentRunChanged() end),
  }
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self.selectAllHandler = PeliscaApp.cmdHandlerManager:add(Quelt3dShaderPanel.tabType, "EDIT_SELECT_ALL",
    function() self:doSelectAll() end, function() return self:isSelectAllEnabled() end)
  self:handleCurrentRunChanged()
end

function Quelt3dShaderPanel:disconnect(isDestructing)
  if not self.connected then
    return
  end
  if not isDestructing then
    self:saveState()
  end
  self.connected = false
  local listeners = runManager().listeners
  for _, id in ipairs(self.listenerIds) do
    listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
  PeliscaApp.cmdHandlerManager:remove(self.selectAllHandler)
end

function Quelt3dShaderPanel:shownRun()
  return self.runId and runManager():findRun(self.runId)
end

function Quelt3dShaderPanel:getReplayModel()
  local run = self:shownRun()
  return run and run:getQuelt3dReplayModel()
end

function Quelt3dShaderPanel:setVULDStyle(editor, shaderType)
  local TextEditor = select(4, toolkit())
  local VuldConfig = require "configuration.VuldConfig"
  editor:SetCodePage(TextEditor.CodePage_UTF_8)
  editor:SetLexer(TextEditor.Lexer_VULD)
  local words = VuldConfig.keywords[shaderType]
  for list = 0, 5 do
    editor:SetLexerWordList(list, words[list] or "")
  end
  for number, style in pairs(VuldConfig.styles) do
    if style.fontName then editor:SetStyleFont(number, style.fontName) end
    if style.fontSize then editor:SetStyleFontSize(number, style.fontSize) end
    if style.foreground then editor:SetStyleForegroundColor(number, style.foreground) end
    if style.background then editor:SetStyleBackgroundColor(number, style.background) end
    if style.bold ~= nil then editor:SetStyleBold(number, style.bold) end
    if style.italic ~= nil then editor:SetStyleItalic(number, style.italic) end
  end
  editor:SetIndicatorStyle(0, TextEditor.IndicatorStyle_SQUIGGLE)
  editor:SetIndicatorForegroundColor(0, UIColors.vuldError)
  editor:SetSelectionBackgroundColor(true, UIColors.vuldForeground)
  editor:SetSelectionForegroundColor(true, UIColors.vuldBackground)
end

local function editors(self)
  return {self.vertexShaderEditor, self.fragmentShaderEditor}
end

-- Whether any run's saved state holds the document of that identifier.
local function savedStateHolds(id)
  for _, run in ipairs(runManager().runs) do
    local state = run.ShaderPanelState
    if state and (state.vertexShaderId == id or state.fragmentShaderId == id) then
      return true
    end
  end
  return false
end

-- The identifier of the document an editor shows.
local function shownId(editor)
  return editor:GetDocumentId()
end

-- Documents already released, which a later release must not release again.
local releasedDocuments = setmetatable({}, {__mode = "k"})

-- Releases a document no run's saved state holds, once; one an editor shows only when the editors go.
function Quelt3dShaderPanel:releaseDocument(document, id, editorsGo)
  if not document then
    return
  end
  for _, editor in ipairs(editors(self)) do
    if not editorsGo and shownId(editor) == id then
      return
    end
  end
  if not savedStateHolds(id) and not releasedDocuments[document] then
    releasedDocuments[document] = true
    self.vertexShaderEditor:ReleaseDocument(document)
  end
end

-- The documents the editors show go with the editors, while the editors can still release them, unless a run's
-- saved state keeps them for the next panel.
function Quelt3dShaderPanel:releaseShownDocuments()
  local current = self.current
  self.current = nil
  if current then
    self:releaseDocument(current.vertex, current.vertexId, true)
    self:releaseDocument(current.fragment, current.fragmentId, true)
  end
end

-- The documents the editors show, as the userdata that made them (releasing through another would release them
-- twice), with their identifiers; nil before the first.
function Quelt3dShaderPanel:getCurrentDocument()
  return self.current
end

function Quelt3dShaderPanel:setNewDocument(vertexText, fragmentText)
  self:forgetState()
  local old = self.current
  local current = {}
  for _, entry in ipairs({{self.vertexShaderEditor, "vertex", vertexText}, {self.fragmentShaderEditor, "fragment",
                          fragmentText}}) do
    local editor, kind = entry[1], entry[2]
    local document = editor:CreateDocument()
    editor:SetDocument(document)
    self:setVULDStyle(editor, kind)
    editor:SetText(entry[3] or "")
    editor:EmptyUndoCollection()
    current[kind], current[kind .. "Id"] = document, shownId(editor)
  end
  self.current = current
  self.hasDocument = true
  if old then
    self:releaseDocument(old.vertex, old.vertexId)
    self:releaseDocument(old.fragment, old.fragmentId)
  end
end

function Quelt3dShaderPanel:forgetState()
  local run = self:shownRun()
  local state = run and run.ShaderPanelState
  if not state then
    return
  end
  run.ShaderPanelState = nil
  self:releaseDocument(state.vertexShader, state.vertexShaderId)
  self:releaseDocument(state.fragmentShader, state.fragmentShaderId)
end

function Quelt3dShaderPanel:saveState()
  local run = self:shownRun()
  if not run then
    return
  end
  local previous = run.ShaderPanelState
  run.ShaderPanelState = nil
  local model = run:getQuelt3dReplayModel()
  if self.hasDocument and self.shader and model:getLastRequestedCommandId() == self.shader.commandId then
    local current = self:getCurrentDocument()
    run.ShaderPanelState = {
      vertexShader = current.vertex, vertexShaderId = current.vertexId,
      fragmentShader = current.fragment, fragmentShaderId = current.fragmentId,
      vertexScrollPosition = self.vertexShaderEditor:GetScrollPosition(),
      fragmentScrollPosition = self.fragmentShaderEditor:GetScrollPosition(),
      shader = self.shader.commandId, errorMessage = self.errorMessage,
    }
  end
  if previous then
    self:releaseDocument(previous.vertexShader, previous.vertexShaderId)
    self:releaseDocument(previous.fragmentShader, previous.fragmentShaderId)
  end
end

-- Puts the run's saved state for the model's command back; whether there was one.
function Quelt3dShaderPanel:loadState()
  local run = self:shownRun()
  local state = run and run.ShaderPanelState
  local model = run and run:getQuelt3dReplayModel()
  if not (state and model and state.shader == model:getLastRequestedCommandId()) then
    return false
  end
  local old = self.current
  self.vertexShaderEditor:SetDocument(state.vertexShader)
  self.fragmentShaderEditor:SetDocument(state.fragmentShader)
  self.current = {vertex = state.vertexShader, vertexId = state.vertexShaderId, fragment = state.fragmentShader,
    fragmentId = state.fragmentShaderId}
  self.vertexShaderEditor:SetScrollPosition(state.vertexScrollPosition or 0)
  self.fragmentShaderEditor:SetScrollPosition(state.fragmentScrollPosition or 0)
  self.hasDocument = true
  self.errorMessage = state.errorMessage
  if old then
    self:releaseDocument(old.vertex, old.vertexId)
    self:releaseDocument(old.fragment, old.fragmentId)
  end
  return true
end

local function canUndoOrRedo(self)
  for _, editor in ipairs(editors(self)) do
    if editor:CanUndo() or editor:CanRedo() then
      return true
    end
  end
  return false
end

local function showEditors(self, show)
  for _, editor in ipairs(editors(self)) do
    editor:UI_Show(show)
  end
end

local function enableButtons(self, upload, reset)
  self.uploadButton:UI_SetEnabled(upload and true or false)
  self.resetButton:UI_SetEnabled(reset and true or false)
end

function Quelt3dShaderPanel:handleModelChanged()
  local model = self:getReplayModel()
  self.shader = model and model:getShader()
  local run = self:shownRun()
  local state = run and run.ShaderPanelState
  local requested = model and model:getLastRequestedCommandId()
  if state and state.shader == requested and shownId(self.vertexShaderEditor) == state.vertexShaderId
      and shownId(self.fragmentShaderEditor) == state.fragmentShaderId then
    return
  end
  local lines = {}
  if self.shader and self:loadState() then
    showEditors(self, true)
    local edited = canUndoOrRedo(self)
    enableButtons(self, edited, edited)
  elseif self.shader then
    self.errorMessage = nil
    self:setNewDocument(self.shader.vertexShaderCode, self.shader.fragmentShaderCode)
    showEditors(self, true)
    enableButtons(self, false, self.shader.isModified)
  else
    self.errorMessage = nil
    self:setNewDocument("", "")
    showEditors(self, false)
    if model then
      lines[1] = PeliscaApp.localizer:expandLinkString(
        text("$$$/tavrel/app/Quelt3dShaderPanel/SelectACommand=Select a drawTriangles, setProgram, or upload command in @{Quelt3D Rendering}."),
        function() WorkspaceUtils.jumpToTab("Quelt3dRendering") end)
    end
    enableButtons(self, false, false)
  end
  local shows, changed = self.infoSheet:setErrors(nil, lines)
  if changed or shows ~= self.showInfoSheet then
    self.showInfoSheet = shows
    self.infoSheet:UI_Show(shows)
    self:handleResize()
  end
  self:setError(self.errorMessage, true)
  self:saveState()
end

-- Both texts as the editors hold them, each "\r" a "\n" (one byte for one, so error positions stay).
function Quelt3dShaderPanel:texts()
  return (string.gsub(self.vertexShaderEditor:GetText() or "", "\r", "\n")),
    (string.gsub(self.fragmentShaderEditor:GetText() or "", "\r", "\n"))
end

function Quelt3dShaderPanel:codeModified()
  if not self.shader then
    enableButtons(self, false, false)
    return
  end
  local vertexText, fragmentText = self:texts()
  if vertexText == self.shader.vertexShaderCode and fragmentText == self.shader.fragmentShaderCode then
    enableButtons(self, false, self.shader.isModified or self.showError)
  else
    enableButtons(self, true, true)
  end
end

local function clearIndicator(editor)
  editor:SetIndicatorCurrent(0)
  editor:SetIndicatorClearRange(0, #(editor:GetText() or ""))
end

function Quelt3dShaderPanel:handleUpload()
  local model = self:getReplayModel()
  if not (model and self.shader) then
    return
  end
  self:saveState()
  local vertexText, fragmentText = self:texts()
  local result = model:uploadShader(vertexText, fragmentText)
  if not result then
    return
  end
  if result.errorCode == 0 then
    clearIndicator(self.vertexShaderEditor)
    clearIndicator(self.fragmentShaderEditor)
    self.shader.isModified = true
    enableButtons(self, false, true)
    model:seekToCommandId(model:getLastRequestedCommandId(), true)
    self:setError(nil)
    return
  end
  self:setError(require("configuration.VuldConfig").getErrorString(result.errorCode, result.shaderType))
  local editor
  if result.shaderType == Quelt3DReplayEngine.kShaderType_Vertex then
    editor = self.vertexShaderEditor
  elseif result.shaderType == Quelt3DReplayEngine.kShaderType_Fragment then
    editor = self.fragmentShaderEditor
  end
  if editor then
    clearIndicator(editor)
    if (result.length or 0) > 0 then
      editor:SetIndicatorFillRange(result.offset, result.length)
    end
  end
end

function Quelt3dShaderPanel:handleReset()
  local model = self:getReplayModel()
  if not (model and self.shader) then
    return
  end
  if self.shader.isModified then
    model:revertShader()
    model:seekToCommandId(model:getLastRequestedCommandId(), true)
  end
  self:forgetState()
  self:handleModelChanged()
end

function Quelt3dShaderPanel:setError(message, forceResize)
  self.errorMessage = message
  if message then
    self.errorLabel:SetLabelText(message)
  end
  local show = message ~= nil
  if forceResize or show ~= self.showError then
    self.showError = show
    self.errorLabel:UI_Show(show)
    self.errorIcon:UI_Show(show)
    self:handleResize()
  end
end

function Quelt3dShaderPanel:handleCurrentRunChanged()
  if self.connected then
    self:saveState()
  end
  local run = runManager():currentRun()
  self.runId = run and run.id
  self:handleModelChanged()
end

-- A program shown as recorded is disassembled again with the new component names; an edit keeps its text.
function Quelt3dShaderPanel:handlePropertyChanged(propertyName, category)
  if category ~= nil and propertyName ~= vertexKey and propertyName ~= fragmentKey then
    return
  end
  if self.shader and not self.shader.isModified and not canUndoOrRedo(self) then
    self:forgetState()
    self:handleModelChanged()
  end
end

function Quelt3dShaderPanel:handleSplitterResize(rect, isLeft)
  local RectF32 = select(3, toolkit())
  local editor = isLeft and self.vertexShaderEditor or self.fragmentShaderEditor
  local disabled = isLeft and self.vertexShaderDisabledView or self.fragmentShaderDisabledView
  local border = Quelt3dShaderPanel.editorBorderThickness
  disabled:UI_SetLocalRectF(RectF32.new(0, 0, rect.width, rect.height))
  editor:UI_SetLocalRectF(RectF32.new(border, border, math.max(0, rect.width - 2 * border),
    math.max(0, rect.height - 2 * border)))
end

function Quelt3dShaderPanel:handleResize(rect)
  local RectF32 = select(3, toolkit())
  if rect then
    self.rectFR = RectF32.new(0, 0, math.max(500, rect.width), math.max(100, rect.height))
  end
  local bounds = self.rectFR
  if not bounds then
    return
  end
  local editable = PeliscaApp.preferences.enableShaderEditing ~= false
  for _, editor in ipairs(editors(self)) do
    editor:SetReadOnlyMode(not editable)
  end
  self.uploadButton:UI_Show(editable)
  self.resetButton:UI_Show(editable)
  local sheetHeight = self.showInfoSheet and self.infoSheet:getMeasuredHeight() or 0
  self.infoSheet:UI_SetLocalRectF(RectF32.new(0, 0, bounds.width, sheetHeight))
  local y = sheetHeight + pad
  local width, height = Quelt3dShaderPanel.buttonWidth, Quelt3dShaderPanel.headerHeight
  self.uploadButton:UI_SetLocalRectF(RectF32.new(pad, y, width, height))
  self.resetButton:UI_SetLocalRectF(RectF32.new(pad + width, y, width, height))
  local top = y + height + pad
  local bottom = bounds.height - pad
  local errorHeight = Quelt3dShaderPanel.errorHeight
  if self.showError then
    local errorTop = bottom - errorHeight
    self.errorIcon:UI_SetLocalRectF(RectF32.new(pad, errorTop, errorHeight, errorHeight))
    self.errorLabel:UI_SetLocalRectF(RectF32.new(pad + errorHeight + pad, errorTop,
      math.max(0, bounds.width - 3 * pad - errorHeight), errorHeight))
    bottom = errorTop - pad
  end
  self.splitter:UI_SetLocalRectF(RectF32.new(pad, top, bounds.width - 2 * pad, math.max(0, bottom - top)))
end

function Quelt3dShaderPanel:drawDisabledShaderEditor(context, shaderType)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local RectF32 = select(3, toolkit())
  local view = shaderType == "vertex" and self.vertexShaderDisabledView or self.fragmentShaderDisabledView
  local editor = shaderType == "vertex" and self.vertexShaderEditor or self.fragmentShaderEditor
  local bounds = view:UI_GetLocalRectF()
  local width, height = bounds.width, bounds.height
  local margin = editor:GetTotalLeftMargin() or 0
  surface:PaintRect(RectF32.new(0, 0, width, height), UIColors.vuldBackground)
  surface:PaintRect(RectF32.new(0, 0, margin, height), UIColors.vuldLineNumberBackground)
  for _, edge in ipairs({{0, 0, width, 1}, {0, height - 1, width, 1}, {0, 0, 1, height}, {width - 1, 0, 1, height}}) do
    surface:PaintRect(RectF32.new(edge[1], edge[2], edge[3], edge[4]), UIColors.vuldBorder)
  end
  local title = shaderType == "vertex" and text("$$$/tavrel/app/Quelt3dShaderPanel/VertexShaderTitle=Vertex Program")
    or text("$$$/tavrel/app/Quelt3dShaderPanel/FragmentShaderTitle=Fragment Program")
  local FormatUtils = require "util.FormatUtils"
  local size = Quelt3dShaderPanel.infoTextSize
  local lines, count, fits = FormatUtils.splitStringIntoLines(title, size, width - margin - 10)
  if not fits or count == 0 then
    return
  end
  local lineHeight, gap = 18, 7
  local total = count * lineHeight + (count - 1) * gap
  local y = math.floor((height - total) / 2) + lineHeight
  local centre = margin + math.floor((width - margin) / 2)
  for _, line in ipairs(lines) do
    local lineWidth = surface:MeasureStringWidth(line, size) or 0
    surface:DrawString(line, math.floor(centre - lineWidth / 2), y, UIColors.vuldForeground, 0, size)
    y = y + lineHeight + gap
  end
end

-- The editor with the keyboard focus, or nil.
function Quelt3dShaderPanel:focusedEditor()
  for _, editor in ipairs(editors(self)) do
    if editor:GetFocus() then
      return editor
    end
  end
end

function Quelt3dShaderPanel:isCopyEnabled()
  local editor = self:focusedEditor()
  return editor ~= nil and editor:CanCopy() == true
end

function Quelt3dShaderPanel:doCopy()
  local editor = self:focusedEditor()
  if editor then
    editor:Copy()
  end
end

function Quelt3dShaderPanel:isSelectAllEnabled()
  return self:focusedEditor() ~= nil
end

function Quelt3dShaderPanel:doSelectAll()
  local editor = self:focusedEditor()
  if editor then
    editor:SelectAll()
  end
end

Support.registerTab(Quelt3dShaderPanel.tabType, "$$$/tavrel/app/Quelt3dShaderPanel/PanelName=Quelt3D Program Editor",
  function(tabPanel) Quelt3dShaderPanel:new():attach(tabPanel) end)

return Quelt3dShaderPanel
