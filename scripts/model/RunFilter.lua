-- Which live runs are shown: child instances only with workers enabled, and only movies of the whitelist when it has any.
require "util.InheritanceUtils"
local TableUtils = require "util.TableUtils"

local RunFilter = extends(nil)

RunFilter.RESULT_WAIT = "wait"
RunFilter.RESULT_ABORT = "abort"
RunFilter.RESULT_COMMIT = "commit"

function RunFilter:init()
  self.whitelistQvxNames = {}
end

-- Once the movie name is known the run is kept or dropped by it; before that an ended run is
-- dropped, and a run whose frames arrive without any metric parsed is kept as it is.
function RunFilter:checkRun(run)
  local data = run.runData
  if data.qvxName then
    if data.parentInstance ~= nil and not PeliscaApp.preferences:get("Workers.enabled") then
      return RunFilter.RESULT_ABORT
    end
    if #self.whitelistQvxNames == 0 or self:isInWhitelist(run) then
      return RunFilter.RESULT_COMMIT
    end
    return RunFilter.RESULT_ABORT
  end
  if not TelemetryRun.isRunActive(run.id) then
    return RunFilter.RESULT_ABORT
  end
  if data.noParsedMetrics then
    return RunFilter.RESULT_COMMIT
  end
  return RunFilter.RESULT_WAIT
end

-- Keeps only the names of movies of the runs still listed.
function RunFilter:refreshWhitelist()
  if #self.whitelistQvxNames == 0 then
    return
  end
  local listed = {}
  for _, run in ipairs(PeliscaApp.runManager.runs) do
    if run.runData.qvxName then
      listed[run.runData.qvxName] = true
    end
  end
  self.whitelistQvxNames = TableUtils.filter(self.whitelistQvxNames, function(name)
    return listed[name]
  end)
end

function RunFilter:addToWhitelist(run)
  local name = run.runData.qvxName
  if name and not self:isInWhitelist(run) then
    table.insert(self.whitelistQvxNames, name)
  end
end

function RunFilter:removeFromWhitelist(run)
  TableUtils.table_removeItem(self.whitelistQvxNames, run.runData.qvxName)
end

function RunFilter:isInWhitelist(run)
  return TableUtils.table_indexOf(self.whitelistQvxNames, run.runData.qvxName) ~= nil
end

return RunFilter
