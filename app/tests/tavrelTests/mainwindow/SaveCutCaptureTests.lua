-- Save As and Save of captures that end inside a value, as a crash, a full disk or a file size limit leaves them: the
-- saved file opens with what the capture showed, frame for frame and value for value.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local files = require "dialogs.Support"

local FileCommands = require "commands.FileCommands"

-- What a file records of itself (its version, its date, where its metadata starts): a save records it in a form of
-- its own, the metadata's.
local function ownRecord(line)
  return line:find('^{n="%.tlm%.') ~= nil
end

-- The line, its count of the metric tree's items less `own` where it holds one.
local function lessOwn(line, own)
  local count, rest = line:match("^(%d+)( top level spans)$")
  if count then
    return (count - own) .. rest
  end
  local head, total = line:match("^(%-+)(%d+) total items$")
  return total and head .. (total - own) .. " total items" or line
end

-- The run's frame count and its database's dump as lines, without the file's record of itself.
local function dumpOf(run)
  local path = Support.folder .. "/cut-dump.txt"
  Check.isTrue(TelemetryRun.captureDatabase(run.id, path), "dumped the run")
  local text, own = files.readFile(path), 0
  for line in text:gmatch("([^\n]*)\n") do
    own = own + (ownRecord(line) and 1 or 0)
  end
  local lines = {TelemetryRun.numberOfFrames(run.id) .. " frames"}
  for line in text:gmatch("([^\n]*)\n") do
    if not ownRecord(line) then
      lines[#lines + 1] = lessOwn(line, own)
    end
  end
  return lines
end

-- The file alone opened as File > Open opens it; its run, or nil when it does not open.
local function open(path)
  Support.closeAll()
  return FileCommands.openFile(path) and PeliscaApp.runManager:currentRun() or nil
end

-- The file at `path` opens with the dump expected.
local function opensAs(path, expected, label)
  local run = open(path)
  Check.isTrue(run, label .. ": opened")
  local found = Support.difference(dumpOf(run), expected)
  Check.isTrue(not found, label .. ": " .. tostring(found))
end

-- The first `length` bytes of the capture under a new name; its path.
local function cutCopy(capture, length, name)
  local path = Support.folder .. "/" .. name .. ".kvl"
  files.writeFile(path, capture:sub(1, length))
  return path
end

local tests = {}

tests[#tests + 1] = {
  -- SAVE_CUT_SEED repeats a run's random cuts.
  name = "captures cut anywhere in their values, saved as and saved, open with the frames and values they showed",
  run = function()
    local seed = tonumber(os.getenv("SAVE_CUT_SEED")) or os.time()
    math.randomseed(seed)
    local captures = {
      {name = "profiled", path = Support.kvl("cut-profiled", 300, true), cuts = {2999, 5003, 5010, 7777}},
      {name = "3D upload", path = Support.kvl("cut-upload", 40, "--3d-upload"), cuts = {}},
      {name = "long value", path = Support.kvl("cut-long", 20, "--long-value"), cuts = {}},
    }
    -- Opening a cut capture tells what was not loaded; the test takes those messages in place of the user.
    local told = {}
    local report = Unittests_handleException
    Unittests_handleException = function(message) told[#told + 1] = message end
    local done, problem = Harness.protected(function()
      for _, capture in ipairs(captures) do
        local bytes = files.readFile(capture.path)
        for _ = 1, 4 do
          capture.cuts[#capture.cuts + 1] = math.random(200, #bytes - 1)
        end
        capture.cuts[#capture.cuts + 1] = #bytes  -- the whole capture
        for _, length in ipairs(capture.cuts) do
          local label = string.format("seed %d, %s cut after %d of %d bytes", seed, capture.name, length, #bytes)
          local source = cutCopy(bytes, length, "cut-source")
          local run = open(source)
          Check.isTrue(run, label .. ": the cut capture opened")
          local shown = dumpOf(run)
          local copy = Support.folder .. "/cut-saved-as.kvl"
          os.remove(copy)
          Check.isTrue(FileCommands.saveAsFile(run.id, copy), label .. ": saved as")
          opensAs(copy, shown, label .. ", its copy")
          run = open(source)
          Check.isTrue(run, label .. ": opened again")
          Check.isTrue(FileCommands.save(run.id), label .. ": saved where it is")
          opensAs(source, shown, label .. ", saved where it is")
        end
      end
      -- The messages come through the event pump, in order: once this one is told, all of them were.
      local last = Support.folder .. "/cut-last.kvl"
      files.writeFile(last, files.readFile(captures[1].path) .. "\10\35")
      open(last)
      Check.isTrue(Waiting.on(function() return told[#told] and told[#told]:find(last, 1, true) end),
        "the messages of the opens were told")
    end)
    Unittests_handleException = report
    Support.closeAll()
    if not done then
      error(problem, 0)
    end
    for _, message in ipairs(told) do
      Check.isTrue(not message:find("isn't valid", 1, true), "seed " .. seed .. ": " .. message)
    end
  end,
}

return tests
