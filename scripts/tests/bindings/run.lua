-- The bindings' script test runner: runs the cases of each test file under qellua-run, where modules come from the
-- application's resources only, and ends with "N passed, N failed".
--   qellua-run scripts/tests/bindings/run.lua FILE...
local tests = arg[0]:match("^(.*)/bindings/[^/]*$") or "scripts/tests"
package.loaded["tests.Check"] = dofile(tests .. "/Check.lua")
package.loaded["tests.Waiting"] = dofile(tests .. "/bindings/Waiting.lua")

local files = {...}
if #files == 0 then
  io.stderr:write("usage: qellua-run scripts/tests/bindings/run.lua FILE...\n")
  os.exit(2)
end

dofile(tests .. "/Runner.lua").run(files)
