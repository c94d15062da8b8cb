-- The waits of Harness: a test waits by yielding its coroutine to the program's idle ticks, so that every idle
-- listener, the live poll included, goes on while it waits.
local HarnessWaits = {}

local quitRequested = false

local function yieldInTest(name)
  if not coroutine.running() then
    error("Harness." .. name .. " waits inside a test only", 3)
  end
  coroutine.yield()
end

-- pump([s]): until s seconds passed, else one tick.
local function pump(seconds)
  local deadline = Harness.now() + (tonumber(seconds) or 0)
  repeat
    yieldInTest("pump")
  until Harness.now() >= deadline
end

-- run([s]): until quit() (true) or until s seconds passed (false); without s until quit().
local function run(seconds)
  local deadline = seconds and Harness.now() + math.max(0, tonumber(seconds) or 0)
  while not quitRequested do
    if deadline and Harness.now() >= deadline then
      return false
    end
    yieldInTest("run")
  end
  quitRequested = false
  return true
end

local function quit()
  quitRequested = true
end

-- protected(f, ...): pcall(f, ...) for a body that waits, which pcall cannot be left by: f runs in a coroutine of
-- its own whose yields are passed on to the test's.
local function protected(f, ...)
  local thread = coroutine.create(f)
  local results = {coroutine.resume(thread, ...)}
  while coroutine.status(thread) ~= "dead" do
    results = {coroutine.resume(thread, coroutine.yield(unpack(results, 2)))}
  end
  return unpack(results)
end

function HarnessWaits.install(harness)
  harness.pump, harness.run, harness.quit, harness.protected = pump, run, quit, protected
end

-- Each test starts without a quit left over from the one before.
function HarnessWaits.reset()
  quitRequested = false
end

return HarnessWaits
