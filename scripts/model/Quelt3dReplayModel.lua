-- The 3D replay of one run as the 3D panels see it: the replay engine, the picture at the selected command, its status and error, and the shader operations.
require "util.InheritanceUtils"
local TableUtils = require "util.TableUtils"

local Quelt3dReplayModel = extends(nil)

local Status = {noRequest = "noRequest", valid = "valid", waiting = "waiting", notFetched = "notFetched",
  fetchFailed = "fetchFailed"}
Quelt3dReplayModel.Status = Status
Quelt3dReplayModel.textureFormatNames = {NONE = "DXT", PVRTC4 = "PVRTC4", ETC1 = "ETC1"}

-- The movie version of runs that have not reported theirs.
local defaultMovieVersion = 17

local function preference(key)
  return PeliscaApp.preferences:get(key)
end

local function isCurrentRun(run)
  local current = PeliscaApp.runManager:currentRun()
  return current ~= nil and current.id == run.id
end

function Quelt3dReplayModel:init(run)
  self.run = run
  self.lastRequestedCommandId = nil
  self.image = nil
  self.renderTarget = nil
  self.renderTargetSurface = nil
  self.imageStatus = Status.noRequest
  self.errorInfo = nil
  self.qvxVersion = nil
  self.compressedTextureFormat = nil
  self.wireFrameMode = preference("Quelt3dSimulator.drawWireframe") == true
  self.userInitiatedRequest = false
  self.suppressNotification = false
  self:handleRunUpdated()
  self.replayEngine = Quelt3DReplayEngine:new(run.id, self.qvxVersion, self.compressedTextureFormat,
    self.wireFrameMode)
  local listeners = PeliscaApp.runManager.listeners
  self.selectionListener = listeners:add("selection", function()
    if isCurrentRun(self.run) then
      self:handleSelectionChanged()
    end
  end)
  self.runUpdatedListener = listeners:add("runUpdated", function()
    if isCurrentRun(self.run) and self:handleRunUpdated() then
      self:seekToCommandId(self.lastRequestedCommandId, true)
    end
  end)
  self.idleListener = function()
    self:handleIdle()
  end
  table.insert(PeliscaApp.idleListeners, self.idleListener)
  self.suppressNotification = true
  self:handleSelectionChanged()
  self.suppressNotification = false
end

-- The engine stops once it is collected.
function Quelt3dReplayModel:destroy()
  self:cancelRequests()
  local position = TableUtils.table_indexOf(PeliscaApp.idleListeners, self.idleListener)
  if position then
    table.remove(PeliscaApp.idleListeners, position)
  end
  local listeners = PeliscaApp.runManager.listeners
  listeners:remove(self.selectionListener)
  listeners:remove(self.runUpdatedListener)
  self.replayEngine = nil
end

function Quelt3dReplayModel:cancelRequests()
  self.replayEngine:cancelAllSeekRequests()
  if self.imageStatus == Status.waiting then
    self.imageStatus = Status.notFetched
  end
end

function Quelt3dReplayModel:getLastRequestedCommandId()
  return self.lastRequestedCommandId
end

function Quelt3dReplayModel:getStatus()
  return self.imageStatus
end

function Quelt3dReplayModel:getCompressedTextureFormat()
  return self.compressedTextureFormat
end

-- The picture; asks for the requested command's replay when nobody has yet, and meanwhile gives the last picture.
function Quelt3dReplayModel:getImage()
  if self.imageStatus == Status.notFetched then
    self.replayEngine:cancelAllSeekRequests()
    self.replayEngine:addSeekRequest(self.lastRequestedCommandId)
    self.imageStatus = Status.waiting
  end
  return self.image
end

function Quelt3dReplayModel:setImageAndNotify(image, renderTarget, renderTargetSurface, status, errorInfo)
  assert(Status[status] == status, "not an image status: " .. tostring(status))
  self.image = image
  self.renderTarget = renderTarget
  self.renderTargetSurface = renderTargetSurface
  self.imageStatus = status
  self.errorInfo = errorInfo
  if not self.suppressNotification then
    PeliscaApp.runManager.listeners:notify("quelt3dReplay", self.userInitiatedRequest)
  end
end

function Quelt3dReplayModel:getProgress()
  return self.replayEngine:getProgress()
end

function Quelt3dReplayModel:setWireFrameMode(flag)
  if flag ~= self.wireFrameMode then
    self.wireFrameMode = flag
    self:seekToCommandId(self.lastRequestedCommandId, true)
  end
end

-- The program of the requested command, its components named as the program editor's preferences say.
function Quelt3dReplayModel:getShader()
  local command = self.lastRequestedCommandId
  if not command then
    return nil
  end
  local shader = self.replayEngine:getShaderForCommand(command,
    preference("Quelt3dProgramEditor.vertexComponents") == "rgba",
    preference("Quelt3dProgramEditor.fragmentComponents") == "rgba")
  if shader then
    shader.commandId = command
  end
  return shader
end

function Quelt3dReplayModel:isShaderForCommandModified(command)
  return self.replayEngine:isShaderForCommandModified(command)
end

function Quelt3dReplayModel:uploadShader(vertexText, fragmentText)
  local command = self.lastRequestedCommandId
  if command then
    return self.replayEngine:uploadShaderForCommand(command, vertexText, fragmentText)
  end
end

function Quelt3dReplayModel:revertShader()
  local command = self.lastRequestedCommandId
  if command then
    self.replayEngine:revertShaderForCommand(command)
  end
end

-- The first and last command of the selected frames, or nil.
function Quelt3dReplayModel:getCommandRangeForSelection(stopAtPresent)
  local run = PeliscaApp.runManager:findRun(self.run.id)
  local navigation = run and run.navigationState
  if navigation and navigation.selectionStart then
    return self.replayEngine:getCommandRangeForSegments(navigation.selectionStart, navigation.selectionEnd,
      stopAtPresent)
  end
  return nil
end

-- The command records of the selected frames and how many of the first stand for state collapsed in 3D standby.
function Quelt3dReplayModel:getCommandsForSelection(detailed)
  local first, last = self:getCommandRangeForSelection(false)
  if last then
    local commands, collapsed = self.replayEngine:getCommandsInRange(first, last, detailed)
    if commands then
      return commands, collapsed
    end
  end
  return {}, 0
end

function Quelt3dReplayModel:handleSelectionChanged()
  local _, last = self:getCommandRangeForSelection(true)
  self:seekToCommandId(last)
end

-- Whether the movie version or the texture format the run asks for changed.
function Quelt3dReplayModel:handleRunUpdated()
  local data = self.run.runData or {}
  local version = data.qvxVersion or defaultMovieVersion
  local format = Quelt3DReplayEngine.NONE
  if data.isIOS then
    format = Quelt3DReplayEngine.PVRTC4
  elseif data.isAndroid then
    format = Quelt3DReplayEngine.ETC1
  end
  local changed = false
  if version ~= self.qvxVersion then
    self.qvxVersion = version
    changed = true
  end
  if format ~= self.compressedTextureFormat then
    self.compressedTextureFormat = format
    changed = true
  end
  return changed
end

-- The picture at the command is fetched by the next getImage; restart replays from a new replay thread.
function Quelt3dReplayModel:seekToCommandId(command, restart, userInitiated)
  self.lastRequestedCommandId = command
  self.userInitiatedRequest = userInitiated or false
  if restart then
    self.replayEngine:restart(self.qvxVersion, self.compressedTextureFormat, self.wireFrameMode)
  end
  if command then
    self:setImageAndNotify(nil, nil, nil, Status.notFetched, self.errorInfo)
  else
    self:setImageAndNotify(nil, nil, nil, Status.noRequest, nil)
  end
end

function Quelt3dReplayModel:setCompressedTextureFormat(format)
  if format ~= self.compressedTextureFormat then
    self.compressedTextureFormat = format
    self:seekToCommandId(self.lastRequestedCommandId, true)
  end
end

-- Takes the replay's result while waiting; a result for another command than the requested one is dropped.
function Quelt3dReplayModel:handleIdle()
  if self.imageStatus ~= Status.waiting then
    return
  end
  local command, image, renderTarget, surface, code, frame, text = self.replayEngine:getNextSeekResult()
  if command == nil or command ~= self.lastRequestedCommandId then
    return
  end
  local errorInfo = code and {code = code, frame = frame, command = text} or nil
  self:setImageAndNotify(image, renderTarget, surface, image and Status.valid or Status.fetchFailed, errorInfo)
end

return Quelt3dReplayModel
