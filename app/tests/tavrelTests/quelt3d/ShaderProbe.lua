-- The program editor over the panel scene: the hint without a program, a failing upload underlined (multi-byte text
-- included), a good upload marking the command and changing the picture, undo back to the recorded text, the
-- component naming, and the edit kept across a switch of runs. Prints "hint ...", "error ..." and "edited ...".
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PanelProbe = require "quelt3d.PanelProbe"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(6)
local rendering = PanelProbe.openRendering()
require("ui.WorkspaceUtils").jumpToTab("Quelt3dShaders")
local Panel = require "panels.quelt3d.Quelt3dShaderPanel"
local panel = Waiting.on(function() return Panel.testInstance and Panel.testInstance.connected and Panel.testInstance end)
Check.isTrue(panel, "the program editor was made and shown")
local list = rendering.commandListView
local drawType = Quelt3DReplayEngine.kCmd_Context3D_drawTriangles
local vertex, fragment = panel.vertexShaderEditor, panel.fragmentShaderEditor

local function commandsOfFrame(frame, wanted)
  PanelProbe.select(frame)
  PanelProbe.waitReplay()
  local found = {}
  for _, command in ipairs(list.commands3d) do
    if wanted(command) then
      found[#found + 1] = command.id
    end
  end
  return found
end

local function choose(id)
  Check.isTrue(PanelProbe.chooseCommand(rendering, id), "command " .. tostring(id) .. " is listed")
  PanelProbe.waitReplay()
end

-- A clear has no program: both titles, empty hidden editors and the hint with its link.
local clears = commandsOfFrame(5, function(command) return command.commandType ~= drawType end)
choose(clears[1])
Check.isTrue(not vertex:GetAsNode():UI_IsShown() and not fragment:GetAsNode():UI_IsShown(), "no editors")
Check.isTrue(panel.infoSheet:UI_IsShown(), "the hint shows")
Probe.line("hint " .. panel.infoSheet.label)
Probe.line("section hint")
Probe.texts("Quelt3dShaders")
Check.isTrue(not panel.uploadButton:UI_IsEnabled() and not panel.resetButton:UI_IsEnabled())


-- A draw: its programs as the model disassembles them.
local draws = commandsOfFrame(5, function(command) return command.commandType == drawType end)
choose(draws[1])
local shader = PanelProbe.model():getShader()
Check.equal(vertex:GetText(), shader.vertexShaderCode)
Check.equal(fragment:GetText(), shader.fragmentShaderCode)
Check.isTrue(not panel.uploadButton:UI_IsEnabled(), "nothing to upload yet")

-- A failing vertex text behind a multi-byte comment: the message, the faulty bytes underlined, upload kept.
local bad = "// \195\188ber\nmov op, va0\nmov v0, vq1\n"
vertex:SetText(bad)
Probe.settle()
Check.isTrue(panel.uploadButton:UI_IsEnabled(), "an edit can be uploaded")
panel:handleUpload()
Probe.settle()
Check.isTrue(panel.errorLabel:UI_IsShown(), "the error line shows")
Probe.line("error " .. panel.errorLabel:GetLabelText())
Probe.line("section error")
Probe.texts("Quelt3dShaders")
local faulty = string.find(bad, "vq1", 1, true) - 1
Check.equal(vertex:GetIndicatorValueAt(0, faulty), 1, "the faulty text is underlined")
Check.equal(vertex:GetIndicatorValueAt(0, 0), 0, "the comment is not")
Check.isTrue(panel.uploadButton:UI_IsEnabled(), "upload stays enabled")

-- Fixed (line ends typed as "\r") and uploaded: no error, the command marked, the picture replayed.
local simulator = rendering.simulatorView
local oldImage = simulator.image
vertex:SetText("mov op, va0\rmov v0, va1.zyxw\r")
panel:handleUpload()
PanelProbe.waitReplay()
Check.isTrue(not panel.errorLabel:UI_IsShown(), "the error line went")
Check.equal(vertex:GetIndicatorValueAt(0, faulty), 0, "the underline went")
Check.isTrue(PanelProbe.model():isShaderForCommandModified(draws[1]), "the command is edited")
Check.isTrue(Waiting.on(function() return simulator.image ~= nil and simulator.image ~= oldImage end), "replayed")
Probe.line("section edited")
Probe.rows("Quelt3dRendering")
Check.isTrue(not panel.uploadButton:UI_IsEnabled() and panel.resetButton:UI_IsEnabled())
-- Copying the selected row from the list keeps the mark.
Check.isTrue(Harness.click(Probe.node("quelt3Dcommands/treeDisplay"), 40, 4), "the click reached the list")
Check.isTrue(PanelProbe.chooseCommand(rendering, draws[1]), "the edited draw is listed")
PeliscaApp.clipboardManager:doCopy()
Probe.line("copied " .. tostring(PeliscaApp.clipboardManager.copyItems and PeliscaApp.clipboardManager.copyItems.text))
PanelProbe.waitReplay()

-- Another draw: typing, then undoing back to the recorded text, disables upload.
choose(draws[2])
local recorded = vertex:GetText()
Check.isTrue(Harness.click(vertex:GetAsNode(), 60, 8), "the click reached the editor")
Probe.settle()
vertex:GoToPosition(0)
Check.isTrue(Harness.type("x"), "the typing reached a window")
Probe.settle()
Check.isTrue(vertex:GetText() ~= recorded, "typed into the editor")
Check.isTrue(panel.uploadButton:UI_IsEnabled(), "the typed text can be uploaded")
vertex:Undo()
Probe.settle()
Check.equal(vertex:GetText(), recorded)
Check.isTrue(not panel.uploadButton:UI_IsEnabled(), "undone to the recorded text")

-- Component naming: an unedited program is disassembled again, an edited one keeps its text.
local preferences = PeliscaApp.preferences
choose(draws[3])
local rgba = fragment:GetText()
preferences:set("Quelt3dProgramEditor.fragmentComponents", "xyzw")
Probe.settle()
Check.isTrue(fragment:GetText() ~= rgba, "re-disassembled: " .. fragment:GetText())
choose(draws[1])
local edited = vertex:GetText()
preferences:set("Quelt3dProgramEditor.fragmentComponents", "rgba")
Probe.settle()
Check.equal(vertex:GetText(), edited, "the edit keeps its text")

-- A second run and back: the edit's failing text, its scroll and error come back.
local long = string.rep("// a line to scroll by\n", 120) .. bad
vertex:SetText(long)
panel:handleUpload()
Probe.settle()
local message = panel.errorLabel:GetLabelText()
vertex:SetScrollPosition(60)
Probe.settle()
local scrolled = vertex:GetScrollPosition()
Check.isTrue(scrolled > 0, "the editor scrolled")
local first = PanelProbe.run()
Check.isTrue(Probe.open(os.getenv("PROBE_SECOND_CAPTURE")), "the capture opened again")
Check.isTrue(Probe.waitRuns(2, 30), "a second run")
PeliscaApp.runManager:setCurrentRun(PeliscaApp.runManager.runs[2].id)
Probe.settle()
Check.isTrue(panel.runId ~= first.id, "the editor shows the second run")
PeliscaApp.runManager:setCurrentRun(first.id)
Probe.settle()
Check.equal(vertex:GetText(), long, "the edit came back")
Check.equal(vertex:GetScrollPosition(), scrolled, "at its scroll position")
Check.equal(panel.errorLabel:GetLabelText(), message)
Check.isTrue(panel.errorLabel:UI_IsShown(), "with its error line")

-- Select All and Copy in the focused editor, by their keys in the editor's focused tab.
local Workspace = require "qellua.qelWorkspace"
Workspace.SetFocusedTabPanel(Workspace.FindFirstTabByType("Quelt3dShaders"):GetID())
vertex:GetAsNode():UI_GainKeyboardFocus(0)
vertex:SetFocus(true)
Probe.settle()
Check.isTrue(panel:isSelectAllEnabled(), "select all with an editor focused")
local control = require("qelui.Keyboard").modkey_CMD
Check.isTrue(Harness.key("a", control), "a window took Select All")
Check.isTrue(Waiting.on(function() return panel:isCopyEnabled() end), "copy of the selection")
Check.isTrue(Harness.key("c", control), "a window took Copy")
Probe.settle()
fragment:SelectAll()
fragment:Paste()
Check.equal(fragment:GetText(), vertex:GetText(), "the copy held the vertex editor's whole text")

-- The hint's link brings the rendering tab, hidden, to the front.
choose(clears[1])
Check.isTrue(panel.infoSheet:UI_IsShown(), "the hint shows")
require("ui.WorkspaceUtils").closeTab("Quelt3dRendering")
Check.isTrue(Waiting.on(function() return not select(2, Workspace.TabIsShown("Quelt3dRendering")) end),
  "the rendering tab hidden")
panel.infoSheet.linkFunctions[1]()
Check.isTrue(Waiting.on(function() return select(2, Workspace.TabIsShown("Quelt3dRendering")) end),
  "the link brought the rendering tab to the front")
Check.isTrue(Harness.grab(os.getenv("PROBE_PICTURE")), "the window was grabbed")
Probe.line("done")
