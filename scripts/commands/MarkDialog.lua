-- The mark dialog: a line of text written to the log with the current run's newest frame.
local qc = require "qellua.qelcontrols"
local Workspace = require "qellua.qelWorkspace"
local Logging = require "qellua.qelLogging"

local MarkDialog = {}

local okPressed = false

local function place(container, control, left, top, width, height)
  control:UI_SetLocalRectF{left = left, top = top, width = width, height = height}
  container:ChildPushBack(control)
  return control
end

local function button(container, text, left)
  local control = place(container, qc.NewTextButton(), left, 100, 60, 30)
  control:SetLabelText(text)
  return control
end

function MarkDialog.mark()
  local run = PeliscaApp.runManager:currentRun()
  local frame = run and run.runData and run.runData.numFrames
  if not frame then
    return
  end
  local dialog = qc.NewDialog(Workspace.GetSupplierFromMainTLW(),
    PeliscaApp.localizer:localString("$$$/tavrel/app/MarkDialog/Title=Mark"), {x = 0, y = 0}, {x = 400, y = 200},
    Workspace.GetMainTLW())
  local container = dialog:GetContainer()
  place(container, qc.NewStaticText(), 10, 10, 100, 30):SetStringValue("Frame " .. frame)
  local text = place(container, qc.NewTextEdit(), 10, 50, 200, 30)
  text:UI_SetNodeID("markText")
  local ok = button(container, "OK", 10)
  local cancel = button(container, "Cancel", 80)
  ok:NotifyWhenChanged(function() MarkDialog:handleOk(dialog) end)
  cancel:NotifyWhenChanged(function() dialog:DefaultCloseCancel() end)
  dialog:SetButtons(ok, cancel)
  dialog:SetInitialFocus(text)
  okPressed = false
  dialog:RunModal()
  if okPressed then
    Logging.doLogMessage("Frame " .. frame .. ": " .. text:GetStringValue())
  end
end

function MarkDialog:handleOk(dialog)
  okPressed = true
  dialog:DefaultCloseOk()
end

return MarkDialog
