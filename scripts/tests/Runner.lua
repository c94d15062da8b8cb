-- The script test runner's core: runs the cases of each test file and ends with "N passed, N failed".
-- A test file returns a list of tests {name = text, run = function(case)}; a test with cases (a
-- list of tables) runs once per case, each counted on its own and named by its name field or
-- position. Exit status 1 when a case failed, 77 when every case was skipped.
local Check = require "tests.Check"

return function(files)
  local passed, failed, skipped = 0, 0, 0

  local function report(kind, where, message)
    io.write(kind, " ", where, ": ", message, "\n")
  end

  local function runCase(where, test, case)
    local skipReason
    local ok, problem = xpcall(function() test.run(case) end, function(message)
      message = tostring(message)
      skipReason = message:sub(1, #Check.skipMarker) == Check.skipMarker and message:sub(#Check.skipMarker + 1)
      return skipReason or debug.traceback(message, 2)
    end)
    if ok then
      passed = passed + 1
    elseif skipReason then
      skipped = skipped + 1
      report("SKIP", where, skipReason)
    else
      failed = failed + 1
      report("FAIL", where, problem)
    end
  end

  local function runFile(file)
    local ok, tests = pcall(dofile, file)
    if not ok or type(tests) ~= "table" then
      failed = failed + 1
      report("FAIL", file, ok and "does not return a list of tests" or tostring(tests))
      return
    end
    for _, test in ipairs(tests) do
      local where = file .. ": " .. test.name
      if test.cases then
        for i, case in ipairs(test.cases) do
          runCase(where .. " [" .. tostring(case.name or i) .. "]", test, case)
        end
      else
        runCase(where, test)
      end
    end
  end

  for _, file in ipairs(files) do
    runFile(file)
  end

  io.write(passed, " passed, ", failed, " failed\n")
  if failed > 0 then
    os.exit(1)
  elseif passed == 0 and skipped > 0 then
    os.exit(77)
  end
end
