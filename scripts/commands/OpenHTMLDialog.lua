-- The browser connection dialog: the pages a browser with remote debugging on a local port lists, a browser session
-- opened for each page picked, and the browser started with remote debugging on that port.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local DialogControls = require "commands.DialogControls"
local qelTypes = require "qellua.qelcore.qelTypes"
local Workspace = require "qellua.qelWorkspace"
local UIColors = require "ui.UIColors"
local Theme = require "qellua.qelTheme"
local PreferencesDialog = require "commands.PreferencesDialog"
local localString, preferences = DialogControls.localString, DialogControls.preferences
local named, recommended = DialogControls.named, DialogControls.recommended

local function newButton(id, key, action)
  return DialogControls.newButton(id, localString(key), action)
end

local OpenHTMLDialog = extends(nil)

local width, height = 450, 500
local controlHeight, portWidth, helpWidth = 20, 70, 40
local margin, bigGap = 10, 8
local launchDelay = 2
-- The theme's pressed control fill, as the panels' trees show their selection.
local selectionColor = Theme.Color_ControlFillPressed or 3
local loadingRow, notAvailableRow, noBrowserRow, noPagesRow = "loading", "not available", "no browser", "no pages"

OpenHTMLDialog.browserCommand = "chromium"
OpenHTMLDialog.helpKey = "$$$/tavrel/app/OpenHTMLDialog/HelpURL=https://help.pelisca.example/browser-sessions/"



-- Whether a debugger address may be opened: a WebSocket address on this computer with a port.
function OpenHTMLDialog.isLocalDebuggerUrl(url)
  if type(url) ~= "string" then
    return false
  end
  local host, port = string.match(url, "^ws://([^/:]+):(%d+)/")
  if not host then
    host, port = string.match(url, "^ws://(%[::1%]):(%d+)/")
  end
  if not host or not port then
    return false
  end
  local number = tonumber(port)
  return (host == "localhost" or host == "127.0.0.1" or host == "[::1]") and number >= 1 and number <= 65535
end

local function debuggable(page)
  return type(page) == "table" and OpenHTMLDialog.isLocalDebuggerUrl(page.webSocketDebuggerUrl)
end

local function textOf(value)
  return type(value) == "string" and value or ""
end

function OpenHTMLDialog:showDialog()
  self:initialize()
  self.dialog:RunModal()
  self:removeTimer()
  self.closed = true
end

function OpenHTMLDialog:initialize()
  self.availableConnections = {}
  self.dialog = qc.NewDialog(Workspace.GetSupplierFromMainTLW(),
    localString("$$$/tavrel/app/OpenHTMLDialog/Title=Connect to Chrome"), {x = 0, y = 0}, {x = width, y = height},
    Workspace.GetMainTLW())
  self:createControls()
  self:setControlValuesFromPreferences()
  self:layoutControls()
  self:refreshList()
end



function OpenHTMLDialog:createControls()
  local container = self.dialog:GetContainer()
  self.portNumberLabel = named(qc.NewStaticText(), "portNumberLabel")
  self.portNumberLabel:SetStringValue(localString("$$$/tavrel/app/OpenHTMLDialog/PortNumberLabel=Debugging Port:"))
  self.portNumber = named(qc.NewNumberEdit(), "txtPortNumber")
  self.portNumber:SetMinValue(preferences().minPortNumber)
  self.portNumber:SetMaxValue(preferences().maxPortNumber)
  self.portNumber:SetNumericInput(true)
  self.portNumber:SetUseErrorState(true)
  self.howToText = named(qc.NewHotTextButton(), "howToText")
  self.howToText:SetText(localString("$$$/tavrel/app/OpenHTMLDialog/HowToText=Help?"))
  self.howToText:NotifyWhenChanged(function()
    require("qellua.OSLaunchUtils").OpenURLInDefaultBrowser(localString(OpenHTMLDialog.helpKey))
  end)
  local tree = named(qc.NewMultiColumnTree(), "treeDisplay")
  tree:SetNumberOfColumns(1)
  tree:SetRowHierarchyIndent(12)
  tree:SetWantsKeyboardFocus(true)
  tree:SetSupportMultipleSelections(true)
  -- The field and selection of the panels' trees, which follow the brightness.
  tree:SetCustomBackgroundColor(Theme.GetColor(Theme.Color_MultiColumnTreeBackground))
  tree:SetCustomSelectionColor(selectionColor)
  -- Each paint first notes the selected rows, whose text drawCell makes readable on the selection.
  tree:BindQelOperation("uiDraw", function()
    local selected = {}
    for _, row in ipairs(tree:GetSelectedRows() or {}) do
      selected[row:GetID()] = true
    end
    self.selectedRowIds = selected
  end)
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect)
    self:drawTreeCell(context, row, column, rect)
  end)
  tree:BindQelOperation(tree.mctRowDoubleClick, function() self:handleOk() end)
  tree:BindQelOperation(tree.mctSelectionChanged, function() self:updateConnectButton() end)
  self.treeDisplay = tree
  self.okButton = newButton("okButton", "$$$/tavrel/app/OpenHTMLDialog/OK=Connect", function() self:handleOk() end)
  self.cancelButton = newButton("cancelButton", "$$$/tavrel/app/OpenHTMLDialog/Cancel=Cancel",
    function() self.dialog:DefaultCloseCancel() end)
  self.refreshListButton = newButton("refreshListButton", "$$$/tavrel/app/OpenHTMLDialog/RefreshList=List Pages",
    function() self:refreshList() end)
  self.launchChromeButton = newButton("launchChromeButton",
    "$$$/tavrel/app/OpenHTMLDialog/LaunchChrome=Launch Chrome", function() self:launchChrome() end)
  self.launchChromeButton:SetEnabled(not General.isChromeRunning())
  for _, control in ipairs({self.portNumberLabel, self.portNumber, self.launchChromeButton, self.refreshListButton,
    self.howToText, self.treeDisplay, self.okButton, self.cancelButton}) do
    container:ChildPushBack(control)
  end
  self.dialog:SetButtons(self.okButton, self.cancelButton)
  self.dialog:SetCanCloseWithOk(true)
  self.dialog:SetInitialFocus(self.portNumber)
end

function OpenHTMLDialog:setControlValuesFromPreferences()
  self.portNumber:SetIntValue(tonumber(preferences():get("HTML.targetPort")) or 9999)
end


function OpenHTMLDialog:layoutControls()
  local x, y = margin, margin
  self.portNumberLabel:UI_SetLocalRectF{left = x, top = y, width = 90, height = controlHeight}
  x = x + 90 + margin
  self.portNumber:UI_SetLocalRectF{left = x, top = y, width = portWidth, height = controlHeight}
  x = x + portWidth + margin
  for _, button in ipairs({self.launchChromeButton, self.refreshListButton}) do
    local size = recommended(button, {x = 90, y = 22})
    button:UI_SetLocalRectF{left = x, top = y, width = size.x, height = size.y}
    x = x + size.x + margin
  end
  self.howToText:UI_SetLocalRectF{left = width - helpWidth - margin, top = y, width = helpWidth, height = controlHeight}
  self.treeDisplay:UI_SetLocalRectF{left = margin, top = 50, width = 430, height = 350}
  self.treeDisplay:SetColumnWidth(1, 420)
  -- Both buttons as wide as the wider, so that "Connect" is not cut.
  local size = recommended(self.cancelButton, {x = 70, y = 22})
  local bw, bh = math.max(size.x, recommended(self.okButton, size).x), size.y
  local left, right = self.cancelButton, self.okButton
  if qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN then
    left, right = self.okButton, self.cancelButton
  end
  local top = height - (bigGap + bh)
  right:UI_SetLocalRectF{left = width - (bigGap + bw), top = top, width = bw, height = bh}
  left:UI_SetLocalRectF{left = width - (12 + 2 * bw), top = top, width = bw, height = bh}
end

function OpenHTMLDialog:refreshList()
  self.availableConnections = {}
  self:buildTree()
  local port = PreferencesDialog.typedPort(self.portNumber)
  if not port then
    return
  end
  preferences():set("HTML.targetPort", port)
  local address = "localhost:" .. port
  General.openURLAsync(address, "/json", function(success, response)
    if self.closed then
      return
    end
    self.listedAddress = address
    if success then
      self:updateAvailableConnections(response)
    else
      General.log("Connect to Chrome: no page list from " .. address .. " (" .. tostring(response) .. ")")
      self:showOnly(noBrowserRow)
    end
  end)
end

-- The list emptied and the single placeholder row shown in its place.
function OpenHTMLDialog:showOnly(id)
  self.availableConnections = {}
  self.treeDisplay:RemoveAllRows()
  self.treeDisplay:CreateAndAppendRow(nil, false, id)
  self.treeDisplay:LayoutAfterAppendRow()
  self.treeDisplay:UI_Invalidate()
  self:updateConnectButton()
end

-- Text that is no JSON array is answered by a row saying so, and so is a list without a page; the codec's own result
-- is checked rather than its error caught, since the program reports every script error raised.
function OpenHTMLDialog:updateAvailableConnections(text)
  local pages, _, problem = require("json.dkjson").decode(tostring(text))
  local meta = type(pages) == "table" and getmetatable(pages)
  if problem or not meta or meta.__jsontype ~= "array" then
    self:showOnly(notAvailableRow)
    return
  end
  local list = {}
  for _, page in ipairs(pages) do
    if type(page) == "table" then
      list[#list + 1] = page
    end
  end
  if #list == 0 then
    self:showOnly(noPagesRow)
    return
  end
  self.availableConnections = list
  self:buildTree()
end

function OpenHTMLDialog:buildTree()
  if #self.availableConnections == 0 then
    self:showOnly(loadingRow)
    return
  end
  local tree = self.treeDisplay
  tree:RemoveAllRows()
  for index, page in ipairs(self.availableConnections) do
    page.row = tree:CreateAndAppendRow(nil, false, tostring(index))
  end
  tree:LayoutAfterAppendRow()
  tree:UI_Invalidate()
  self:updateConnectButton()
end

-- The row's text and colour: the theme's text colour, pages that cannot be opened in its disabled text colour.
function OpenHTMLDialog:getCellTextAndColor(row)
  local id = row:GetID()
  local enabled = UIColors.GetStaticTextColor(true)
  if id == loadingRow then
    return localString("$$$/tavrel/app/OpenHTMLDialog/Loading=Loading ..."), enabled
  elseif id == notAvailableRow then
    return localString("$$$/tavrel/app/OpenHTMLDialog/NotAvailable=No information available"), enabled
  elseif id == noBrowserRow then
    return localString("$$$/tavrel/app/OpenHTMLDialog/NoBrowser=Can't connect to the browser at {1}",
      self.listedAddress), enabled
  elseif id == noPagesRow then
    return localString("$$$/tavrel/app/OpenHTMLDialog/NoPages=No page is open in the browser at {1}",
      self.listedAddress), enabled
  end
  local page = self.availableConnections[tonumber(id)]
  local text = page and textOf(page.title) .. " (" .. textOf(page.url) .. ")" or ""
  return text, debuggable(page) and enabled or UIColors.GetStaticTextColor(false)
end

-- The row's text in its colour as it reads on the tree's field, or on the selection where selected (in the theme's
-- text colour); in the disabled tree in the theme's disabled text colour.
function OpenHTMLDialog:drawTreeCell(drawer, row, cell, rect)
  local text, color = self:getCellTextAndColor(row)
  if not self.treeDisplay:UI_IsEnabled() then
    color = UIColors.GetStaticTextColor(false)
  elseif self.selectedRowIds and self.selectedRowIds[row:GetID()] then
    color = UIColors.readable(UIColors.GetStaticTextColor(true), Theme.GetColor(selectionColor))
  else
    color = UIColors.readable(color, Theme.GetColor(Theme.Color_MultiColumnTreeBackground))
  end
  self.treeDisplay:DrawCellString(drawer, rect, text, color)
end

-- The selected pages that Connect opens: those with a debugger address on this computer, in selection order.
function OpenHTMLDialog:chosenPages()
  local pages = {}
  for _, row in ipairs(self.treeDisplay:GetSelectedRows() or {}) do
    local page = self.availableConnections[tonumber(row:GetID())]
    if debuggable(page) then
      pages[#pages + 1] = page
    end
  end
  return pages
end

-- Connect is enabled while it has a page to open.
function OpenHTMLDialog:updateConnectButton()
  if self.okButton then
    self.okButton:SetEnabled(#self:chosenPages() > 0)
  end
end

-- Opens a session for each chosen page and closes the dialog; with none chosen the dialog stays.
function OpenHTMLDialog:handleOk()
  local pages = self:chosenPages()
  if #pages == 0 then
    return
  end
  for _, page in ipairs(pages) do
    Telemetry.openWebkit(page.webSocketDebuggerUrl, textOf(page.title), textOf(page.url))
  end
  self.dialog:DefaultCloseOk()
end

function OpenHTMLDialog:launchChrome()
  local port = PreferencesDialog.typedPort(self.portNumber)
  if not port then
    return
  end
  General.executeCommandLine(OpenHTMLDialog.browserCommand .. " --remote-debugging-port=" .. port)
  self:removeTimer()
  self.delayedRefreshListTimer = self.dialog:InstallTimer(launchDelay, function() self:delayedRefreshList() end)
end

function OpenHTMLDialog:removeTimer()
  if self.delayedRefreshListTimer then
    self.dialog:RemoveTimer(self.delayedRefreshListTimer)
    self.delayedRefreshListTimer = nil
  end
end

function OpenHTMLDialog:delayedRefreshList()
  if self.delayedRefreshListTimer then
    self:removeTimer()
    self:refreshList()
  end
end

return OpenHTMLDialog
