-- Programs started while the capture on the command line is open and a runtime is connected: a click on the welcome
-- strip's link (the desktop's opener, a stand-in first on PATH), a script's os.execute and its io.popen, each of
-- the stand-in CHILDREN_STAND_IN, which writes NAME.fds into the work folder once it has listed its descriptors.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")

local work = os.getenv("SESSION_PROBE_WORK")
local standIn = os.getenv("CHILDREN_STAND_IN")

local function listed(name)
  Session.waitFor(name .. "'s list of descriptors", function()
    return Session.readFile(work .. "/" .. name .. ".fds") ~= nil
  end, 60)
end

Session.waitFor("the capture as the current run", function()
  local current = PeliscaApp.runManager:currentRun()
  return current and current.savedAs == work .. "/Frames.kvl"
end, 60)
local runtime = Session.runtime("children.qvx")
runtime.frames(3)
assert(Probe.waitRuns(2, 60), "the runtime became a run")

local link = Probe.node("welcome/link")
assert(link and link:UI_IsShown(), "the welcome strip shows its link")
assert(Harness.click(link, 4, 4), "the click reached the link")
listed("link")

os.execute(string.format("'%s' execute", standIn))
listed("execute")

local pipe = assert(io.popen(string.format("'%s' popen", standIn)))
pipe:read("*a")
pipe:close()
listed("popen")

runtime.stop()
print("children listed")
