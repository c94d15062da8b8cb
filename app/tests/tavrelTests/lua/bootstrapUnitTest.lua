-- The test runs of the program, loaded by the bootstrap in test runs: tvRunTestAutomation starts a unit run
-- (the *Tests.lua files of a suite folder) or a probe (one script), whose cases run as coroutines on the idle
-- ticks; optimize_unit_test_AsynchTestsRunning tells the program when the run has ended and how.
--   unit:  --testtype unit [--testsuite NAME [--testcase ID]]: "FAIL WHERE: MESSAGE", "SKIP WHERE: REASON" per
--          case, then "N passed, N failed";
--   probe: --testtype probe --testsuite SCRIPT.lua [--testcase SECONDS] [FILE]: the script's own prints; a script
--          error is "error MESSAGE"; after SECONDS (120) without progress (Harness.progressed) the run ends with
--          status 5.
-- The program's watchdog keeps the limits, also while a case runs without yielding; it names the case that runs. A
-- limit counts from the last progress: a case beginning or ending, or a script's Harness.progressed().
local CaseRun = require "lua.CaseRun"
local CaseThreads = require "lua.CaseThreads"
local DefaultResponder = require "lua.DefaultResponder"
local HarnessWaits = require "lua.HarnessWaits"
local Runner = require "tests.Runner"
local FileUtils = require "qellua.filesupport.FileUtils"

UnitTest = {}

local run = nil
local isProbe = false
local summaryWritten = false

HarnessWaits.install(Harness)
CaseThreads.install()
-- What comes before the first case (an alert of the start) is answered as the cases' dialogs are.
DefaultResponder.reset(Harness)

local function write(text)
  io.stdout:write(text)
  io.stdout:flush()
end

-- The folders of TEST_ROOT that hold suites: all but the harness's own "lua".
local function suiteFolders(name)
  if name then
    return {TEST_ROOT .. name}
  end
  local folders = {}
  for _, folder in ipairs(FileUtils.GetDirectoriesInDirectory(TEST_ROOT)) do
    if not folder:match("/lua$") then
      folders[#folders + 1] = folder
    end
  end
  return folders
end

-- The case ID selects by position in the run (a number) or by the name of a test or a case.
local function selection(id)
  if id == nil then
    return nil
  end
  return function(entry, position)
    if type(id) == "number" then
      return position == id
    end
    return entry.test.name == id or entry.name == id
  end
end

local function asBodies(entries)
  for _, entry in ipairs(entries) do
    if entry.test then
      local test, case = entry.test, entry.case
      entry.body = function()
        HarnessWaits.reset()
        DefaultResponder.reset(Harness)
        test.run(case)
      end
    end
  end
  return entries
end

local function unitEntries(suite, id)
  local files, missing = {}, {}
  for _, folder in ipairs(suiteFolders(suite)) do
    if not FileUtils.DirExists(folder) then
      missing[#missing + 1] = {where = folder, problem = "no such suite"}
    end
    for _, file in ipairs(FileUtils.GetFilesInDirectory(folder)) do
      if file:match("Tests%.lua$") then
        files[#files + 1] = file
      end
    end
  end
  local entries = Runner.cases(files, selection(id))
  for _, entry in ipairs(missing) do
    table.insert(entries, 1, entry)
  end
  return entries
end

local function probeTally()
  local tally = {passed = 0, failed = 0}
  function tally.fail(_, message)
    tally.failed = tally.failed + 1
    write("error " .. tostring(message) .. "\n")
  end
  function tally.record(where, ok, message)
    if ok then
      tally.passed = tally.passed + 1
    else
      tally.fail(where, message)
    end
  end
  return tally
end

local function probeEntries(script)
  return {{where = script, body = function()
    DefaultResponder.reset(Harness)
    local chunk, problem = loadfile(script)
    if not chunk then
      error(problem, 0)
    end
    chunk()
  end}}
end

function tvRunTestAutomation(reportToDB, testType, testSuite, testCase, player, emailSuffix)
  if testType == "unit" then
    run = CaseRun.new(asBodies(unitEntries(testSuite, testCase)), Runner.newTally(write), Harness.now,
                      Harness.setRunningCase)
  elseif testType == "probe" and testSuite then
    isProbe = true
    Harness.shortenLimit(tonumber(testCase) or 120)
    Probe = require "lua.Probe"
    Harness.recordDrawing(true)
    PeliscaApp.testingFlags.synchronousSelectionUpdates = true
    run = CaseRun.new(probeEntries(testSuite), probeTally(), Harness.now, Harness.setRunningCase)
  else
    run = CaseRun.new({{where = tostring(testType), problem = "no such test type, or no probe script"}},
                      Runner.newTally(write), Harness.now)
  end
end

-- Failures told before the run began (opening a file named on the command line) are kept, in order, for its script.
ToldAtStart = {}

function Unittests_handleException(message)
  if run then
    run:reportError(message)
  else
    ToldAtStart[#ToldAtStart + 1] = tostring(message)
  end
end

-- The program ends a run that took too long; the running case is named.
function Unittests_handleTimeout()
  io.stderr:write("timed out: ", run and run:runningCase() or "no case running", "\n")
  io.stderr:flush()
end

function optimize_unit_test_DoIdleLoop()
  if not run or run.ended then
    return
  end
  run:tick()
end

function optimize_unit_test_AsynchTestsRunning()
  if not run then
    return 1
  end
  if not run.ended then
    return math.max(1, run:left())
  end
  if not isProbe and not summaryWritten then
    summaryWritten = true
    run.tally.summary()
  end
  return run:failed() and -1 or 0
end
