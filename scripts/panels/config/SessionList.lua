-- The session list: one row per run of the run manager with its close, name-filter and stop buttons, scrolled
-- vertically, the current run highlighted and kept in view, and the rows' mouse handling and menu.
local qc = require "qellua.qelcontrols"
local OSMenu = require "qellua.OSMenu"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local MouseEvent = require "qelui.MouseEvent"
local RectF32 = require "vellam.RectF32"
local UISizes = require "ui.UISizes"
local UIColors = require "ui.UIColors"

local SessionList = {}
SessionList.__index = SessionList

local buttonSize = 22
local menuIds = {info = 1, close = 2, closeAll = 3, closeOthers = 4, save = 5, saveAs = 6}

local function text(key)
  return PeliscaApp.localizer:localString(key)
end

local function runManager()
  return PeliscaApp.runManager
end

-- The rows hang from a content view scrolled vertically inside `view`.
function SessionList.new(parentNode, changeListener)
  local list = setmetatable({rows = {}, retired = {}, changeListener = changeListener}, SessionList)
  list.content = qc.NewSubView()
  list.view = qc.NewScrollView(qc.ScrollBarFlag_Scroll_Y, list.content)
  parentNode:ChildPushBack(list.view)
  return list
end

-- The texts of a run's row: the name ("*" first while unsaved) and the domain ("" when none).
function SessionList.rowTexts(run)
  local name = (run:isDirty() and "*" or "") .. run:getDisplayName()
  local data = run.runData
  local domain = data.qvxDomain or ""
  if data.parentInstance and data.instance then
    domain = "(worker " .. tostring(data.instance) .. ")"
  end
  return name, domain
end

local function newRow(list, run)
  local row = {run = run}
  row.view = qc.NewSubView()
  row.view:BindQelOperation("uiDraw", function(context) list:drawRow(row, context) end)
  row.view:BindQelOperation("uiMouseEvent", function(event) return list:mouse(row, event) end)
  row.close = qc.NewPictureButton("x")
  row.close:SetDisplayBorderNever(true)
  row.close:NotifyWhenChanged(function() runManager():deleteRun(run.id) end)
  row.name = qc.NewStaticText()
  row.domain = qc.NewStaticText()
  row.domain:SetCustomTextColor(UIColors.sessionListDomainDisplay)
  row.filter = qc.NewPictureButton("small_filter")
  row.filter:UI_SetToolTip(text("$$$/tavrel/app/ConfigurationPanel/FilterToolTip=Only start new sessions with this name"))
  row.filter:NotifyWhenChanged(function()
    if not row.refreshing then
      list:toggleFilter(row)
    end
  end)
  row.stop = qc.NewPictureButton("stop")
  row.stop:SetDisplayBorderNever(true)
  row.stop:UI_SetToolTip(text("$$$/tavrel/app/ConfigurationPanel/StopToolTip=Stop recording"))
  row.stop:NotifyWhenChanged(function()
    run:stop()
    row.stop:UI_SetEnabled(false)
  end)
  for _, control in ipairs{row.close, row.name, row.domain, row.filter, row.stop} do
    row.view:ChildPushBack(control)
  end
  list.content:ChildPushBack(row.view)
  return row
end

-- The row's state read afresh: whether a text changed.
function SessionList:refreshRow(row)
  local run = row.run
  local name, domain = SessionList.rowTexts(run)
  local changed = name ~= row.nameText or domain ~= row.domainText
  row.nameText, row.domainText = name, domain
  row.filterOn = runManager().runFilter:isInWhitelist(run) and true or false
  row.stopEnabled = TelemetryRun.isRunActive(run.id) and not run.stopAsked and true or false
  if changed then
    row.name:SetLabelText(name)
    row.name:UI_SetToolTip(name)
    row.domain:SetLabelText(domain)
    row.domain:UI_Show(domain ~= "")
  end
  row.refreshing = true
  row.filter:SetValue(row.filterOn)
  row.refreshing = false
  row.stop:UI_SetEnabled(row.stopEnabled)
  return changed
end

function SessionList:toggleFilter(row)
  local filter = runManager().runFilter
  if filter:isInWhitelist(row.run) then
    filter:removeFromWhitelist(row.run)
  else
    filter:addToWhitelist(row.run)
  end
  self:refreshRow(row)
end

-- A row whose run is gone: its buttons and view call nothing more and it lets go of the run, so that nothing of the
-- list reaches the closed run (the functions bound to the view hold the row).
local function retire(row)
  row.close:CancelNotifyWhenChanged()
  row.filter:CancelNotifyWhenChanged()
  row.stop:CancelNotifyWhenChanged()
  row.view:UnbindQelOperations()
  row.view:UI_Show(false)
  row.run = nil
end

-- The rows follow the run manager's runs: a run keeps its row, a new run gets one, and the rows of runs gone are
-- retired and hidden, then removed at the next rebuild (a rebuild can come from one of their own buttons). So adding
-- a run costs one row, however many are listed.
function SessionList:rebuild()
  for _, row in ipairs(self.retired) do
    self.content:ChildRemove(row.view)
  end
  local previous = {}
  for _, row in ipairs(self.rows) do
    previous[row.run] = row
  end
  local rows = {}
  for i, run in ipairs(runManager().runs) do
    local row = previous[run]
    if row then
      previous[run] = nil
    else
      row = newRow(self, run)
      self:refreshRow(row)
    end
    rows[i] = row
  end
  self.retired = {}
  for _, row in pairs(previous) do
    retire(row)
    self.retired[#self.retired + 1] = row
  end
  self.rows = rows
  if self.bounds then
    self:placeRows()
  end
  if self.changeListener then
    self.changeListener()
  end
end

-- The frames of a row's controls for its width; two text lines when there is a domain, else one line centred
-- beside the buttons (a static text draws from its top).
function SessionList.rowFrames(width, hasDomain, nameHeight)
  local pad, height = UISizes.panelPadding, UISizes.sessionHeight
  local centre = math.floor((height - buttonSize) / 2)
  local textLeft = 2 * pad + buttonSize + 3
  local filterLeft = width - 2 * pad - (2 * buttonSize + pad)
  local textWidth = filterLeft - pad - textLeft
  local frames = {
    close = RectF32.new(2 * pad + 1, centre, buttonSize, buttonSize),
    filter = RectF32.new(filterLeft, centre - 1, buttonSize, buttonSize),
    stop = RectF32.new(filterLeft + buttonSize + pad, centre + 1, buttonSize, buttonSize),
  }
  local lineHeight = nameHeight + 3
  if hasDomain then
    frames.name = RectF32.new(textLeft, math.floor(height / 2) - lineHeight, textWidth, lineHeight)
    frames.domain = RectF32.new(textLeft, math.floor(height / 2), textWidth, lineHeight)
  else
    frames.name = RectF32.new(textLeft, math.floor((height - lineHeight) / 2), textWidth, lineHeight)
  end
  return frames
end

function SessionList:layoutRow(row, top, width)
  row.top, row.width = top, width
  row.view:UI_SetLocalRectF(RectF32.new(0, top, width, UISizes.sessionHeight))
  local size = row.name:UI_GetRecommendedSize()
  local frames = SessionList.rowFrames(width, row.domainText ~= "", size and size.y or 14)
  for _, key in ipairs{"close", "name", "domain", "filter", "stop"} do
    if frames[key] then
      row[key]:UI_SetLocalRectF(frames[key])
    end
  end
end

function SessionList:layout(rect)
  self.bounds = rect
  self.view:UI_SetLocalRectF(rect)
  self:placeRows()
end

local function rowTop(index)
  return (index - 1) * UISizes.sessionHeight
end

-- The content as tall as the rows, the rows as wide as the part in view (narrower while the scroll bar shows); a row
-- already in its place is left alone.
function SessionList:placeRows()
  local height = #self.rows * UISizes.sessionHeight
  self.view:SetContentRectF(RectF32.new(0, 0, self.bounds.width, height))
  local width = self.view:GetViewableRectF().width
  self.view:SetContentRectF(RectF32.new(0, 0, width, height))
  for i, row in ipairs(self.rows) do
    if row.top ~= rowTop(i) or row.width ~= width then
      self:layoutRow(row, rowTop(i), width)
    end
  end
end

-- The current run's row scrolled into view.
function SessionList:revealCurrent()
  local current = runManager():currentRun()
  for i, row in ipairs(self.rows) do
    if row.run == current then
      self.view:ScrollIntoView(RectF32.new(0, rowTop(i), row.width or 0, UISizes.sessionHeight))
      return
    end
  end
end

-- The height the list asks for: room for at most four sessions.
function SessionList.preferredHeight()
  return 4 * UISizes.sessionHeight
end

function SessionList:drawRow(row, context)
  if self:refreshRow(row) and row.width then
    self:layoutRow(row, row.top, row.width)
  end
  local surface = context:GetSurface()
  if surface and runManager():currentRun() == row.run then
    local frame = row.view:UI_GetLocalRectF()
    surface:PaintRect(RectF32.new(0, 0, frame.width, frame.height), UIColors.sessionListSelectedBg)
  end
end

-- The rows in view drawn again (each refreshes itself as it is drawn).
function SessionList:redraw()
  self.view:UI_Invalidate()
end

-- A press or release on a row (its buttons take their own).
function SessionList:mouse(row, event)
  if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Left then
    runManager():setCurrentRun(row.run.id)
    return true
  elseif event.action == MouseEvent.kMouseAction_Up and event.button == MouseEvent.kMouseButton_Middle then
    runManager():deleteRun(row.run.id)
    return true
  elseif event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Right then
    self:showMenu(row.run, event.position)
    return true
  end
  return false
end

-- The row menu's entries for a run: {text, id} or false for a separator.
function SessionList.menuEntries(run)
  local entries = {{text("$$$/tavrel/app/ConfigurationPanel/SessionInfo=Session Info"), menuIds.info}, false,
    {text("$$$/tavrel/app/ConfigurationPanel/Close=Close"), menuIds.close}}
  if #runManager().runs >= 2 then
    entries[#entries + 1] = {text("$$$/tavrel/app/ConfigurationPanel/CloseAll=Close All"), menuIds.closeAll}
    entries[#entries + 1] = {text("$$$/tavrel/app/ConfigurationPanel/CloseOthers=Close Others"), menuIds.closeOthers}
  end
  entries[#entries + 1] = false
  if require("commands.FileCommands").enableSave(run) then
    entries[#entries + 1] = {text("$$$/tavrel/app/ConfigurationPanel/Save=Save"), menuIds.save}
  end
  entries[#entries + 1] = {text("$$$/tavrel/app/ConfigurationPanel/SaveAs=Save as..."), menuIds.saveAs}
  return entries
end

function SessionList:showMenu(run, point)
  local menu = OSMenu.CreateOSMenu()
  for _, entry in ipairs(SessionList.menuEntries(run)) do
    if entry then
      menu:AppendItem(entry[1], entry[2])
    else
      menu:AppendSeparator()
    end
  end
  local chosen = OSMenu.UI_DoContextMenu(menu, self.view, point)
  local manager, files = runManager(), require("commands.FileCommands")
  local actions = {
    [menuIds.info] = function() WorkspaceUtils.jumpToTab("SessionStats") end,
    [menuIds.close] = function() manager:deleteRun(run.id) end,
    [menuIds.closeAll] = function() manager:deleteAllRuns() end,
    [menuIds.closeOthers] = function() manager:deleteOtherRuns(run.id) end,
    [menuIds.save] = function() files.save(run.id) end,
    [menuIds.saveAs] = function() files.saveAsFile(run.id) end,
  }
  if actions[chosen] then
    actions[chosen]()
  end
end

return SessionList
