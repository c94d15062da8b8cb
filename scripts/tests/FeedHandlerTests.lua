-- The feed handler and the telemetry manager: new runs, runs let go without a frame, browser start requests, display
-- names and failure alerts.
local Alert = require "qellua.uisupport.Alert"
local AppCmdAttachment = require "commands.AppCmdAttachment"
local Check = require "tests.Check"
local FeedHandler = require "managers.FeedHandler"
local Runs = require "tests.Runs"

-- Runs f with TelemetryRun functions replaced, putting them back even when f fails.
local function withNative(replacements, f)
  local saved = {}
  for name, replacement in pairs(replacements) do
    saved[name] = TelemetryRun[name]
    TelemetryRun[name] = replacement
  end
  local ok, problem = pcall(f)
  for name, original in pairs(saved) do
    TelemetryRun[name] = original
  end
  if not ok then
    error(problem, 0)
  end
end

-- Runs f outside the unit-test environment, where failures show alerts.
local function withAlerts(answers, f)
  local unitTest = UnitTest
  UnitTest = nil
  Alert.reset(answers)
  local ok, problem = pcall(f)
  UnitTest = unitTest
  if not ok then
    error(problem, 0)
  end
end

local function always(result)
  return function()
    return result
  end
end

return {
  {
    name = "a browser run is added, announced and made current; only an active one gets the start requests",
    cases = {
      {name = "no longer active", active = false, sampler = true, sent = 0},
      {name = "active, sampler off", active = true, sampler = false, sent = 2, samplerEnabled = false},
      {name = "active, sampler on", active = true, sampler = true, sent = 3, samplerEnabled = true},
    },
    run = function(case)
      local runManager = Runs.clear()
      local id = Runs.make(3, {{frame = 2, type = "char", name = ".qvx.name", value = "page"}})
      AppCmdAttachment.sent = {}
      local samplerEnabled
      local settingsChanges = 0
      local handle = runManager.listeners:add("settingsChange", function()
        settingsChanges = settingsChanges + 1
      end)
      local config = PeliscaApp.telemetryConfig
      local wasEnabled = config:getEnabled("SamplerEnabled")
      config:setEnabled("SamplerEnabled", case.sampler)
      withNative({isRunActive = always(case.active), enableWebkitSampler = function(_, enabled)
        samplerEnabled = enabled
      end}, function()
        FeedHandler.notifyNewRun(id, nil, false, "webkit")
      end)
      config:setEnabled("SamplerEnabled", wasEnabled)
      runManager.listeners:remove(handle)
      Check.equal(runManager:findAnyRun(id).documentType, "webkit")
      Check.equal(settingsChanges, 1, "statusChange")
      Check.equal(#AppCmdAttachment.sent, case.sent)
      Check.equal(samplerEnabled, case.samplerEnabled)
      if case.sent > 0 then
        Check.equal(AppCmdAttachment.sent[1].requests[1], "{\"method\":\"Timeline.supportsFrameInstrumentation\",\"id\":6}")
        Check.equal(AppCmdAttachment.sent[1].runId, id)
      end
      runManager:updatePendingRuns()
      Check.equal(runManager:currentRun().id, id)
    end,
  },
  {
    name = "a live run whose connection ended without a frame leaves the session list, waiting or shown",
    cases = {
      {name = "waiting for its movie name", values = {}},
      {name = "shown by its movie name", values = {{frame = 2, type = "char", name = ".qvx.name", value = "Orbit"}},
        shown = true},
    },
    run = function(case)
      local runManager = Runs.clear()
      local id = Runs.make(3, case.values)
      runManager:addRun(id)
      if case.shown then
        runManager:updatePendingRuns()
      end
      Check.equal(runManager:findRun(id) ~= nil, case.shown == true, "shown")
      TelemetryRun.closeRun(id)  -- as the native side closes it
      FeedHandler.notifyTelemetryListeners(id, "endedWithoutFrame")
      Check.equal(runManager:findAnyRun(id), nil)
      Check.equal(#runManager.runs + #runManager.pendingRuns, 0)
    end,
  },
  {
    name = "functionNameToString gives text, package, class, function, top-level package and its parent",
    cases = {
      {name = "method", input = {"com.game.ui::Button/click", true},
        out = {"Button.click (com.game.ui)", "com.game.ui", "Button", "click", "com.game", "userOmbrel"}},
      {name = "comma in the package", input = {"a,b::Game/update", true},
        out = {"Game.update (a,b)", "a;b", "Game", "update", "a,b", "userOmbrel"}},
      {name = "runtime class", input = {"Array/push", true},
        out = {"Array.push", "", "Array", "push", "<>", "vintarOmbrel"}},
      {name = "script line", input = {"JS*,http://host/app.js,12,Game,tick", true},
        out = {"Game.tick (app.js:12)", "app.js", "Game", "tick", "app", "userOmbrel"}},
      {name = "script line 0", input = {"JS*,app.js,0,,run", true},
        out = {"run", "app.js", "", "run", "app", "userOmbrel"}},
      {name = "metric", input = {".player.timer", false}, metric = true},
    },
    run = function(case)
      local out = {FeedHandler.functionNameToString(unpack(case.input))}
      if case.metric then
        -- A metric keeps its friendly name; package, class and function are empty.
        Check.same({out[2], out[3]}, {"", ""})
        Check.equal(out[1], out[4])
        return
      end
      Check.same(out, case.out)
    end,
  },
  {
    name = "in the unit-test environment every failure goes to the test harness and no alert is shown",
    run = function()
      Alert.reset()
      local before = #Driver.failures
      FeedHandler.notifyTelemetryListeners(4294967295, "unparsableTelemetryData")
      FeedHandler.notifyTelemetryListeners(4294967295, "unparsableTelemetryData", "/captures/recovered 100%.kvl")
      FeedHandler.notifyTelemetryListeners(4294967295, "telemetryFileOpenVersionMismatch", true)
      FeedHandler.notifyTelemetryListeners(4294967295, "no such event", 1)
      Check.equal(#Alert.shown, 0)
      Check.same({Driver.failures[before + 1], Driver.failures[before + 2], Driver.failures[before + 3],
        Driver.failures[before + 4]},
        {"A new session can't be opened because the telemetry data isn't valid.",
          "A new session can't be opened from \"/captures/recovered 100%.kvl\" because its telemetry data isn't valid.",
          "This file was generated with an older version of Vintar Runtime which is not supported by this version of Pelisca."})
    end,
  },
  {
    name = "failure alerts come one at a time; a session name with % is shown as it is",
    run = function()
      local runManager = Runs.clear()
      local id = Runs.make(3, {{frame = 2, type = "char", name = ".qvx.name", value = "100%25 %d.qvx"}})
      runManager:addRun(id)
      runManager:updatePendingRuns()
      local logged, log = {}, General.log
      General.log = function(text) logged[#logged + 1] = text end
      withAlerts({function()
        FeedHandler.notifyTelemetryListeners(4294967295, "socketNotAvailable", 7934)
        return Alert.ResponseOk
      end, Alert.ResponseOk}, function()
        FeedHandler.notifyTelemetryListeners(4294967295, "socketNotAvailable", 7934)
        FeedHandler.notifyTelemetryListeners(id, "sizeLimitReached")
      end)
      General.log = log
      Check.same(logged, {"Failure while another failure's alert is open: Can't listen for new sessions: Pelisca will "
        .. "be unable to start new sessions because port 7934 is already in use on this machine."})
      Check.equal(#Alert.shown, 2)
      Check.same(Alert.shown[1], {type = Alert.TypeOk, icon = Alert.IconStop, title = "Can't listen for new sessions",
        message = "Pelisca will be unable to start new sessions because port 7934 is already in use on this machine."})
      Check.equal(Alert.shown[2].message, "Stopped the session \"100% %d\" because it reached the file size limit."
        .. " You can set this limit in Preferences.")
      Check.equal(PeliscaApp.telemetryManager.showingFailureDialog, false)
    end,
  },
  {
    name = "failures while an alert is open are logged once a kind, however many come, and again at the next alert",
    cases = {
      {name = "one failure", floods = {{"unparsableTelemetryData", 1}}},
      {name = "a flood of one kind", floods = {{"memoryLimitReached_OpenRefused", 500}}},
      {name = "two kinds interleaved", floods = {{"memoryLimitReached_OpenRefused", 37}, {"unparsableTelemetryData", 12},
        {"memoryLimitReached_OpenRefused", 5}, {"unparsableTelemetryData", 1}}},
    },
    run = function(case)
      local kinds = {}
      local function flood()
        for _, run in ipairs(case.floods) do
          kinds[run[1]] = true
          for _ = 1, run[2] do
            FeedHandler.notifyTelemetryListeners(4294967295, run[1])
          end
        end
        return Alert.ResponseOk
      end
      local logged, log = {}, General.log
      General.log = function(text) logged[#logged + 1] = text end
      withAlerts({flood, flood}, function()
        FeedHandler.notifyTelemetryListeners(4294967295, "socketNotAvailable", 7934)
        FeedHandler.notifyTelemetryListeners(4294967295, "socketNotAvailable", 7934)
      end)
      General.log = log
      local kindCount = 0
      for _ in pairs(kinds) do
        kindCount = kindCount + 1
      end
      Check.equal(#Alert.shown, 2)
      Check.equal(#logged, 2 * kindCount, "lines logged")
    end,
  },
  {
    name = "a browser's refusal is shown with its answer, a file cut inside a value with the bytes not loaded",
    run = function()
      withAlerts({Alert.ResponseOk, Alert.ResponseOk}, function()
        FeedHandler.notifyTelemetryListeners(3, "browserCaptureRefused", "'Timeline.start' wasn't found (100%)")
        FeedHandler.notifyTelemetryListeners(4, "telemetryFileIncomplete", 4294967301)
      end)
      Check.same(Alert.shown, {
        {type = Alert.TypeOk, icon = Alert.IconStop, title = "Can't capture the page",
          message = "The browser refused to start the capture. It answered: 'Timeline.start' wasn't found (100%)"},
        {type = Alert.TypeOk, icon = Alert.IconStop, title = "Incomplete File",
          message = "The file ends inside a value: its last 4294967301 bytes were not loaded."},
      })
    end,
  },
}
