-- Why a feature has no data for a run, and what the user must change: problem texts per feature.
require "util.InheritanceUtils"

local TelemetryMetadata = extends(nil)

local localizer = PeliscaApp.localizer

local function text(key, ...)
  return localizer:localString(key, ...)
end

local updateRuntimeKey = "$$$/tavrel/app/TelemetryMetadata/UpdateRuntime=Update to Vintar Player {1}/Zarn {2} or newer."
local brokenCpuPlayer = {11, 4, 402, 265}

function TelemetryMetadata:init(run)
  self.run = run
end

function TelemetryMetadata:isReady()
  return self.run.runData.numFrames > 0
end

-- Whether the telemetry version is below major.minor.
function TelemetryMetadata:isTelemetryBelow(major, minor)
  local haveMajor, haveMinor = self.run.runData:getTelemetryVersion()
  return haveMajor < major or (haveMajor == major and haveMinor < minor)
end

-- The player version against a list of parts, compared numerically in order (missing parts count as 0):
-- -1, 0 or 1.
function TelemetryMetadata:comparePlayerVersion(parts)
  local have = self.run.runData.playerVersionArray or {}
  for i = 1, math.max(#parts, #have) do
    local a, b = tonumber(have[i]) or 0, parts[i] or 0
    if a ~= b then
      return a < b and -1 or 1
    end
  end
  return 0
end

-- Runs a list builder only once the run has frames.
local function problems(build)
  return function(self)
    local list = {}
    if self:isReady() then
      build(self, list)
    end
    return list
  end
end

local function addDetailedMetricsProblems(self, list)
  if self:isTelemetryBelow(1, 7) then
    list[#list + 1] = text(updateRuntimeKey, 11.4, 3.4)
  elseif not self:isTelemetryBelow(3, 0) and not self.run.runData.detailedMetricsStarted then
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/MustOptIn=Compile your application with the -advanced-telemetry option.")
  end
end

local function reported(self, setting)
  return self.run.runData.telemetrySettings[setting] == true
end

local function addZQ3Problem(self, list, key)
  if not self.run.runData.zq3 then
    list[#list + 1] = text(key)
  end
end

TelemetryMetadata.getProblems_detailedMetrics = problems(addDetailedMetricsProblems)

TelemetryMetadata.getProblems_cpuUsage = problems(function(self, list)
  if self.run.runData.hasCPUUsageData and self:comparePlayerVersion(brokenCpuPlayer) == 0 then
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/CpuUsageBroken=Timing is not accurate because of a bug in this version of Vintar Player/Zarn.")
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/SwitchOffCpuOrUpgrade=Disable \"CPU Usage\" and start a new session, or update Vintar Player/Zarn.")
  end
end)

TelemetryMetadata.getProblems_sampler = problems(function(self, list)
  local data = self.run.runData
  if data.numPackages > 0 then
    return
  end
  addDetailedMetricsProblems(self, list)
  if data.samplerUnavailable then
    list[#list + 1] = text("$$$/tavrel/app/SamplerPanel/NoSamplerInAppMessage=Package your application with the -sampler option.")
  elseif not reported(self, "SamplerEnabled") then
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/EnableSampler=Enable the \"Ombrel Sampler\" setting.")
  end
  addZQ3Problem(self, list, "$$$/tavrel/app/SamplerPanel/SamplerNotAvailableMessage=Profile an application that uses Ombrel 3.")
end)

TelemetryMetadata.getProblems_memoryAllocations = problems(function(self, list)
  local data = self.run.runData
  addDetailedMetricsProblems(self, list)
  if self:comparePlayerVersion({11, 7, 0, 0}) < 0 then
    list[#list + 1] = text(updateRuntimeKey, 11.7, 3.7)
  elseif not data.isDebuggerPlayer and not data.isZarn then
    list[#list + 1] = text("$$$/tavrel/app/MemoryAllocationsPanel/NeedsDebugger=Use a debugger version of Vintar Player.")
  elseif not reported(self, "ScriptObjectAllocationTraces") then
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/EnableMemoryAllocations=Enable the \"Ombrel Memory Allocations\" setting.")
  end
  addZQ3Problem(self, list, "$$$/tavrel/app/SamplerPanel/MemoryAllocationsNotAvailableMessage=Profile an application that uses Ombrel 3.")
end)

TelemetryMetadata.getProblems_displayListDetails = problems(function(self, list)
  addDetailedMetricsProblems(self, list)
  if not self:isTelemetryBelow(0, 6) and not reported(self, "DisplayObjectCapture") then
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/EnableDisplayObjectDetails=Enable the \"DisplayList Rendering Details\" setting.")
  end
end)

TelemetryMetadata.getProblems_quelt3dRecording = problems(function(self, list)
  addDetailedMetricsProblems(self, list)
  if not reported(self, "Quelt3DCapture") then
    list[#list + 1] = text("$$$/tavrel/app/TelemetryMetadata/EnableQuelt3D=Enable the \"Quelt3D Recording\" setting.")
  end
end)

return TelemetryMetadata
