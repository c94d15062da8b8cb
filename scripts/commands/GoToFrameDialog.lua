-- The Go to Frame dialog: a frame number of the current run, selected when OK is pressed.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local Workspace = require "qellua.qelWorkspace"
local FormatUtils = require "util.FormatUtils"
local UISizes = require "ui.UISizes"

local GoToFrameDialog = extends(nil)

local width, height, top = 270, 68, 12

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function currentRun()
  return PeliscaApp.runManager:currentRun()
end

function GoToFrameDialog:showDialog(panelIndex)
  self:initialize(panelIndex)
  self.dialog:RunModal()
end

function GoToFrameDialog:initialize()
  self.dialog = qc.NewDialog(Workspace.GetSupplierFromMainTLW(),
    localString("$$$/tavrel/app/GoToFrameDialog/Title=Go to Frame"), {x = 0, y = 0}, {x = width, y = height},
    Workspace.GetMainTLW())
  self:createControls()
  self:layoutControls()
end

function GoToFrameDialog:createControls()
  local container = self.dialog:GetContainer()
  local last = currentRun().navigationState.lastSegment
  self.frameLabel = qc.NewStaticText()
  self.frameLabel:UI_SetNodeID("frameLabel")
  self.frameLabel:SetStringValue(localString("$$$/tavrel/app/GoToFrameDialog/frameLabel=Frame ({1} #{2013} {2})", 1,
    FormatUtils.formatCommas(last)))
  self.frameText = qc.NewNumberEdit()
  self.frameText:UI_SetNodeID("frameText")
  self.frameText:SetMinValue(1)
  self.frameText:SetMaxValue(last)
  self.frameText:SetNumericInput(true)
  self.frameText:SetUseErrorState(true)
  self.frameText:SetIntValue(1)
  self.okButton = qc.NewTextButton()
  self.okButton:UI_SetNodeID("okButton")
  self.okButton:SetLabelText(localString("$$$/tavrel/app/GoToFrameDialog/OK=OK"))
  self.okButton:NotifyWhenChanged(function() self:handleOk() end)
  self.cancelButton = qc.NewTextButton()
  self.cancelButton:UI_SetNodeID("cancelButton")
  self.cancelButton:SetLabelText(localString("$$$/tavrel/app/GoToFrameDialog/Cancel=Cancel"))
  self.cancelButton:NotifyWhenChanged(function() self.dialog:DefaultCloseCancel() end)
  for _, control in ipairs({self.frameLabel, self.frameText, self.okButton, self.cancelButton}) do
    container:ChildPushBack(control)
  end
  self.dialog:SetButtons(self.okButton, self.cancelButton)
  self.dialog:SetCanCloseWithOk(true)
  self.dialog:SetInitialFocus(self.frameText)
end

function GoToFrameDialog:layoutControls()
  local gap = 2 * UISizes.panelPadding
  local button = self.cancelButton:UI_GetRecommendedSize() or {x = 70, y = 22}
  local bw, bh = button.x, button.y
  local editWidth = 2 * bw
  local label = self.frameLabel:UI_GetRecommendedSize() or {x = 100, y = bh}
  local labelWidth = math.ceil(label.x)
  self.frameLabel:UI_SetLocalRectF{left = width - 2 * gap - editWidth - labelWidth, top = top, width = labelWidth,
                                   height = bh}
  self.frameText:UI_SetLocalRectF{left = width - gap - editWidth, top = top, width = editWidth, height = bh}
  local left, right = self.cancelButton, self.okButton
  if qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN then
    left, right = self.okButton, self.cancelButton
  end
  local buttonTop = height - (gap + bh)
  right:UI_SetLocalRectF{left = width - (gap + bw), top = buttonTop, width = bw, height = bh}
  left:UI_SetLocalRectF{left = width - (gap + 2 * bw), top = buttonTop, width = bw, height = bh}
end

-- The OK button (Return presses it too): the frame typed selected, the last one for a number past it, nothing for
-- text that is no number; then the dialog ends.
function GoToFrameDialog:handleOk()
  local frame = tonumber(self.frameText:GetValue())
  local run = currentRun()
  if frame and run then
    run.navigationState:gotoFrame(math.min(math.floor(frame), run.navigationState.lastSegment))
  end
  self.dialog:DefaultCloseOk()
end

return GoToFrameDialog
