-- Telemetry files as runs: opening, saving with the runs' saved state, and running script files.
require "qellua.qelOSFileDialogToolkit"
local Alert = require "qellua.uisupport.Alert"
local FailureAlert = require "ui.FailureAlert"
local Logging = require "qellua.qelLogging"

local FileCommands = {}

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local kvl = {description = localString("$$$/tavrel/app/DocumentDescriptionKvl=Pelisca files (.kvl)"), extension = "kvl"}
local lua = {description = "Lua File (.lua)", extension = "lua"}
local rdp = {description = localString("$$$/tavrel/app/DocumentDescriptionRdp=Pelisca files (.rdp)"), extension = "rdp"}
local trace = {description = localString("$$$/tavrel/app/DocumentDescriptionTrace=Chrome files (.trace)"),
               extension = "trace"}
local everything = localString("$$$/tavrel/app/DocumentDescriptionAll=Everything")

FileCommands.filterList = {kvl, lua, rdp, trace}
FileCommands.allFormatsFilter = {{description = everything, extension = "kvl;rdp;trace"}, kvl, rdp, trace}
FileCommands.allFormatsFilterNoWebkit = {{description = everything, extension = "kvl"}, kvl}
FileCommands.scriptFilterList = {lua}
FileCommands.kvlFilterList = {kvl}
FileCommands.rdpFilterList = {rdp}

-- Callers use both FileCommands.f(...) and FileCommands:f(...): the module itself as first argument is dropped.
local function arguments(first, ...)
  if first == FileCommands then
    return ...
  end
  return first, ...
end

local function runManager()
  return PeliscaApp.runManager
end

local function frameCount(run)
  return (TelemetryRun.numberOfFrames(run.id))
end

local function runOf(runId)
  return runId and runManager():findRun(runId) or runManager():currentRun()
end

function FileCommands.invokeFileOpenDialog(...)
  local filterList, title, allowMultipleFiles, addToRecent, customDocPathKey = arguments(...)
  return qelOSFileDialogToolkit.doOpenFileDialog({
    filters = filterList or {}, documentPath = "", customDocPathKey = customDocPathKey or "", windowTitle = title,
    allowMultipleFiles = allowMultipleFiles or false, addToRecent = true,
  })
end

function FileCommands.invokeFileSaveAsDialog(...)
  local filterList, title, documentName, addToRecent, customDocPathKey = arguments(...)
  return qelOSFileDialogToolkit.doSaveAsFileDialog({
    filters = filterList or {}, documentPath = "", customDocPathKey = customDocPathKey or "", windowTitle = title,
    addToRecent = true,
    documentName = documentName or localString("$$$/tavrel/app/DocumentSaveDefaultName=Untitled"),
  })
end

-- The open run of the file at the path: the run opened from it or last saved to it, when the file is still as the run
-- left it (another file put under its name, or the file written into since, is opened as what it now holds).
local function openRunOf(path)
  for _, run in ipairs(runManager().runs) do
    if run.savedAs == path and TelemetryRun.checkFileAt(run.id, path) then
      return run
    end
  end
  return nil
end

-- The ids of the runs the file gives: the open run of that file, else those read from it; for a trace read in part,
-- why its end was not loaded; and for a file that could not be opened (missing, unreadable, no regular file, too many
-- files open), the system's reason. Only regular files are read, without waiting on a named pipe or a device.
local function runIdsOf(path)
  local open = openRunOf(path)
  if open then
    return {open.id}
  end
  local ids, _, unreadEnd, notOpened = Telemetry.openTelemetryFile(path)
  return ids or {}, unreadEnd, notOpened
end

-- What a file gave is told as the telemetry failures are: a file that could not be opened with the reason, a trace
-- whose sessions were all too short to keep yields none (a broken one is no valid telemetry), and one read in part
-- says that its end was not loaded.
local function tellWhatTheFileGave(file, kept, unreadEnd, notOpened)
  local telemetry = PeliscaApp.telemetryManager
  local title = localString("$$$/tavrel/app/TelemetryManager/CantOpenFileDialogTitle=Can't open file")
  if notOpened then
    telemetry:notifyFailure(title, localString("$$$/tavrel/app/DocumentOpenFailed=\"{1}\" could not be opened: {2}.",
      file, notOpened))
  elseif kept then
    telemetry:notifyFailure(localString("$$$/tavrel/app/TelemetryManager/IncompleteFileDialogTitle=Incomplete File"),
      localString("$$$/tavrel/app/DocumentOpenTraceIncomplete=The trace \"{1}\" breaks off before its end: the "
        .. "events from where it breaks on were not loaded.", file))
  elseif unreadEnd then
    telemetry:notifyTelemetryListeners(-1, "unparsableTelemetryData", file)
  else
    telemetry:notifyFailure(title, localString("$$$/tavrel/app/DocumentOpenTraceTooShort=A new session can't be "
      .. "opened from \"{1}\" because none of its threads holds 10 ms of spans.", file))
  end
end

-- Opens the files (asking for them without a path) as runs; the last run kept becomes current.
function FileCommands.openFile(...)
  local path = arguments(...)
  local title = localString("$$$/tavrel/app/DocumentOpenFile=Open File")
  local paths = {path}
  if not path then
    local filters = General.isWebkitEnabled() and FileCommands.allFormatsFilter or FileCommands.allFormatsFilterNoWebkit
    local chosen
    chosen, paths = FileCommands.invokeFileOpenDialog(filters, title, true)
    if not chosen then
      return false
    end
  end
  collectgarbage("collect")
  local last
  local trivial = {}
  local told = {}
  for _, file in ipairs(paths) do
    local kept, left = false, false
    local ids, unreadEnd, notOpened = runIdsOf(file)
    for _, id in ipairs(ids) do
      local run = runManager():findRun(id)
      if run and run.documentType == "tracing" and TelemetryRun.isTrivial(id) then
        trivial[#trivial + 1] = run
        left = true
      elseif run then
        PeliscaApp.recentFilesManager:addRecentFile(file)
        run.frameCountWhenLastSaved = frameCount(run)
        run.savedAs = file
        run.navigationState:scrollFrameIntoView(1)
        last = id
        kept = true
      end
    end
    if unreadEnd or notOpened or (left and not kept) then
      told[#told + 1] = {file = file, kept = kept, unreadEnd = unreadEnd, notOpened = notOpened}
    end
  end
  if #trivial > 0 then
    runManager():closeRuns(trivial)
  end
  for _, file in ipairs(told) do
    tellWhatTheFileGave(file.file, file.kept, file.unreadEnd, file.notOpened)
  end
  if last == nil then
    return false
  end
  runManager():setCurrentRun(last)
  return true
end

-- A save that failed or was refused is told once: to the test harness in unit tests, else in an alert.
local function tellSaveFailure(message)
  FailureAlert.tell(localString("$$$/tavrel/app/DocumentSaveErrorTitle=Error"), message)
end

-- A run whose capture file could not be written whole is refused, told what a save would lose: the file holds only
-- its start, while the run keeps everything in memory.
local function refusedAsCut(run)
  local cut, kept = TelemetryRun.isCaptureCut(run.id)
  if not cut then
    return false
  end
  local message = localString("$$$/tavrel/app/DocumentSaveCaptureCut=This run cannot be saved: writing its capture " ..
    "file failed after {1} bytes, so a saved file would lack everything the run received after them. The run stays " ..
    "open with all of its data.", string.format("%d", kept))
  tellSaveFailure(message)
  return true
end

-- What a runtime session's file records besides its stream: the selection and the 3D standby state.
local function metadataOf(run)
  if run.documentType ~= "vintar" then
    return nil
  end
  local navigation = run.navigationState
  local startedIn, exited, exitTime = TelemetryRun.get3DStandbyModeInfo(run.id)
  return {
    [".tlm.optimize.selectionStart"] = navigation.selectionStart or false,
    [".tlm.optimize.selectionEnd"] = navigation.selectionEnd or false,
    [".tlm.optimize.startedIn3DStandbyMode"] = startedIn,
    [".tlm.optimize.threeDStandbyModeHasExited"] = exited,
    [".tlm.optimize.exit3DStandbyModeTime"] = exitTime,
  }
end

-- The file is written whole, its metadata with it, or not at all: a save that reports success wrote everything.
function FileCommands.doSave(...)
  local run, path = arguments(...)
  if refusedAsCut(run) then
    return false
  end
  -- A target the file system refuses gives its reason; anything else that raises fails the save like any other.
  local written, saved, _, reason = pcall(TelemetryRun.saveTelemetryFile, run.id, path, metadataOf(run))
  if not written then
    Logging.doLogMessage(tostring(saved))
    saved = false
  end
  if not saved then
    local message = reason and localString("$$$/tavrel/app/DocumentSaveFailedMessage=\"{1}\" could not be saved: {2}.",
      path, reason) or localString("$$$/tavrel/app/DocumentSaveErrorMessage=An error occurred while saving. Please " ..
      "make sure that the file you are writing to is not in use by another application, and that you have " ..
      "sufficient permissions to write to this location.")
    tellSaveFailure(message)
  end
  return saved and true or false
end

local function noteSaved(run, path)
  run.savedAs = path
  run.frameCountWhenLastSaved = frameCount(run)
  runManager().listeners:notify("currentRun", run.id)
end

function FileCommands.saveAsFile(...)
  local runId, path = arguments(...)
  local run = runOf(runId)
  if not run then
    return nil
  end
  if refusedAsCut(run) then
    return false
  end
  if not (PeliscaApp.isUnitTestEnvironment and path) then
    local filters = run.documentType == "webkit" and FileCommands.rdpFilterList or FileCommands.kvlFilterList
    local chosen
    chosen, path = FileCommands.invokeFileSaveAsDialog(filters,
      localString("$$$/tavrel/app/DocumentSaveFile=Save File"), run:getDisplayNameNoSuffix())
    if not chosen then
      return false
    end
  end
  local saved = FileCommands.doSave(run, path)
  if saved then
    noteSaved(run, path)
    PeliscaApp.recentFilesManager:addRecentFile(path)
  end
  return saved
end

function FileCommands.save(...)
  local runId = arguments(...)
  local run = runOf(runId)
  if not run then
    return nil
  end
  -- A name that no longer leads to the run's file (another save or program replaced it) is not written over unasked:
  -- the save dialog asks where to, and before it replaces a file.
  if not run:hasItsFileNow() then
    return FileCommands.saveAsFile(run.id)
  end
  local saved = FileCommands.doSave(run, run.savedAs)
  if saved then
    noteSaved(run, run.savedAs)
  end
  return saved
end

-- Whether the run (the current one without one) gained frames since it was opened or saved, or its file is no longer
-- its own.
function FileCommands.enableSave(...)
  local run = arguments(...) or runManager():currentRun()
  return run ~= nil and run:isDirty()
end

-- A script that does not load (a syntax error, a file that cannot be read) is not run; the user is told why, with the
-- file and the line, since normal runs' assert would pass loadfile's nil on.
function FileCommands.runScript()
  local chosen, paths = FileCommands.invokeFileOpenDialog(FileCommands.scriptFilterList, "Select Lua Script", false)
  if not chosen or not paths[1] then
    return
  end
  local chunk, problem = loadfile(paths[1])
  if not chunk then
    Logging.doLogMessage("Script not run: " .. tostring(problem))
    Alert.Show(Alert.TypeOk, Alert.IconStop, localString("$$$/tavrel/app/RunScriptErrorTitle=Script Not Run"),
      localString("$$$/tavrel/app/RunScriptLoadError=The script was not run: {1}", tostring(problem)))
    return
  end
  chunk()
end

function FileCommands.runTestTelemetry()
  assert(loadfile(DEBUG_ROOT .. "testdata/LoadTelemetry.lua"))()
end

return FileCommands
