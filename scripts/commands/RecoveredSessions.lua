-- The sessions kept from a run of Pelisca that ended without saving them (a logout, a crash): told once, on the first
-- idle tick after the start, by their names and the folder that keeps them, with the offer to open them now.
local Alert = require "qellua.uisupport.Alert"
local TableUtils = require "util.TableUtils"

local RecoveredSessions = {}

local namesShown = 10

local function localString(key, ...)
  return PeliscaApp.localizer:localString("$$$/tavrel/app/RecoveredSessions/" .. key, ...)
end

-- The files' names, one a line: the first ten, then how many more.
local function nameLines(paths)
  local lines = {}
  for i, path in ipairs(paths) do
    if i > namesShown then
      lines[#lines + 1] = localString("More=... and {1} more", #paths - namesShown)
      break
    end
    lines[#lines + 1] = string.match(path, "[^/]*$")
  end
  return table.concat(lines, "\n")
end

-- Takes the sessions not told yet; when there are some, tells of them and opens them if the user says so.
function RecoveredSessions.tell()
  local paths, folder = Telemetry.takeRecoveredCaptures()
  if #paths == 0 then
    return
  end
  local answer = Alert.Show(Alert.TypeYesNo, Alert.IconQuestion, localString("Title=Sessions Recovered"),
    localString("Message=Pelisca ended without saving these sessions. They are kept in {1}, where File > Open finds "
      .. "them later:\n\n{2}\n\nOpen them now?", folder, nameLines(paths)))
  if answer ~= Alert.ResponseYes then
    return
  end
  local FileCommands = require "commands.FileCommands"
  for _, path in ipairs(paths) do
    FileCommands.openFile(path)
  end
end

function RecoveredSessions.install()
  local listeners = PeliscaApp.idleListeners
  local function once()
    table.remove(listeners, TableUtils.table_indexOf(listeners, once))
    RecoveredSessions.tell()
  end
  listeners[#listeners + 1] = once
end

return RecoveredSessions
