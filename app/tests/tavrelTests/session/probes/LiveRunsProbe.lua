-- Runtimes on the port the program printed: a row and the title within two ticks of the movie name, Save only once
-- frames arrived, stop enabled until the runtime disconnects, two runtimes two rows and a middle click closing one, a
-- filtered name dropping another name's run, and the configuration a request gets changing with "CPU Usage".
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"
local DefaultResponder = require "lua.DefaultResponder"
local FileCommands = require "commands.FileCommands"
local Alert = require "qellua.uisupport.Alert"

local manager = PeliscaApp.runManager
local panel = require("panels.config.ConfigurationPanel").instance
local base = "Morvane Pelisca Kesh"

-- The quarter-second ticks: the one that first saw the watched movie name and the one after which the title shows it.
local ticks, watched, nameTick, titleTick = 0, nil, nil, nil
local poll = panel.pollCurrentRun
panel.pollCurrentRun = function(self)
  ticks = ticks + 1
  if watched and not nameTick then
    for _, run in ipairs(manager.pendingRuns) do
      if TelemetryRun.getFilteringInfo(run.id) == watched then
        nameTick = ticks
      end
    end
  end
  poll(self)
  if watched and not titleTick and self.title == watched .. " - " .. base then
    titleTick = ticks
  end
end

local aborted = 0
local abort = manager.abortPendingRun
manager.abortPendingRun = function(self, run)
  aborted = aborted + 1
  return abort(self, run)
end

-- The texts of the row menu of row i, shown by a right press and answered by cancelling it.
local function menuOf(i)
  local texts
  Harness.respond(function(d)
    texts = {}
    for _, item in ipairs(d.items or {}) do
      if not item.separator then
        texts[#texts + 1] = item.text
      end
    end
    return nil
  end)
  local view = panel.sessionListView.rows[i].view
  Harness.press(view, 60, 20, 0, "right")
  Harness.release(view, 60, 20, 0, "right")
  DefaultResponder.reset(Harness)
  Check.isTrue(texts ~= nil, "a menu showed")
  return table.concat(texts, "|")
end

Check.equal(Session.printed(Probe.sessions), "")
Check.equal(Session.printed(Probe.title), "title " .. base)

-- One runtime: its row and the title within two ticks of its movie name; Save, and the mark of unsaved frames, once
-- frames arrived.
watched = "Alpha.qvx"
local alpha = Session.runtime("Alpha.qvx")
Session.waitFor("title of Alpha", function() return titleTick ~= nil end)
Check.isTrue(nameTick ~= nil and titleTick - nameTick <= 2,
  string.format("name seen at tick %s, title at tick %s", tostring(nameTick), tostring(titleTick)))
print(string.format("ticks: movie name seen at %d, row and title after %d", nameTick, titleTick))
Check.equal(Session.printed(Probe.sessions), "session 1 1 0 1 Alpha.qvx")
Check.equal(Session.printed(Probe.title), "title Alpha.qvx - " .. base)
local run = manager:currentRun()
Check.isTrue(not FileCommands.enableSave(run), "no Save without frames")
Check.equal(menuOf(1), "Session Info|Close|Save as...")
alpha.frames(5)
Session.waitFor("Alpha's frames", function() return TelemetryRun.numberOfFrames(run.id) > 0 end)
Check.isTrue(FileCommands.enableSave(run), "Save with frames")
Check.equal(Session.printed(Probe.sessions), "session 1 1 0 1 *Alpha.qvx")
Check.equal(Session.printed(Probe.title), "title *Alpha.qvx - " .. base)
Check.equal(menuOf(1), "Session Info|Close|Save|Save as...")

-- Stop stays enabled until the runtime disconnects.
alpha.stop()
Session.waitFor("Alpha's disconnection", function() return not TelemetryRun.isRunActive(run.id) end)
Check.equal(Session.printed(Probe.sessions), "session 1 1 0 0 *Alpha.qvx")

-- Two runtimes, two rows; a middle click closes one.
local beta = Session.runtime("Beta.qvx")
Check.isTrue(Probe.waitRuns(2, 20), "Beta's row")
Check.equal(Session.printed(Probe.sessions), "session 1 1 0 0 *Alpha.qvx\nsession 2 0 0 1 Beta.qvx")
Check.equal(menuOf(2), "Session Info|Close|Close All|Close Others|Save as...")
-- Alpha has unsaved frames: the question before closing it is answered No.
local asked
Harness.respond(function(d)
  asked = d.kind == "alert" and d.message or asked
  return Alert.ResponseNo
end)
Check.isTrue(Harness.click(panel.sessionListView.rows[1].view, 60, 20, 0, "middle"), "the click reached the row")
Session.waitFor("Alpha's row closed", function() return #manager.runs == 1 end)
DefaultResponder.reset(Harness)
Check.isTrue(asked and asked:find("Alpha", 1, true) ~= nil, tostring(asked))
Check.equal(Session.printed(Probe.sessions), "session 1 1 0 1 Beta.qvx")

-- With Beta's name filtered, a runtime of another name gets no row; one of Beta's name does.
Check.isTrue(Harness.click(panel.sessionListView.rows[1].filter, 5, 5), "the click reached the filter")
Check.equal(Session.printed(Probe.sessions), "session 1 1 1 1 Beta.qvx")
local gamma = Session.runtime("Gamma.qvx")
Session.waitFor("Gamma's run dropped", function() return aborted == 1 end)
Check.equal(#manager.runs, 1)
local again = Session.runtime("Beta.qvx")
Check.isTrue(Probe.waitRuns(2, 20), "the second Beta's row")
Check.equal(Session.printed(Probe.sessions), "session 1 1 1 1 Beta.qvx\nsession 2 0 1 1 Beta.qvx")

-- Ticking "CPU Usage" changes what a runtime's request for the configuration gets.
local before = Session.configurationRequest()
Check.isTrue(Harness.click(Probe.node("CPU Usage"), 6, 6), "the click reached the box")
Probe.settle()
local after = Session.configurationRequest()
Check.isTrue(before ~= "" and after ~= "" and before ~= after, "before:\n" .. before .. "\nafter:\n" .. after)
Check.isTrue(Harness.click(Probe.node("CPU Usage"), 6, 6), "the click reached the box again")
Probe.settle()
Check.equal(Session.configurationRequest(), before)

for _, runtime in ipairs{beta, gamma, again} do
  runtime.stop()
end
print("probe done")
