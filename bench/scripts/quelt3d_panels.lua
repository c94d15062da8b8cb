-- The 3D rendering tab over bench_quelt3d_panels' capture (frame 2: 300 draws; frame 3: 10,000 commands), a probe
-- of the program: Space from draw to draw, each key to the picture painted, beside a replay engine of its own on the
-- same run stepping to the same draws; the 10,000-command frame listed beside a plain append of as many rows to a
-- tree of one column. Prints "bench ..." lines; medians of 5 listings.
local PanelProbe = require "quelt3d.PanelProbe"
local Waiting = require "tests.bindings.Waiting"
local qc = require "qellua.qelcontrols"

local function line(format, ...)
  Probe.line("bench " .. string.format(format, ...))
end

local function percentile(samples, p)
  local sorted = {}
  for i, value in ipairs(samples) do
    sorted[i] = value
  end
  table.sort(sorted)
  return sorted[math.max(1, math.ceil(#sorted * p))]
end

local function sum(samples)
  local total = 0
  for _, value in ipairs(samples) do
    total = total + value
  end
  return total
end

-- Runs the event loop one tick at a time until condition() holds (60 s at most).
local function until_(condition)
  local deadline = Harness.now() + 60
  while not condition() do
    assert(Harness.now() < deadline, "timed out")
    Harness.pump()
  end
end

assert(Probe.waitRuns(1, 60), "the capture became a run")
PanelProbe.waitFrames(3)
local panel = PanelProbe.openRendering()
local list, simulator = panel.commandListView, panel.simulatorView
local model = PanelProbe.model()
local Status = model.Status
local drawType = Quelt3DReplayEngine.kCmd_Context3D_drawTriangles

-- Space: the key to the requested draw's picture in the view, painted.
PanelProbe.select(2)
PanelProbe.waitReplay()
local draws = PanelProbe.commandsOfType(list, drawType)
assert(#draws == 300, "300 draws listed, not " .. #draws)
assert(PanelProbe.chooseCommand(panel, draws[1]))
PanelProbe.waitReplay()
local keyed = {}
for i = 2, #draws do
  local start = Harness.now()
  Harness.key("Space")
  until_(function()
    return model:getLastRequestedCommandId() == draws[i] and model:getStatus() == Status.valid and
      simulator.image ~= nil
  end)
  Harness.paint()
  keyed[#keyed + 1] = Harness.now() - start
end

-- The same steps through an engine of its own, each request to its result, taken as soon as the replay thread has
-- it (the program takes results on its 100 ms idle tick).
local engine = Quelt3DReplayEngine:new(PanelProbe.run().id, model.qvxVersion, model.compressedTextureFormat, false)
local function step(command)
  engine:addSeekRequest(command)
  local deadline = Harness.now() + 60
  while engine:getNextSeekResult() ~= command do
    assert(Harness.now() < deadline, "timed out")
  end
end
step(draws[1])
local stepped = {}
for i = 2, #draws do
  local start = Harness.now()
  step(draws[i])
  stepped[#stepped + 1] = Harness.now() - start
end
engine = nil
collectgarbage()

line("Space through 300 draws (512x512), key to painted picture: p50 %.2f ms  p95 %.2f ms  total %.0f ms",
  percentile(keyed, 0.5) * 1000, percentile(keyed, 0.95) * 1000, sum(keyed) * 1000)
line("  baseline, the engine's own steps to the same draws:       p50 %.2f ms  p95 %.2f ms  total %.0f ms  (x%.2f)",
  percentile(stepped, 0.5) * 1000, percentile(stepped, 0.95) * 1000, sum(stepped) * 1000, sum(keyed) / sum(stepped))

-- Listing the 10,000-command frame again, beside appending as many rows to a bare tree.
PanelProbe.select(3)
PanelProbe.waitReplay()
assert(#list.commands3d == 10000, "10,000 commands listed, not " .. #list.commands3d)
local listed, appended, fetched = {}, {}, {}
local tree = qc.NewMultiColumnTree()
list.rootNode:ChildPushBack(tree)
tree:Init()
tree:SetNumberOfColumns(1)
tree:UI_Show(false)
for _ = 1, 5 do
  local start = Harness.now()
  list:handleSegmentSelectionChanged()
  listed[#listed + 1] = Harness.now() - start
  start = Harness.now()
  model:getCommandsForSelection(false)
  fetched[#fetched + 1] = Harness.now() - start
  start = Harness.now()
  tree:RemoveAllRows(false)
  for row = 1, 10000 do
    tree:CreateAndAppendRow(nil, false, tostring(row))
  end
  tree:LayoutAfterAppendRow()
  appended[#appended + 1] = Harness.now() - start
  Probe.settle()
end
line("10,000-command frame listed:              median %.1f ms  (the model's command records alone %.1f ms)",
  percentile(listed, 0.5) * 1000, percentile(fetched, 0.5) * 1000)
line("  baseline, plain append of 10,000 rows:  median %.1f ms  (x%.2f)", percentile(appended, 0.5) * 1000,
  percentile(listed, 0.5) / percentile(appended, 0.5))
Probe.line("done")
