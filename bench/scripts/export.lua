-- The export of a 100,000-frame run as HTML and as CSV, each beside writing the same lines with one io.write each,
-- in this run: processor time and the rise of the process's peak memory over its memory before.
local frames = 100000
local folder = os.getenv("TMPDIR") or "/tmp"
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
PROJECT_ROOT = here .. "../../resources/"

local function status(field)
  local file = io.open("/proc/self/status")
  local text = file and file:read("*a") or ""
  if file then
    file:close()
  end
  return tonumber(text:match(field .. ":%s*(%d+)")) or 0
end

-- Runs f with the peak memory reset first; its seconds and the peak's rise in kB.
local function measure(f)
  collectgarbage("collect")
  local reset = io.open("/proc/self/clear_refs", "w")
  if reset then
    reset:write("5")
    reset:close()
  end
  local before = status("VmRSS")
  local start = os.clock()
  f()
  return os.clock() - start, status("VmHWM") - before
end

local function report(name, seconds, kilobytes, base)
  io.write(string.format("  %-44s %8.3f s %9d kB peak rise%s\n", name, seconds, kilobytes,
    base and string.format("  (x%.2f of the io.write baseline)", seconds / base) or ""))
end

local metrics, clock = {}, 1e9
for frame = 1, frames + 1 do
  metrics[#metrics + 1] = {name = ".enter", endTime = clock}
  metrics[#metrics + 1] = {{valueType = "int", name = ".qvx.frame"}, {value = frame}}
  if frame == 1 then
    metrics[#metrics + 1] = {{valueType = "char", name = ".qvx.name"}, {value = "bench.qvx"}}
  end
  metrics[#metrics + 1] = {name = ".player.timer", span = 400, endTime = clock + 600}
  clock = clock + 1000
end
local runManager = PeliscaApp.runManager
local run = runManager:addRun(Telemetry.parseMetric(metrics))
metrics = nil
runManager:updatePendingRuns()
runManager:setCurrentRun(run.id)
-- Under --app the colour table is a stand-in of names: the page wants colours.
local ColorRGBA = require "vellam.ColorRGBA"
rawset(require "ui.UIColors", "cpuUsage", ColorRGBA.new(0.8, 0.3, 0.3, 1))
for _, dataType in ipairs({"time", "memory"}) do
  local categories = run.categories[dataType]
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if type(category) == "table" and type(category.color) ~= "table" then
      category.color = ColorRGBA.new(0.5, 0.5, 0.5, 1)
    end
  end
end
io.write(string.format("export of a run of %d frames\n", run.runData.numFrames))

local Export = require "util.Export"
local FormatUtils = require "util.FormatUtils"

-- The baseline: the frames' lines of the CSV (number, start, total, memory) written one io.write each.
local function writeLines(path)
  local file = assert(io.open(path, "wb"))
  local data = run.runData.frames
  for n = 1, run.runData.numFrames do
    local frame = data[n] or {}
    local time, memory = frame.time or {}, frame.memory or {}
    file:write(n, ",", FormatUtils.msToRulerLabel((time.start or 0) / 1000), ",", Export.formatTimeValue(time.total or 0),
      ",", memory.total or 0, "\n")
  end
  file:close()
end

local baseline, baseMemory = measure(function() writeLines(folder .. "/bench-export-lines.txt") end)
report("lines with one io.write each (baseline)", baseline, baseMemory)
local csv, csvMemory = measure(function() assert(Export.exportToCSV(folder .. "/bench-export.csv")) end)
report("Export.exportToCSV", csv, csvMemory, baseline)
local html, htmlMemory = measure(function() assert(Export.exportToHTML(folder .. "/bench-export.html")) end)
report("Export.exportToHTML", html, htmlMemory, baseline)
for _, name in ipairs({"bench-export-lines.txt", "bench-export.csv", "bench-export.html"}) do
  local file = io.open(folder .. "/" .. name, "rb")
  io.write(string.format("  %-44s %9d bytes\n", name, file and file:seek("end") or 0))
  if file then
    file:close()
  end
  os.remove(folder .. "/" .. name)
end
