-- The script test runner: runs the cases of each test file and ends with "N passed, N failed".
--   telemetry-script --app --no-capture scripts/tests/run.lua FILE...
-- (See tests/Runner.lua.)
require "ApplicationStandIn"

local files = {...}
if #files == 0 then
  io.stderr:write("usage: telemetry-script --app --no-capture scripts/tests/run.lua FILE...\n")
  os.exit(2)
end

require("tests.Runner").run(files)
