-- The Control tab over live runtimes: an old one takes no commands; a newer one's reported settings set the boxes,
-- and the button and the Sampler box send their commands, which the runtime answers with its new state.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")
local Check = require "tests.Check"

local function node(name)
  return Probe.node("control/" .. name)
end

-- The run of that name made current once its version arrived.
local function makeCurrent(name)
  local manager = PeliscaApp.runManager
  Session.waitFor(name .. " with its version", function()
    for _, run in ipairs(manager.runs) do
      if run:getDisplayName() == name and run.runData.currentSettings.majorVersion ~= nil then
        manager:setCurrentRun(run.id)
        return true
      end
    end
    return false
  end)
end

-- A click on the control, then the runtime's next block (the profiler writes commands after one) until the
-- runtime received the command.
local function sends(runtime, control, command)
  local before = #runtime.commands()
  Check.isTrue(Harness.click(node(control), 6, 12), "the click reached " .. control)
  runtime.frames(1)
  Session.waitFor(command, function() return #runtime.commands() > before end)
  Check.equal(runtime.commands()[before + 1], command, control)
end

Probe.show("Control")
local old = Session.runtime("old.qvx", {"version=0,5", "start=sampler", "pause=false"})
old.frames(3)
Check.isTrue(Probe.waitRuns(1, 30), "the old runtime became a run")
makeCurrent("old.qvx")
Check.equal(node("pause"):GetLabelText(), "Not available")
for _, name in ipairs({"pause", "3D", "Sampler", "Display Objects"}) do
  Check.equal(node(name):UI_IsEnabled(), false, "version 0.5: " .. name .. " disabled")
end
Check.equal(node("Sampler"):IsChecked(), false, "version 0.5: its report sets no box")
old.stop()

local runtime = Session.runtime("control.qvx",
  {"start=sampler", "start=3D", "enable=displayobjects", "pause=false"})
runtime.frames(3)
Check.isTrue(Probe.waitRuns(2, 30), "the runtime became a run")
makeCurrent("control.qvx")
Session.waitFor("reported settings", function() return node("pause"):GetLabelText() == "Pause" end)
for _, name in ipairs({"3D", "Sampler", "Display Objects"}) do
  Check.equal(node(name):IsChecked(), true, name .. " reported on")
  Check.equal(node(name):UI_IsEnabled(), true, name .. " switchable")
end
Check.equal(node("pause"):UI_IsEnabled(), true, "pause state known")

sends(runtime, "pause", ".player.pause ")
Session.waitFor("paused", function() return node("pause"):GetLabelText() == "Resume" end)
sends(runtime, "pause", ".player.resume ")
Session.waitFor("resumed", function() return node("pause"):GetLabelText() == "Pause" end)
sends(runtime, "Sampler", ".category.stop sampler")
Session.waitFor("sampler stopped", function() return not node("Sampler"):IsChecked() end)
sends(runtime, "Sampler", ".category.start sampler")
Session.waitFor("sampler started", function() return node("Sampler"):IsChecked() end)
Check.equal(#runtime.commands(), 4, "one command a click")
runtime.stop()
print("probe done")
