-- A trace of 25 threads opened in a window too short for its rows: the session list scrolls by its scroll bar and the
-- wheel, the current run is scrolled into view, and the last row is reached and chosen by a press.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"

local work = os.getenv("SESSION_PROBE_WORK")
local clientWidth, clientHeight = 900, 560
local threads = 25

-- Each thread with two spans of 20 ms, long enough to be kept as a run.
local function writeTrace(path)
  local events = {}
  for tid = 1, threads do
    events[#events + 1] = string.format('{"pid":1,"tid":%d,"ts":0,"ph":"M","name":"thread_name","args":{"name":"Worker %d"}}',
      tid, tid)
    for span = 0, 1 do
      events[#events + 1] = string.format('{"pid":1,"tid":%d,"ts":%d,"ph":"B","name":"Step"}', tid, span * 40000)
      events[#events + 1] = string.format('{"pid":1,"tid":%d,"ts":%d,"ph":"E"}', tid, span * 40000 + 20000)
    end
  end
  local file, problem = io.open(path, "wb")
  Check.isTrue(file ~= nil, problem)
  file:write('{"traceEvents":[', table.concat(events, ","), "]}")
  file:close()
end

-- The {red, green, blue} of the grab's pixels in the client area's columns xs from y0 to y1 (column -> y -> rgb);
-- the grab holds the whole window with the client area at its bottom right.
local function grabbedColumns(picture, xs, y0, y1)
  local reader = io.popen(string.format("python3 '%s../../foundation/pixels.py' '%s'", here, picture))
  local width, height = reader:read("*n", "*n")
  reader:read("*l")
  local dx, dy = width - clientWidth, height - clientHeight
  local wanted = {}
  for _, x in ipairs(xs) do
    wanted[x + dx] = x
  end
  local columns, index = {}, 0
  for line in reader:lines() do
    local x, y = index % width, math.floor(index / width) - dy
    if wanted[x] and y >= y0 and y <= y1 then
      local r, g, b = line:match("(%d+) (%d+) (%d+)")
      columns[wanted[x]] = columns[wanted[x]] or {}
      columns[wanted[x]][y] = r .. "," .. g .. "," .. b
    end
    index = index + 1
  end
  reader:close()
  return columns
end

-- The rows' part in view, as "TOP BOTTOM" in content coordinates.
local function viewed(list)
  local rect = list.view:GetViewedContentRectF()
  return rect.top, rect.top + rect.height
end

Check.isTrue(Probe.window(clientWidth, clientHeight), "the window resized")
local path = work .. "/Threads.trace"
writeTrace(path)
local manager = PeliscaApp.runManager
Check.isTrue(Probe.open(path), "the trace opened")
Check.equal(#manager.runs, threads)
local list = require("panels.config.ConfigurationPanel").instance.sessionListView
local rowHeight = 40

-- The last thread's run is current and its row in view.
Check.equal(manager:currentRun(), manager.runs[threads])
local top, bottom = viewed(list)
Check.isTrue(bottom - top < threads * rowHeight, string.format("the list shows %g of %d rows' pixels", bottom - top,
  threads * rowHeight))
Check.isTrue(top <= (threads - 1) * rowHeight and bottom >= threads * rowHeight,
  string.format("the current row in view: %g to %g", top, bottom))

-- Making the first run current scrolls back to the top.
manager:setCurrentRun(manager.runs[1].id)
Probe.settle()
top = viewed(list)
Check.equal(top, 0, "the first row in view")
Harness.grab(work .. "/top.png")

-- The wheel over a row scrolls down; enough of it reaches the last row, which a press makes current.
Check.isTrue(Harness.wheel(list.view, 100, 20, -1), "a wheel turn")
Probe.settle()
local turned = viewed(list)
Check.isTrue(turned > 0, "one wheel turn scrolled to " .. turned)
Session.waitFor("the bottom of the list", function()
  Harness.wheel(list.view, 100, 20, -3)
  local _, shown = viewed(list)
  return shown >= threads * rowHeight
end, 10)
local last = list.rows[threads]
Check.isTrue(Harness.press(last.view, 100, 20), "a press on the last row")
Harness.release(last.view, 100, 20)
Probe.settle()
Check.equal(manager:currentRun(), manager.runs[threads], "the last row's run became current")

-- The scroll bar is drawn beside the rows: its middle column differs from the rows' right margin along most of its
-- length and shows its thumb apart from its track.
local bar = list.view:GetScrollBarY()
Check.isTrue(bar:UI_IsShown(), "the scroll bar shows")
local left, barTop, width, height = Harness.clientRect(bar)
Check.isTrue(left ~= nil, "the scroll bar's place")
local picture = work .. "/bottom.png"
Check.isTrue(Harness.grab(picture), "grabbed")
local barX, rowX = math.floor(left + width / 2), math.floor(left) - 3
local columns = grabbedColumns(picture, {barX, rowX}, math.floor(barTop), math.floor(barTop + height) - 1)
local differing, shades = 0, {}
for y, colour in pairs(columns[barX] or {}) do
  if colour ~= columns[rowX][y] then
    differing = differing + 1
  end
  shades[colour] = true
end
local count = 0
for _ in pairs(shades) do
  count = count + 1
end
Check.isTrue(differing >= height / 2, string.format("%d of %g pixels of the bar differ from the rows", differing, height))
Check.isTrue(count >= 2, "the bar shows " .. count .. " shades")
print("probe done")
