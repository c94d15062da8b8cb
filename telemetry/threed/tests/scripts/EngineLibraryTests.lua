-- The Quelt3DReplayEngine library over the library scene of ReplayEngineScriptTest (RUN): constants, ranges, command
-- lists, the nearest draw, shaders and their edits, replay results, the number rules, and a closed run last.
local Check = require "tests.Check"

local engine = Quelt3DReplayEngine:new(RUN, 17, Quelt3DReplayEngine.NONE, false)
local nan, huge = 0 / 0, 2 ^ 40

local function pack(...)
  return {n = select("#", ...), ...}
end

-- The engine's next result as a packed list of its seven values, waited for up to a minute.
local function nextResult()
  local deadline = Driver.now() + 60
  repeat
    local result = pack(engine:getNextSeekResult())
    if result[1] ~= nil then
      return result
    end
    Driver.run(0.005)
  until Driver.now() > deadline
  error("no replay result within a minute")
end

local vertexText = "mov op, va0\nmov v0, va1\n"

return {
  {name = "constants are plain numbers, one kCmd_ for each call scripts name", run = function()
    Check.equal(Quelt3DReplayEngine.kCmd_Program3D_upload, 33)
    Check.equal(Quelt3DReplayEngine.kCmd_Context3D_drawTriangles, 10)
    Check.equal(Quelt3DReplayEngine.PVRTC4, 2)
    Check.equal(Quelt3DReplayEngine.kShaderType_Link, 2)
    Check.equal(Quelt3DReplayEngine.kCmd_Context3D_createRectangleTexture, nil)
    local commands = 0
    for name, value in pairs(Quelt3DReplayEngine) do
      if name:sub(1, 5) == "kCmd_" then
        Check.equal(type(value), "number", name)
        commands = commands + 1
      end
    end
    Check.equal(commands, 40)
  end},

  {name = "command ranges of frames", cases = {
    {name = "the setup", 1, 1, false, first = 1, last = 10},
    {name = "a frame", 2, 2, false, first = 11, last = 13},
    {name = "to the last present of frame 3", 2, 3, true, first = 11, last = 16},
    {name = "the frame after the last", 6, 6, true, first = 23, last = 32},
    {name = "a last frame past the recorded ones", 5, 2 ^ 40, false, first = 20, last = 32},
    {name = "no first frame", 0, 2, false},
    {name = "a negative first frame", -3, 2, false},
    {name = "a NaN first frame", nan, 2, false},
    {name = "last before first", 3, 2, false},
    {name = "first past the frames", 7, 7, false},
  }, run = function(case)
    local first, last = engine:getCommandRangeForSegments(case[1], case[2], case[3])
    Check.equal(first, case.first, "first")
    Check.equal(last, case.last, "last")
  end},

  {name = "a range's stop flag must be a boolean", run = function()
    Check.fails(function() engine:getCommandRangeForSegments(1, 1, 1) end, "boolean expected")
  end},

  {name = "command lists", cases = {
    {name = "from 0", 0, 2, ids = {1, 2}},
    {name = "past the last command", 31, 1000, ids = {31, 32}},
    {name = "indexes past 32 bits", 32, huge, ids = {32}},
    {name = "last before first", 10, 5, ids = {}},
  }, run = function(case)
    local list, collapsed = engine:getCommandsInRange(case[1], case[2], false)
    local ids = {}
    for i, entry in ipairs(list) do
      ids[i] = entry.id
    end
    Check.same(ids, case.ids)
    Check.equal(collapsed, 0, "commands collapsed in 3D standby")
  end},

  {name = "command entries carry their type and their text, detailed on request", run = function()
    local plain = engine:getCommandsInRange(3, 4, false)
    Check.same(plain[1], {id = 3, commandType = 33, dump = "Program3D(1).upload(55, 31)"})
    Check.same(plain[2], {id = 4, commandType = 16, dump = "Context3D.setProgram(1)"})
    local detailed = engine:getCommandsInRange(4, 4, true)
    Check.isTrue(detailed[1].dump:find("program") ~= nil, detailed[1].dump)
  end},

  {name = "the nearest draw", cases = {
    {name = "forward", 12, true, draw = 15},
    {name = "backward", 15, false, draw = 12},
    {name = "backward from the first draw", 12, false, draw = 4294967295},
    {name = "forward from the last draw", 29, true, draw = 4294967295},
    {name = "backward from past 32 bits", huge, false, draw = 4294967295},
    {name = "forward from a negative index", -5, true, draw = 12},
  }, run = function(case)
    Check.equal(engine:findClosestCmdDrawTriangles(case[1], case[2]), case.draw)
  end},

  {name = "the program behind a command", cases = {
    {name = "an upload", 3, program = 1, kind = 33},
    {name = "a setProgram", 4, program = 1, kind = 16},
    {name = "a draw, through the setProgram before it", 12, program = 1, kind = 10},
    {name = "a draw of a program uploaded twice: the second upload", 29, program = 2, kind = 10, swapped = true},
    {name = "a clear", 11},
    {name = "a setProgram of no program", 23},
    {name = "a draw after a setProgram of no program", 24},
    {name = "no command", 0},
    {name = "past the last command", 33},
  }, run = function(case)
    local shader = pack(engine:getShaderForCommand(case[1], false, false))
    if not case.program then
      Check.equal(shader.n, 0, "values")
      return
    end
    shader = shader[1]
    Check.equal(shader.programID, case.program)
    Check.equal(shader.commandType, case.kind)
    Check.equal(shader.isModified, false)
    Check.equal(shader.vertexShaderCode, "//vertex program (vuld 1)\nmov op, va0\nmov v0, va1\n")
    Check.equal(shader.fragmentShaderCode,
      "//fragment program (vuld 1)\nmov oc, v0" .. (case.swapped and ".zyxw" or "") .. "\n")
  end},

  {name = "components named r g b a on request", run = function()
    local shader = engine:getShaderForCommand(29, false, true)
    Check.isTrue(shader.fragmentShaderCode:find("v0.bgra", 1, true), shader.fragmentShaderCode)
    Check.fails(function() engine:getShaderForCommand(29, false, 1) end, "boolean expected")
  end},

  {name = "failed uploads store nothing", cases = {
    {name = "a vertex text error", "mov op, va0\nbogus v0, va1\n", "mov oc, v0\n", shaderType = 0},
    {name = "a fragment text error", vertexText, "mov oc,\n", shaderType = 1},
    {name = "programs that do not link", vertexText, "mov oc, v1\n", shaderType = 2},
  }, run = function(case)
    local result = engine:uploadShaderForCommand(12, case[1], case[2])
    Check.isTrue(result.errorCode ~= 0, "error code")
    Check.equal(result.shaderType, case.shaderType)
    Check.equal(type(result.offset), "number")
    Check.equal(type(result.length), "number")
    Check.equal(engine:isShaderForCommandModified(12), false)
  end},

  {name = "an edit: every command of the program sees it until it is reverted", run = function()
    local first, second = "mov oc, v0.zyxw\n", "mov oc, v0.xxxw\n"
    Check.equal(engine:uploadShaderForCommand(12, vertexText, first).errorCode, 0)
    Check.equal(engine:uploadShaderForCommand(4, vertexText, second).errorCode, 0)
    for _, command in ipairs({3, 4, 12, 15}) do
      Check.equal(engine:isShaderForCommandModified(command), true, "command " .. command)
    end
    Check.equal(engine:isShaderForCommandModified(29), false, "another program")
    Check.equal(engine:uploadShaderForCommand(12, "nonsense", second).errorCode ~= 0, true)
    local shader = engine:getShaderForCommand(3, true, true)
    Check.equal(shader.fragmentShaderCode, second, "the text as submitted")
    Check.equal(shader.isModified, true)
    engine:revertShaderForCommand(12)
    Check.equal(engine:isShaderForCommandModified(3), false)
    engine:revertShaderForCommand(12)
    Check.equal(engine:getShaderForCommand(3, false, false).isModified, false)
  end},

  {name = "results: the picture, its target and the latest replay error", run = function()
    engine:addSeekRequest(13)
    local result = nextResult()
    Check.equal(result[1], 13)
    Check.equal(result[2].image:GetWidth(), 32)
    Check.equal(result[2].image:GetHeight(), 32)
    Check.equal(type(result[2].rawImage), "userdata")
    Check.equal(result[3], -1, "render target after a present")
    Check.equal(result[4], -1, "surface")
    Check.equal(result[5], nil, "error code")
    Check.equal(result.n, 7)
    engine:addSeekRequest(31)
    result = nextResult()
    Check.equal(result[1], 31)
    Check.isTrue(result[5] ~= nil and result[5] ~= 0, "error code")
    Check.equal(result[6], 6, "error frame")
    Check.equal(result[6], TelemetryRun.getFrameAtTime(RUN, 80000), "error frame as TelemetryRun numbers frames")
    Check.equal(result[7], "Texture(1).upload(BGRA32, 9)")
    Check.equal(engine:getNextSeekResult(), nil)
  end},

  {name = "an edit changes the picture of its program; a revert gives its bytes back", run = function()
    local folder = os.getenv("TMPDIR") or "/tmp"
    local function picture(name)
      engine:restart(17, Quelt3DReplayEngine.NONE, false)
      engine:addSeekRequest(12)
      local path = folder .. "/" .. name .. ".png"
      Check.equal(nextResult()[2].image:SaveAsPNG(path), true)
      local file = io.open(path, "rb")
      local bytes = file:read("*a")
      file:close()
      return bytes
    end
    local recorded = picture("recorded")
    Check.equal(engine:uploadShaderForCommand(12, vertexText, "mov oc, v0.zyxw\n").errorCode, 0)
    Check.isTrue(picture("edited") ~= recorded, "the edited picture differs")
    engine:revertShaderForCommand(12)
    Check.isTrue(picture("reverted") == recorded, "the reverted picture is the recorded one")
  end},

  {name = "engines: formats 0 to 2, versions as integers, any value as wire frame", run = function()
    Check.fails(function() Quelt3DReplayEngine:new(RUN, 17, 3, false) end, "texture format")
    Check.fails(function() Quelt3DReplayEngine:new(RUN, 17, -1, false) end, "texture format")
    Check.fails(function() engine:restart(17, nan, false) end, "texture format")
    Check.fails(function() Quelt3DReplayEngine:new("run", 17, 0, false) end, "number expected")
    Check.fails(function() engine.getProgress({}) end, "Quelt3DReplayEngine expected")
    Check.equal(RUN, 0)
    local other = Quelt3DReplayEngine:new(nan, 2 ^ 40, 2.5, "yes")
    Check.equal(other:getProgress(), 0)
    Check.equal(other:getCommandRangeForSegments(1, 1, false), 1, "a NaN run id is run 0")
    engine:restart(17.9, Quelt3DReplayEngine.ETC1, nil)
  end},

  {name = "a closed run gives empty results", run = function()
    TelemetryRun.closeRun(RUN)
    Check.equal(engine:getCommandRangeForSegments(1, 1, false), nil)
    Check.equal(engine:getCommandsInRange(1, 3, false), nil)
    Check.equal(engine:findClosestCmdDrawTriangles(12, true), nil)
    Check.equal(select("#", engine:getShaderForCommand(12, false, false)), 0)
    Check.equal(engine:isShaderForCommandModified(12), false)
    Check.equal(engine:uploadShaderForCommand(12, vertexText, "mov oc, v0\n"), nil)
    Check.equal(select("#", engine:revertShaderForCommand(12)), 0)
    engine:addSeekRequest(13)
    local result = nextResult()
    Check.equal(result[1], 13)
    Check.equal(result[2], nil, "image")
  end},
}
