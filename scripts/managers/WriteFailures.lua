-- The settings, layout and workspace files that a user's command could not write, told in one alert when the
-- command ends: the same file failing again, or several files on one full disk, do not stack alerts.
local FailureAlert = require "ui.FailureAlert"

local WriteFailures = {}

-- The failures of the command running now: {path, reason} in order, each file once; nil between commands.
local noted

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

-- A write of the file failed for the system's reason: logged, and told when the command that asked for it ends.
function WriteFailures.note(path, reason)
  path = tostring(path)
  reason = reason and tostring(reason) or localString("$$$/tavrel/app/WriteFailedUnknown=the reason is unknown")
  General.log("Not written: " .. path .. ": " .. reason)
  if noted and not noted.seen[path] then
    noted.seen[path] = true
    noted[#noted + 1] = {path = path, reason = reason}
  end
end

local function tell(title, failures)
  local lines = {}
  for _, failure in ipairs(failures) do
    lines[#lines + 1] = localString("$$$/tavrel/app/SettingsSaveFailedMessage=\"{1}\" could not be saved: {2}.",
      failure.path, failure.reason)
  end
  FailureAlert.tell(title, table.concat(lines, "\n"))
end

-- Runs the work of a command the user gave; the files it could not write are told once after it, under the title,
-- also when it raised. Work within another command's adds to that one's alert.
function WriteFailures.telling(title, work, ...)
  if noted then
    return work(...)
  end
  noted = {seen = {}}
  local results = {pcall(work, ...)}
  local failures = noted
  noted = nil
  if #failures > 0 then
    tell(title, failures)
  end
  if not results[1] then
    error(results[2], 0)
  end
  return unpack(results, 2, table.maxn(results))
end

return WriteFailures
