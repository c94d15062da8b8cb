-- The sessions kept from a run of Pelisca that ended without saving them (a logout, a crash): told once, on the first
-- idle tick after the start at which those a crash left have been moved, by their names and the folder that keeps
-- them, with the offer to open them now; and those that could not be kept, by where they are and why.
local Alert = require "qellua.uisupport.Alert"
local TableUtils = require "util.TableUtils"

-- `told`: this start has told what it had to.
local RecoveredSessions = {told = false}

local namesShown = 10

local function localString(key, ...)
  return PeliscaApp.localizer:localString("$$$/tavrel/app/RecoveredSessions/" .. key, ...)
end

-- A file's line: its name, and for a capture that writing failed to keep whole, what it holds of what was received.
local function nameLine(path, loss)
  local name = string.match(path, "[^/]*$")
  if not loss then
    return name
  end
  if loss.framesKept then
    return localString("CutLine={1} (writing it failed: it holds {2} of the {3} frames received)", name,
      string.format("%d", loss.framesKept), string.format("%d", loss.framesReceived))
  end
  return localString("CutBytesLine={1} (writing it failed: it holds {2} of the {3} bytes received)", name,
    string.format("%.0f", loss.bytesKept), string.format("%.0f", loss.bytesReceived))
end

-- The files' lines: the first ten, then how many more.
local function nameLines(paths, losses)
  local lines = {}
  for i, path in ipairs(paths) do
    if i > namesShown then
      lines[#lines + 1] = localString("More=... and {1} more", #paths - namesShown)
      break
    end
    lines[#lines + 1] = nameLine(path, losses[path])
  end
  return table.concat(lines, "\n")
end

-- The sessions that could not be kept, one a line: where each is and why it was not kept.
local function notKeptLines(notKept)
  local lines = {}
  for _, capture in ipairs(notKept) do
    lines[#lines + 1] = localString("NotKeptLine={1} ({2})", capture.path, capture.reason)
  end
  return table.concat(lines, "\n")
end

local function tellNotKept(notKept, folder)
  Alert.Show(Alert.TypeOk, Alert.IconStop, localString("NotKeptTitle=Sessions Not Kept"),
    localString("NotKeptMessage=Pelisca ended without saving these sessions and could not keep them in {1}:\n\n{2}\n\n"
      .. "They stay where they are until the system empties its temporary folder. Open them with File > Open and "
      .. "save them elsewhere.", folder, notKeptLines(notKept)))
end

-- Takes the sessions not told yet; tells of those that could not be kept; when some were kept, tells of them and
-- opens them if the user says so. False, doing nothing, while the sessions of earlier runs are still being kept.
function RecoveredSessions.tell()
  local paths, folder, notKept, losses = Telemetry.takeRecoveredCaptures()
  if not paths then
    return false
  end
  RecoveredSessions.told = true
  if #notKept > 0 then
    tellNotKept(notKept, folder)
  end
  if #paths == 0 then
    return true
  end
  local answer = Alert.Show(Alert.TypeYesNo, Alert.IconQuestion, localString("Title=Sessions Recovered"),
    localString("Message=Pelisca ended without saving these sessions. They are kept in {1}, where File > Open finds "
      .. "them later:\n\n{2}\n\nOpen them now?", folder, nameLines(paths, losses or {})))
  if answer == Alert.ResponseYes then
    local FileCommands = require "commands.FileCommands"
    for _, path in ipairs(paths) do
      FileCommands.openFile(path)
    end
  end
  return true
end

function RecoveredSessions.install()
  local listeners = PeliscaApp.idleListeners
  local function once()
    table.remove(listeners, TableUtils.table_indexOf(listeners, once))
    if RecoveredSessions.tell() == false then
      listeners[#listeners + 1] = once
    end
  end
  listeners[#listeners + 1] = once
end

return RecoveredSessions
