-- The Preferences dialog: listening, session limits, the program editor's register notation and beta features on
-- three pages; nothing is stored before OK, and OK writes the settings file at once.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local DialogControls = require "commands.DialogControls"
local qelTypes = require "qellua.qelcore.qelTypes"
local Workspace = require "qellua.qelWorkspace"
local PanelInfoSheet = require "panels.components.PanelInfoSheet"
local UISizes = require "ui.UISizes"
local SettingsManager = require "managers.SettingsManager"
local WriteFailures = require "managers.WriteFailures"
local localString, preferences = DialogControls.localString, DialogControls.preferences
local named, recommended = DialogControls.named, DialogControls.recommended
local newButton = DialogControls.newButton

local PreferencesDialog = extends(nil)

local controlHeight, editWidth, comboWidth = 20, 70, 70
local goldenRatio = 1.618033988
local width = 450 + 60
local height = 450 / goldenRatio - 20
local bigGap = 8
local tabHeight = 22
local bytesPerGigabyte = 1073741824
local passwordFlag = 32
local limitFormatFlags = 4

PreferencesDialog.width, PreferencesDialog.height = width, height
PreferencesDialog.lastPanelKey = "PreferencesDialog.lastPanelState"



local function divide()
  return width - editWidth - 4 * UISizes.panelPadding
end

-- The settings of the check boxes and pop-ups: node id, preference key, page.
local checkPreferences = {
  {"enableWorkers", "Workers.enabled"},
  {"enableHTMLExport", "HTMLExport.enabled"},
}
local componentPreferences = {
  {"vertexComponents", "Quelt3dProgramEditor.vertexComponents"},
  {"fragmentComponents", "Quelt3dProgramEditor.fragmentComponents"},
}
local limitPreferences = {
  {"dataLimit", "General.dataLimit"},
  {"memoryLimit", "General.memoryLimit"},
}

-- The number typed into a number field while it is one within the bounds (either may be nil), else nil: the field
-- conforms its value to its bounds only when the edit ends.
function PreferencesDialog.typedNumber(edit, minimum, maximum)
  local value = not edit:GetErrorState() and tonumber(edit:GetStringValue() or "")
  if not value or value ~= value or (minimum and value < minimum) or (maximum and value > maximum) then
    return nil
  end
  return value
end

-- The port typed, when it is a whole number in the allowed range.
function PreferencesDialog.typedPort(edit)
  local store = PeliscaApp.preferences
  local port = PreferencesDialog.typedNumber(edit, store.minPortNumber, store.maxPortNumber)
  return port and port == math.floor(port) and port or nil
end

function PreferencesDialog:showDialog(panelIndex)
  self:initialize(panelIndex)
  self.dialog:RunModal()
  self:removeTimer()
end

function PreferencesDialog:initialize(panelIndex)
  self.dialog = qc.NewDialog(Workspace.GetSupplierFromMainTLW(),
    localString("$$$/tavrel/app/PreferencesDialog/Title=Preferences"), {x = 0, y = 0}, {x = width, y = height},
    Workspace.GetMainTLW())
  if panelIndex then
    preferences():set(PreferencesDialog.lastPanelKey, panelIndex)
  end
  local page = tonumber(preferences():get(PreferencesDialog.lastPanelKey)) or 0
  self.panelState = (page >= 0 and page <= 2) and math.floor(page) or 0
  self.rows = {[0] = {}, [1] = {}, [2] = {}}
  self:createControls()
  self:setControlValuesFromPreferences()
  self:layoutControls()
end


-- A row of a page: its label and control, and the unit label of a limit.
function PreferencesDialog:addRow(page, labelText, control, kind, unit)
  local label = qc.NewStaticText()
  label:SetStringValue(labelText)
  local row = {label = label, control = control, kind = kind, unit = unit}
  table.insert(self.rows[page], row)
  return row
end

local function newCheckbox(id)
  return named(qc.NewCheckbox(), id)
end

function PreferencesDialog:newLimitEdit(id)
  local edit = named(qc.NewNumberEdit(), id)
  edit:SetMinValue(0)
  edit:SetDecimalPlaces(3)
  edit:SetFormatFlags(limitFormatFlags)
  edit:SetNumericInput(true)
  edit:SetUseErrorState(true)
  edit:NotifyWhenChanged(function() self:handleChange() end)
  edit:NotifyWhenChangedInteractively(function() self:handleChange() end)
  return edit
end

function PreferencesDialog:createGeneralPage()
  self.txtPassword = named(qc.NewTextEdit(passwordFlag), "txtPassword")
  self.txtPassword:NotifyWhenChangedInteractively(function() self:filterPassword() end)
  self:addRow(0, localString("$$$/tavrel/app/PreferencesDialog/PasswordLabel=Password to unlock protected QVXs"),
    self.txtPassword, "edit")
  local store = preferences()
  self.txtPortNumber = named(qc.NewNumberEdit(), "txtPortNumber")
  self.txtPortNumber:SetMinValue(store.minPortNumber)
  self.txtPortNumber:SetMaxValue(store.maxPortNumber)
  self.txtPortNumber:SetNumericInput(true)
  self.txtPortNumber:SetUseErrorState(true)
  self.txtPortNumber:NotifyWhenChanged(function() self:handleChange() end)
  self.txtPortNumber:NotifyWhenChangedInteractively(function() self:handleChange() end)
  self:addRow(0, localString(
    "$$$/tavrel/app/PreferencesDialog/PortNumberLabel=Listen for new sessions on port ({1} #{2013} {2})",
    store.minPortNumber, store.maxPortNumber), self.txtPortNumber, "edit")
  self.enableNetService = newCheckbox("enableNetService")
  self:addRow(0, localString(
    "$$$/tavrel/app/PreferencesDialog/EnableNetServiceLabel=Make this computer discoverable by Pelisca Companion app"),
    self.enableNetService, "check")
  self.enableLocalhostTelemetry = newCheckbox("enableLocalhostTelemetry")
  self:addRow(0, localString("$$$/tavrel/app/PreferencesDialog/EnableLocalhostTelemetry=" ..
    "Make the Vintar Runtime on this computer connect to Pelisca"), self.enableLocalhostTelemetry, "check")
  local gigabytes = localString("$$$/tavrel/app/PreferencesDialog/GB=GB")
  self.txtDataLimit = self:newLimitEdit("txtDataLimit")
  self:addRow(0, localString("$$$/tavrel/app/PreferencesDialog/DataLimitLabel=Limit each session file to"),
    self.txtDataLimit, "limit", gigabytes)
  self.txtMemoryLimit = self:newLimitEdit("txtMemoryLimit")
  self:addRow(0, localString("$$$/tavrel/app/PreferencesDialog/memoryLimitLabel=Limit memory usage to"),
    self.txtMemoryLimit, "limit", gigabytes)
end

function PreferencesDialog:createQuelt3DPage()
  local labels = {
    "$$$/tavrel/app/PreferencesDialog/VertexShaderComponents=Vertex shader register component format",
    "$$$/tavrel/app/PreferencesDialog/FragmentShaderComponents=Fragment shader register component format",
  }
  for i, entry in ipairs(componentPreferences) do
    local popup = named(qc.NewPopup(), entry[1])
    popup:AddItem("xyzw")
    popup:AddItem("rgba")
    self[entry[1]] = popup
    self:addRow(1, localString(labels[i]), popup, "popup")
  end
end

function PreferencesDialog:createBetaPage(container)
  self.infoSheet = PanelInfoSheet.new(container)
  self.infoSheet:setDrawBorder(false)
  self.infoSheet:setErrors("",
    {localString("$$$/tavrel/app/PreferencesDialog/BetaWarning=Woe betide he who ventures in lands unknown!")})
  self.betaImage = named(qc.NewStaticImage("beta_image"), "betaImage")
  container:ChildPushBack(self.betaImage)
  self.enableWorkers = newCheckbox("enableWorkers")
  self:addRow(2, localString("$$$/tavrel/app/PreferencesDialog/EnableWorkers=Start sessions for Ombrel Workers"),
    self.enableWorkers, "check")
  self.enableHTMLExport = newCheckbox("enableHTMLExport")
  self:addRow(2, localString("$$$/tavrel/app/PreferencesDialog/EnableHTMLExport=Enable export to HTML and CSV"),
    self.enableHTMLExport, "check")
end


function PreferencesDialog:createControls()
  local container = self.dialog:GetContainer()
  self.tabWell = named(qc.NewTabWell(), "tabWell")
  self.tabWell:SetShowTabsOnly(true)
  self.tabWell:SetIndicateFocus(false)
  for i, key in ipairs({"$$$/tavrel/app/PreferencesDialog/General=General",
    "$$$/tavrel/app/PreferencesDialog/Quelt3D=Quelt3D", "$$$/tavrel/app/PreferencesDialog/BetaFeatures=Beta Features"}) do
    self.tabWell:AddTab(i - 1, localString(key))
  end
  self.tabWell:SetFrontmost(self.panelState)
  self.tabWell:SetTabItemActionFunction(function(action, index) self:handleTabClick(action, index) end)
  container:ChildPushBack(self.tabWell)
  self:createGeneralPage()
  self:createQuelt3DPage()
  self:createBetaPage(container)
  for page = 0, 2 do
    for _, row in ipairs(self.rows[page]) do
      container:ChildPushBack(row.label)
      container:ChildPushBack(row.control)
      if row.unit then
        row.unitLabel = qc.NewStaticText()
        row.unitLabel:SetStringValue(row.unit)
        container:ChildPushBack(row.unitLabel)
      end
    end
  end
  self.okButton = newButton("okButton", localString("$$$/tavrel/app/PreferencesDialog/OK=OK"),
    function() self:handleOk() end)
  self.cancelButton = newButton("cancelButton", localString("$$$/tavrel/app/PreferencesDialog/Cancel=Cancel"),
    function() self.dialog:DefaultCloseCancel() end)
  self.restoreDefaultsButton = newButton("restoreDefaultsButton",
    localString("$$$/tavrel/app/PreferencesDialog/RestoreDefaults=Restore Defaults"), function() self:restoreDefaults() end)
  for _, button in ipairs({self.okButton, self.cancelButton, self.restoreDefaultsButton}) do
    container:ChildPushBack(button)
  end
  self.dialog:SetButtons(self.okButton, self.cancelButton)
  self.dialog:SetCanCloseWithOk(true)
end

function PreferencesDialog:setControlVisibility()
  for page = 0, 2 do
    local shown = page == self.panelState
    for _, row in ipairs(self.rows[page]) do
      row.label:UI_Show(shown)
      row.control:UI_Show(shown)
      if row.unitLabel then
        row.unitLabel:UI_Show(shown)
      end
    end
  end
  self.infoSheet:UI_Show(self.panelState == 2)
  self.betaImage:UI_Show(self.panelState == 2)
end


-- Lays out a page's rows from the running height h; the height after them.
function PreferencesDialog:layoutRows(rows, h, checkLabelHeight)
  local split = divide()
  for _, row in ipairs(rows) do
    local label = recommended(row.label, {x = 200, y = controlHeight})
    local labelWidth = math.ceil(label.x)
    local top = h + bigGap
    row.label:UI_SetLocalRectF{left = split - 2 - labelWidth, top = top, width = labelWidth, height = controlHeight}
    if row.kind == "check" then
      local box = recommended(row.control, {x = 16, y = 16})
      local labelHeight = math.ceil(checkLabelHeight or label.y)
      row.control:UI_SetLocalRectF{left = split + 2, top = h + 4 + math.floor((labelHeight + box.y) / 2) + 1,
        width = width - bigGap, height = box.y}
    elseif row.kind == "limit" then
      local unitWidth = math.ceil(recommended(row.unitLabel, {x = 20, y = controlHeight}).x)
      local fieldWidth = editWidth - unitWidth - UISizes.internalPadding
      row.control:UI_SetLocalRectF{left = split + 2, top = top, width = fieldWidth, height = controlHeight}
      row.unitLabel:UI_SetLocalRectF{left = split + 2 + editWidth - unitWidth, top = top, width = unitWidth,
        height = controlHeight}
    else
      local controlWidth = row.kind == "popup" and comboWidth or editWidth
      row.control:UI_SetLocalRectF{left = split + 2, top = top, width = controlWidth, height = controlHeight}
    end
    h = h + controlHeight + bigGap
  end
  return h
end

function PreferencesDialog:layoutControls()
  self.tabWell:UI_SetLocalRectF{left = 0, top = 0, width = width, height = tabHeight}
  local h = tabHeight + bigGap
  self:setControlVisibility()
  if self.panelState == 2 then
    h = h - bigGap
    self.infoSheet:UI_SetLocalRectF{left = 0, top = h, width = width, height = self.infoSheet:getMeasuredHeight()}
    h = h + self.infoSheet:getMeasuredHeight()
    self.betaImage:UI_SetLocalRectF{left = 22, top = h + bigGap, width = 80, height = 120}
    local first = recommended(self.rows[2][1].label, {x = 200, y = controlHeight})
    self:layoutRows(self.rows[2], h, first.y)
  else
    self:layoutRows(self.rows[self.panelState], h)
  end
  local button = recommended(self.cancelButton, {x = 70, y = 22})
  local bw, bh = button.x, button.y
  local left, right = self.cancelButton, self.okButton
  if qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN then
    left, right = self.okButton, self.cancelButton
  end
  local buttonTop = height - (bigGap + bh)
  right:UI_SetLocalRectF{left = width - (bigGap + bw), top = buttonTop, width = bw, height = bh}
  left:UI_SetLocalRectF{left = width - (12 + 2 * bw), top = buttonTop, width = bw, height = bh}
  local restore = recommended(self.restoreDefaultsButton, {x = 120, y = 22})
  self.restoreDefaultsButton:UI_SetLocalRectF{left = bigGap, top = height - (bigGap + restore.y), width = restore.x,
    height = restore.y}
end

local function setLimit(edit, value)
  edit:SetValue(tonumber(value) or 0)
end

-- Fills the controls from values: a table of the settings by name.
function PreferencesDialog:setValues(values)
  self.txtPassword:SetStringValue(values.password)
  self.txtPortNumber:SetIntValue(values.port)
  self.enableNetService:SetChecked(values.enableNetService == true)
  self.enableLocalhostTelemetry:SetChecked(values.localhostTelemetry == true)
  for _, entry in ipairs(limitPreferences) do
    setLimit(entry[1] == "dataLimit" and self.txtDataLimit or self.txtMemoryLimit, values[entry[2]])
  end
  for _, entry in ipairs(componentPreferences) do
    self[entry[1]]:SetValueString(values[entry[2]])
  end
  for _, entry in ipairs(checkPreferences) do
    self[entry[1]]:SetChecked(values[entry[2]] == true)
  end
  self:handleChange()
end

local function preferenceValues(read)
  local values = {}
  for _, list in ipairs({limitPreferences, componentPreferences, checkPreferences}) do
    for _, entry in ipairs(list) do
      values[entry[2]] = read(entry[2])
    end
  end
  return values
end

function PreferencesDialog:setControlValuesFromPreferences()
  local config = PeliscaApp.telemetryConfig
  local values = preferenceValues(function(key) return preferences():get(key) end)
  values.password = config:getPassword()
  -- The port runtimes reach now: the system's choice when any free port was asked for.
  values.port = Telemetry.listeningPort() or config:getPort() or preferences().defaultPortNumber
  values.enableNetService = PeliscaApp.telemetryManager:getEnableNetService()
  values.localhostTelemetry = config:getLocalhostTelemetryEnabled()
  self:setValues(values)
  -- As the field shows it: OK moves the listener only when the user changed it.
  self.shownPort = PreferencesDialog.typedPort(self.txtPortNumber)
end

-- Keeps the ASCII letters and digits of the typed password only.
function PreferencesDialog:filterPassword()
  local text = self.txtPassword:GetStringValue() or ""
  local filtered = string.gsub(text, "[^%w]", "")
  if filtered ~= text then
    self.txtPassword:SetStringValue(filtered)
  end
end

function PreferencesDialog:removeTimer()
  if self.updateButtonTimer then
    self.dialog:RemoveTimer(self.updateButtonTimer)
    self.updateButtonTimer = nil
  end
end

function PreferencesDialog:setOkEnabled(enabled)
  self.okButton:SetEnabled(enabled)
  self.dialog:SetCanCloseWithOk(enabled)
end

-- OK follows the edits' error states: disabled at once, enabled again only after a short delay.
function PreferencesDialog:handleChange()
  if not self.okButton then
    return
  end
  local valid = PreferencesDialog.typedPort(self.txtPortNumber) ~= nil and
    PreferencesDialog.typedNumber(self.txtDataLimit, 0) ~= nil and PreferencesDialog.typedNumber(self.txtMemoryLimit, 0) ~= nil
  if valid and not self.okButton:GetEnabled() then
    self:removeTimer()
    self.updateButtonTimer = self.dialog:InstallTimer(0.01, function() self:delayedEnableOkClose() end)
    return
  end
  self:removeTimer()
  self:setOkEnabled(valid)
end

function PreferencesDialog:delayedEnableOkClose()
  if self.updateButtonTimer then
    self:removeTimer()
    self:setOkEnabled(true)
  end
end

function PreferencesDialog:handleTabClick(action, index)
  if action ~= self.tabWell.kTabItemAction_Click or index == self.panelState then
    return
  end
  self.panelState = index
  self.tabWell:SetFrontmost(index)
  preferences():set(PreferencesDialog.lastPanelKey, index)
  self:layoutControls()
end

function PreferencesDialog:restoreDefaults()
  local store = preferences()
  local values = preferenceValues(function(key) return store:getDefault(key) end)
  values.password = ""
  values.port = store.defaultPortNumber
  values.enableNetService = store:getDefault("Telemetry.enableNetService")
  values.localhostTelemetry = PeliscaApp.telemetryConfig:getDefaultLocalhostTelemetryEnabled()
  self:setValues(values)
end

local function gigabytesToBytes(value)
  return math.floor(value * bytesPerGigabyte + 0.5)
end

-- Listening restarts for a port the user changed, which is stored, or for a new discoverability, on the port it
-- listens on; a port left as shown (one given for this start only, or the system's free one) is not stored.
function PreferencesDialog:updateListening(port, enableNetService)
  local portChanged = port ~= self.shownPort
  if not portChanged and enableNetService == PeliscaApp.telemetryManager:getEnableNetService() then
    return
  end
  local config = PeliscaApp.telemetryConfig
  local listening = Telemetry.listeningPort() or config:getPort()
  if portChanged then
    config:setPort(port)
  end
  preferences():set("Telemetry.enableNetService", enableNetService)
  Telemetry.stopListening()
  Telemetry.startListening(portChanged and port or listening, enableNetService)
end

function PreferencesDialog:updateSettings(port, enableNetService)
  local config, store = PeliscaApp.telemetryConfig, preferences()
  local password = self.txtPassword:GetStringValue() or ""
  if password ~= config:getPassword() then
    config:setPassword(password)
  end
  self:updateListening(port, enableNetService)
  config:setLocalhostTelemetryEnabled(self.enableLocalhostTelemetry:IsChecked())
  for _, entry in ipairs(componentPreferences) do
    store:set(entry[2], self[entry[1]]:GetValueString())
  end
  for _, entry in ipairs(checkPreferences) do
    store:set(entry[2], self[entry[1]]:IsChecked())
  end
  local dataLimit = PreferencesDialog.typedNumber(self.txtDataLimit, 0) or 0
  local memoryLimit = PreferencesDialog.typedNumber(self.txtMemoryLimit, 0) or 0
  store:set("General.dataLimit", dataLimit)
  store:set("General.memoryLimit", memoryLimit)
  Telemetry.setDataLimit(gigabytesToBytes(dataLimit))
  Telemetry.setMemoryLimit(gigabytesToBytes(memoryLimit))
  require("util.Export").refreshMenu()
end

function PreferencesDialog:handleOk()
  local port = PreferencesDialog.typedPort(self.txtPortNumber)
  if not self.okButton:GetEnabled() or not port then
    return
  end
  -- Stored now, not only at a normal end: a logout or a crash keeps them too. A file that cannot be written is told
  -- once, whichever of the settings' files failed and how often.
  WriteFailures.telling(localString("$$$/tavrel/app/PreferencesDialog/NotSavedTitle=Preferences Not Saved"), function()
    self:updateSettings(port, self.enableNetService:IsChecked())
    local stored, problem = SettingsManager.storeApplicationSettings()
    if not stored then
      General.log("Preferences not written: " .. tostring(problem))
    end
  end)
  self:removeTimer()
  self.dialog:DefaultCloseOk()
end

return PreferencesDialog
