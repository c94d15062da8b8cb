-- The trace of $TRACE_OPEN_FILE opened as File > Open opens it: prints "open MS", the wall-clock milliseconds from the
-- open's start to its return (the end of its progress dialog), and "runs N", the runs it left. A probe of the program:
--   TRACE_OPEN_FILE=FILE pelisca --testtype probe --testsuite bench/scripts/trace_open.lua
local path = os.getenv("TRACE_OPEN_FILE")
if not path then
  error("no TRACE_OPEN_FILE")
end

Probe.settle()
local start = Harness.now()
local opened = require("commands.FileCommands").openFile(path)
print(string.format("open %.1f", (Harness.now() - start) * 1000))
print(string.format("runs %d", #PeliscaApp.runManager.runs))
os.exit(opened and 0 or 1)
