-- The program's bootstrap as telemetry-script --app gives it: PeliscaApp with its managers (the
-- telemetry manager not listening), the feed handler, the preferences passed to the capture side,
-- and unit-test failures recorded in Driver.failures.
require "ApplicationStandIn"

PeliscaApp.clientConfigHandler = nil
PeliscaApp.testingFlags = {}
PeliscaApp.telemetryConfig = require("model.TelemetryConfig"):new()
PeliscaApp.runManager = require("managers.RunManager"):new()
PeliscaApp.telemetryManager = setmetatable({showingFailureDialog = false}, require("managers.TelemetryManager"))

FeedHandler = require "managers.FeedHandler"

local preferences = PeliscaApp.preferences
local gibibyte = 1073741824
Telemetry.startIn3DStandbyMode(preferences:get("TelemetryConfig.quelt3DStandbyEnabled") == true)
Telemetry.setDataLimit(math.floor(preferences:get("General.dataLimit") * gibibyte + 0.5))
Telemetry.setMemoryLimit(math.floor(preferences:get("General.memoryLimit") * gibibyte + 0.5))

function Optimize_notifyClientConfigRequest()
  return PeliscaApp.clientConfigHandler and PeliscaApp.clientConfigHandler() or ""
end

UnitTest = {}
Driver.failures = {}

function Unittests_handleException(message)
  table.insert(Driver.failures, message)
end
