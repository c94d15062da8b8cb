-- The replay model of RUN (the library scene of ReplayEngineScriptTest) under telemetry-script --app, driven as the 3D
-- panels drive it: statuses as frames are selected and pictures arrive, run updates, wire frame, shaders and edits.
local Check = require "tests.Check"

local Model = require "model.Quelt3dReplayModel"
local Status = Model.Status

local runManager = PeliscaApp.runManager
local run = runManager:findRun(RUN)
local navigation = run.navigationState
navigation.lastSegment = 6

local model = run:getQuelt3dReplayModel()

-- The user-initiated flags of the model's notifications since the last call.
local notified = {}
runManager.listeners:add("quelt3dReplay", function(userInitiated)
  table.insert(notified, userInitiated)
end)
local function notifications()
  local all = notified
  notified = {}
  return all
end

-- Idle ticks until the model has the picture it asked for (a minute at most); the statuses met on the way.
local function fetch()
  local statuses = {}
  model:getImage()
  table.insert(statuses, model:getStatus())
  local deadline = Driver.now() + 60
  while model:getStatus() == Status.waiting and Driver.now() < deadline do
    Driver.run(0.005)
    Driver.idle()
  end
  table.insert(statuses, model:getStatus())
  return statuses
end

return {
  {name = "a new model replays version 17 without a format, and nothing before a frame is selected", run = function()
    Check.equal(model:getStatus(), Status.noRequest)
    Check.equal(model.qvxVersion, 17)
    Check.equal(model:getCompressedTextureFormat(), Quelt3DReplayEngine.NONE)
    Check.equal(model:getLastRequestedCommandId(), nil)
    Check.equal(model:getImage(), nil)
    Check.equal(model:getShader(), nil)
    Check.same({model:getCommandsForSelection(false)}, {{}, 0})
  end},

  {name = "selecting a frame asks for its last present, fetched on the idle ticks", run = function()
    navigation:setSelection(2, 2)
    Check.equal(model:getLastRequestedCommandId(), 13)
    Check.equal(model:getStatus(), Status.notFetched)
    Check.same(notifications(), {false})
    Check.same(fetch(), {Status.waiting, Status.valid})
    Check.same(notifications(), {false})
    local image = model:getImage()
    Check.equal(image.image:GetWidth(), 32)
    Check.equal(model.renderTarget, -1)
    Check.equal(model.renderTargetSurface, -1)
    Check.equal(model.errorInfo, nil)
    Check.equal(model:getProgress(), 1)
    local commands, collapsed = model:getCommandsForSelection(false)
    Check.equal(#commands, 3)
    Check.same(commands[3], {id = 13, commandType = Quelt3DReplayEngine.kCmd_Context3D_present,
      dump = "Context3D.present()"})
    Check.equal(collapsed, 0)
  end},

  {name = "a user's seek is told as such; the previous picture stays while waiting", run = function()
    local previous = model:getImage()
    model:seekToCommandId(12, false, true)
    Check.same(notifications(), {true})
    Check.equal(model:getImage(), nil)
    Check.same(fetch(), {Status.waiting, Status.valid})
    Check.equal(model.renderTarget, 0)
    Check.isTrue(model:getImage() ~= previous)
  end},

  {name = "a late result for another command is dropped", run = function()
    local engine = model.replayEngine
    local results = {{12, "stale", 0, -1}}
    model.replayEngine = {
      cancelAllSeekRequests = function() end,
      addSeekRequest = function() end,
      getNextSeekResult = function() return unpack(table.remove(results, 1) or {}) end,
    }
    model:seekToCommandId(15)
    model:getImage()
    Driver.idle()
    Check.equal(model:getStatus(), Status.waiting)
    table.insert(results, {15, "fresh", 0, -1})
    Driver.idle()
    Check.equal(model:getStatus(), Status.valid)
    Check.equal(model:getImage(), "fresh")
    model.replayEngine = engine
  end},

  {name = "a replay error of the selected frame", run = function()
    model:seekToCommandId(31)
    fetch()
    Check.same(model.errorInfo, {code = model.errorInfo.code, frame = 6, command = "Texture(1).upload(BGRA32, 9)"})
    Check.isTrue(model.errorInfo.code ~= 0)
    model:seekToCommandId(30)
    Check.equal(model.errorInfo.frame, 6, "kept until the next picture")
  end},

  {name = "cancelling takes a wait back to not fetched", run = function()
    model:seekToCommandId(21)
    model:getImage()
    Check.equal(model:getStatus(), Status.waiting)
    model:cancelRequests()
    Check.equal(model:getStatus(), Status.notFetched)
    Check.same(fetch(), {Status.waiting, Status.valid})
  end},

  {name = "the programs of the requested command", run = function()
    model:seekToCommandId(13)
    Check.equal(model:getShader(), nil)
    model:seekToCommandId(29)
    local shader = model:getShader()
    Check.equal(shader.commandId, 29)
    Check.equal(shader.vertexShaderCode, "//vertex program (vuld 1)\nmov op, va0\nmov v0, va1\n")
    Check.equal(shader.fragmentShaderCode, "//fragment program (vuld 1)\nmov oc, v0.bgra\n")
    Check.equal(shader.isModified, false)
  end},

  {name = "uploads, their errors, and revert", run = function()
    model:seekToCommandId(12)
    local failed = model:uploadShader("bogus op, va0\n", "mov oc, v0\n")
    Check.isTrue(failed.errorCode ~= 0)
    Check.equal(failed.shaderType, Quelt3DReplayEngine.kShaderType_Vertex)
    Check.equal(model:isShaderForCommandModified(12), false)
    local edited = "mov op, va0\nmov v0, va1.zyxw\n"
    Check.equal(model:uploadShader(edited, "mov oc, v0\n").errorCode, 0)
    Check.equal(model:isShaderForCommandModified(15), true)
    Check.equal(model:getShader().vertexShaderCode, edited)
    model:seekToCommandId(12, true)
    Check.same(fetch(), {Status.waiting, Status.valid})
    model:revertShader()
    Check.equal(model:isShaderForCommandModified(12), false)
    Check.equal(model:getShader().isModified, false)
  end},

  {name = "formats by platform and the movie version follow run updates", cases = {
    {name = "iOS", isIOS = true, format = Quelt3DReplayEngine.PVRTC4},
    {name = "Android", isAndroid = true, format = Quelt3DReplayEngine.ETC1},
    {name = "a version", qvxVersion = 20, format = Quelt3DReplayEngine.NONE, version = 20},
    {name = "nothing", format = Quelt3DReplayEngine.NONE},
  }, run = function(case)
    local data = run.runData
    data.isIOS, data.isAndroid, data.qvxVersion = case.isIOS, case.isAndroid, case.qvxVersion
    model:seekToCommandId(13)
    model:getImage()
    notifications()
    runManager.listeners:notify("runUpdated", RUN)
    Check.equal(model:getCompressedTextureFormat(), case.format)
    Check.equal(model.qvxVersion, case.version or 17)
    Check.equal(model:getStatus(), Status.notFetched, "replayed again")
    Check.same(fetch(), {Status.waiting, Status.valid})
  end},

  {name = "setting the format or wire frame it has changes nothing", run = function()
    notifications()
    model:setCompressedTextureFormat(model:getCompressedTextureFormat())
    model:setWireFrameMode(model.wireFrameMode)
    Check.same(notifications(), {})
    Check.equal(model:getStatus(), Status.valid)
    model:setWireFrameMode(not model.wireFrameMode)
    Check.same(notifications(), {false})
    Check.same(fetch(), {Status.waiting, Status.valid})
    model:setCompressedTextureFormat(Quelt3DReplayEngine.ETC1)
    Check.equal(model:getStatus(), Status.notFetched)
    Check.same(fetch(), {Status.waiting, Status.valid})
  end},

  {name = "clearing the selection leaves no request and no picture", run = function()
    navigation:setSelection(nil)
    Check.equal(model:getStatus(), Status.noRequest)
    Check.equal(model:getLastRequestedCommandId(), nil)
    Check.equal(model:getImage(), nil)
    Check.equal(model.errorInfo, nil)
  end},

  {name = "a destroyed model leaves the run manager and the idle ticks", run = function()
    local idle = #PeliscaApp.idleListeners
    model:destroy()
    Check.equal(#PeliscaApp.idleListeners, idle - 1)
    notifications()
    navigation:setSelection(3, 3)
    Check.same(notifications(), {})
  end},
}
