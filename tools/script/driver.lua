-- The script side of telemetry-script: what the native side announces, recorded in Driver, and the
-- names FeedHandler gives until a script replaces it.

Driver.newRuns = {}
Driver.events = {}

FeedHandler = {}

function FeedHandler.notifyNewRun(id, monitor, standby, type)
  table.insert(Driver.newRuns, {id = id, type = type, standby = standby, monitor = monitor ~= nil})
end

function FeedHandler.notifyTelemetryListeners(run, name, value)
  table.insert(Driver.events, {run = run, name = name, value = value})
end

-- The display name is the name itself; its package is the text before the first "::".
function FeedHandler.functionNameToString(name)
  local package = name:match("^(.-)::")
  return name, package, nil, name, package, nil
end

function FeedHandler.valueMetricToString()
  return nil
end

-- One idle tick of the program: each idle listener once.
function Driver.idle()
  for _, listener in pairs(PeliscaApp and PeliscaApp.idleListeners or {}) do
    listener()
  end
end
