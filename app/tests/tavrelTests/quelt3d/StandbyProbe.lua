-- A runtime streaming 3D calls (session-fake-runtime's capture mode: $STANDBY_CAPTURE's first $STANDBY_SPLIT bytes,
-- the rest when asked) to a program recording in 3D standby: the sheet's standby line, its link leaving standby,
-- then the frame holding the commands that started the recording listed under their group row, which asks the model
-- for no command. Prints "sheet WHEN TEXT" lines and Probe.rows after "section synthetic".
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PanelProbe = require "quelt3d.PanelProbe"
local Session = require "session.probes.Session"

Telemetry.startIn3DStandbyMode(true)
local work = os.getenv("SESSION_PROBE_WORK")
local folder = work .. "/standby"
os.execute(string.format("mkdir -p '%s'", folder))
os.execute(string.format("'%s' %s capture '%s' %s '%s' >>'%s/runtimes.log' 2>&1 &", os.getenv("SESSION_FAKE_RUNTIME"),
  Session.port(), os.getenv("STANDBY_CAPTURE"), os.getenv("STANDBY_SPLIT"), folder, work))
Check.isTrue(Probe.waitRuns(1, 30), "the runtime's run")
PeliscaApp.runManager:setCurrentRun(PeliscaApp.runManager.runs[1].id)
local run = PanelProbe.run()
PanelProbe.waitFrames(2)
Check.isTrue(run.quelt3DStandbyMode, "the run records in 3D standby")
local panel = PanelProbe.openRendering()
local list = panel.commandListView
Probe.select(2)
Probe.line("sheet standby " .. PanelProbe.sheetText(panel))

-- The link leaves standby; the runtime's next frames are recorded, the state collapsed before them.
panel.infoSheet.linkFunctions[1]()
Probe.settle()
Check.isTrue(not run.quelt3DStandbyMode, "the link left standby")
local f = io.open(folder .. "/frames", "w")
f:write("1")
f:close()
PanelProbe.waitFrames(6)
local frame
Check.isTrue(Waiting.on(function()
  for candidate = 2, run.navigationState.lastSegment do
    PanelProbe.select(candidate)
    if list.numDummyCommands > 0 then
      frame = candidate
      return true
    end
  end
  return false
end, 30), "a frame lists the commands that started the recording")
Probe.line("sheet after " .. PanelProbe.sheetText(panel))
local group = list.rowIDtoRow.dummy
list.treeDisplay:OpenRow(group)
Probe.line("section synthetic")
Probe.rows("Quelt3dRendering")

-- The group row asks for no command.
list.treeDisplay:SelectRows({group}, true, true)
Probe.settle()
Check.equal(PanelProbe.model():getLastRequestedCommandId(), nil, "the group row seeks nothing")
f = io.open(folder .. "/end", "w")
f:close()
Probe.line("done")
