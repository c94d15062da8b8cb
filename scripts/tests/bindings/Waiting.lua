-- Waiting in the bindings' tests: for the condition a test checks, with a deadline of seconds, never for a fixed
-- time or a count of timer ticks, so that a loaded machine only makes a test slower. It waits through the test
-- driver there is: qellua-run's Driver, or the program's Harness.
local Waiting = {}

local function driver()
  return Driver or Harness
end

-- What a wait allows before it gives up.
Waiting.seconds = 10

local function still() end

-- Runs the event loop until condition() gives a true value or progress() has given one value for the time
-- (Waiting.seconds): a wait on work that goes on, however slowly a loaded machine lets it, ends when the work stops.
-- Each new value of progress() is told to the driver (the program's run limit starts again). Without progress, the
-- time counts from the start. The last value of condition().
function Waiting.onProgress(condition, progress, seconds)
  progress = progress or still
  local span = seconds or Waiting.seconds
  local seen, deadline = progress(), driver().now() + span
  local value = condition()
  while not value and driver().now() < deadline do
    driver().pump(0.01)
    value = condition()
    local now = progress()
    if now ~= seen then
      seen, deadline = now, driver().now() + span
      if driver().progressed then
        driver().progressed()
      end
    end
  end
  return value
end

-- Runs the event loop until condition() gives a true value or the time (Waiting.seconds) passes; the last value.
function Waiting.on(condition, seconds)
  return Waiting.onProgress(condition, nil, seconds)
end

-- Runs open(), which runs a modal loop, while a timer installed through install(tick) (which returns its remover)
-- takes the steps, one a tick. A step that returns false is tried again at the next tick; one that raises counts as
-- taken. A loop still running when a step has waited, or the last step has run, for the time is ended by close()
-- and counts as stuck. Returns how many steps ran and whether the loop got stuck.
function Waiting.modal(install, steps, open, close, seconds)
  local taken, stuck = 0, false
  local since = driver().now()
  local remove = install(function()
    if stuck then
      return
    end
    if taken < #steps then
      taken = taken + 1
      if steps[taken]() ~= false then
        since = driver().now()
        return
      end
      taken = taken - 1
    end
    if driver().now() - since > (seconds or Waiting.seconds) then
      stuck = true
      close()
    end
  end)
  open()
  remove()
  return taken, stuck
end

return Waiting
