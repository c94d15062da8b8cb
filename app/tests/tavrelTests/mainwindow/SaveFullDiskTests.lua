-- Saves on a full disk (a file size limit that starts.sh sets, past which writes fail as on a full disk): Save As onto a
-- new name, onto an existing file, and Save where the file is each write a whole file, frames and records, or tell
-- the file and why and leave the old file as it was (or none).
local Check = require "tests.Check"
local Support = require "mainwindow.Support"
local files = require "dialogs.Support"

local FileCommands = require "commands.FileCommands"

local function shell(command)
  Check.equal(os.execute(command), 0, command)
end

-- The file read anew under a name of its own (a link: the limit allows no copy): its frame count and whether it
-- holds the records of a save.
local function openedAgain(path)
  local copy = Support.folder .. "/reopened.kvl"
  shell(string.format("ln -f %q %q", path, copy))
  Support.closeAll()
  local told, report = {}, Unittests_handleException
  Unittests_handleException = function(message) told[#told + 1] = message end
  local opened = FileCommands.openFile(copy)
  Unittests_handleException = report
  if not opened then
    return 0, false, told
  end
  local run = PeliscaApp.runManager:currentRun()
  local dump = Support.folder .. "/reopened.txt"
  Check.isTrue(TelemetryRun.captureDatabase(run.id, dump), "dumped " .. path)
  local text = files.readFile(dump)
  local recorded = text:find('{n=".tlm.optimize.selectionStart"', 1, true) ~= nil
    and text:find('{n=".tlm.date"', 1, true) ~= nil
  return TelemetryRun.numberOfFrames(run.id), recorded, told
end

local tests = {}

tests[#tests + 1] = {
  name = "a save on a full disk writes a whole file or tells why and leaves the old one",
  cases = {
    {name = "Save As onto a new name"},
    {name = "Save As onto an existing file", older = "older bytes"},
    {name = "Save where the file is", here = true},
  },
  run = function(case)
    local capture = os.getenv("MAINWINDOW_SAVE_LIMIT_CAPTURE")
    if not capture then
      Check.skip("runs through starts.sh under a file size limit")
    end
    local folder = Support.folder .. "/limited"
    shell(string.format("rm -rf %q && mkdir %q && ln %q %q", folder, folder, capture, folder .. "/source.kvl"))
    local source = folder .. "/source.kvl"
    local target = case.here and source or folder .. "/target.kvl"
    if case.older then
      files.writeFile(target, case.older)
    end
    local before = files.readFile(target)
    Support.closeAll()
    Check.isTrue(FileCommands.openFile(source), "opened the capture")
    local run = PeliscaApp.runManager:currentRun()
    local shown = TelemetryRun.numberOfFrames(run.id)

    local told, report = {}, Unittests_handleException
    Unittests_handleException = function(message) told[#told + 1] = message end
    local saved
    if case.here then
      saved = FileCommands.save(run.id)
    else
      saved = FileCommands.saveAsFile(run.id, target)
    end
    Unittests_handleException = report

    local left = (case.here or not (saved or before)) and {"source.kvl"} or {"source.kvl", "target.kvl"}
    Check.same(Support.namesIn(folder), left, case.name .. ": the files in the folder")
    if saved then
      Check.same(told, {}, case.name .. ": told")
      local frames, recorded, opening = openedAgain(target)
      Check.equal(frames, shown, case.name .. ": the frames of the file saved " .. tostring(opening[1]))
      Check.isTrue(recorded, case.name .. ": the file saved holds the capture's date and the save's records")
    else
      Check.same(told, {string.format("\"%s\" could not be saved: File too large.", target)},
        case.name .. ": the user was told which file and why")
      Check.isTrue(files.readFile(target) == before, case.name .. ": the old file is as it was")
      Check.equal(run.savedAs, source, case.name .. ": the session keeps its file")
    end
  end,
}

return tests
