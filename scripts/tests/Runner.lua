-- The script test runner's core: the cases of test files, their outcomes and the tally "N passed, N failed".
-- A test file returns a list of tests {name = text, run = function(case)}; a test with cases (a
-- list of tables) runs once per case, each counted on its own and named by its name field or
-- position. Runner.run runs them all at once and ends with exit status 1 when a case failed, 77 when
-- every case was skipped; a host that runs cases its own way (as coroutines) uses the pieces.
local Check = require "tests.Check"

local Runner = {}

-- The cases of the files in order, each {where, test, case, name}; a file that does not load gives one entry
-- {where = FILE, problem = MESSAGE}. select(entry, position), when given, keeps the entries it answers true for.
function Runner.cases(files, select)
  local entries, position = {}, 0
  local function add(entry)
    position = position + 1
    if not select or select(entry, position) then
      entries[#entries + 1] = entry
    end
  end
  for _, file in ipairs(files) do
    local ok, tests = pcall(dofile, file)
    if not ok or type(tests) ~= "table" then
      entries[#entries + 1] = {where = file, problem = ok and "does not return a list of tests" or tostring(tests)}
    else
      for _, test in ipairs(tests) do
        local where = file .. ": " .. test.name
        if test.cases then
          for i, case in ipairs(test.cases) do
            add({where = where .. " [" .. tostring(case.name or i) .. "]", test = test, case = case,
                 name = case.name})
          end
        else
          add({where = where, test = test})
        end
      end
    end
  end
  return entries
end

-- The skip reason of an error message raised by Check.skip, else nil.
function Runner.skipReason(message)
  message = tostring(message)
  return message:sub(1, #Check.skipMarker) == Check.skipMarker and message:sub(#Check.skipMarker + 1) or nil
end

-- Counts outcomes and reports each failed or skipped case as "FAIL WHERE: MESSAGE" or "SKIP WHERE: REASON".
function Runner.newTally(write)
  write = write or io.write
  local tally = {passed = 0, failed = 0, skipped = 0}
  function tally.pass()
    tally.passed = tally.passed + 1
  end
  function tally.fail(where, message)
    tally.failed = tally.failed + 1
    write("FAIL " .. where .. ": " .. tostring(message) .. "\n")
  end
  function tally.skip(where, reason)
    tally.skipped = tally.skipped + 1
    write("SKIP " .. where .. ": " .. reason .. "\n")
  end
  -- A case's end: ok, or the error message (a skip when Check.skip raised it).
  function tally.record(where, ok, message)
    if ok then
      tally.pass()
      return
    end
    local reason = Runner.skipReason(message)
    if reason then
      tally.skip(where, reason)
    else
      tally.fail(where, message)
    end
  end
  function tally.summary()
    write(tally.passed .. " passed, " .. tally.failed .. " failed\n")
  end
  return tally
end

function Runner.run(files)
  local tally = Runner.newTally()
  for _, entry in ipairs(Runner.cases(files)) do
    if entry.problem then
      tally.fail(entry.where, entry.problem)
    else
      local ok, problem = xpcall(function() entry.test.run(entry.case) end, function(message)
        return Runner.skipReason(message) and message or debug.traceback(tostring(message), 2)
      end)
      tally.record(entry.where, ok, problem)
    end
  end
  tally.summary()
  if tally.failed > 0 then
    os.exit(1)
  elseif tally.passed == 0 and tally.skipped > 0 then
    os.exit(77)
  end
end

return Runner
