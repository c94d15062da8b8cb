-- Under telemetry-script --app: per frame of the capture, tab-separated, "frame I START TOTAL CPU" from the frame
-- statistics query, then "value I NAME AMOUNT TEXT" per top-level time category with time in that frame (TEXT the
-- tooltip's "NAME: TIME"), in the categories' order.
local FormatUtils = require "util.FormatUtils"

local categories = PeliscaApp.runManager:currentRun().categories.time
local shown = {}
for index = 1, categories:numValues() do
  local category = categories:getValue(index)
  if type(category) == "table" and category.parent == nil and category.group ~= "inactive" then
    shown[#shown + 1] = category
  end
end

for frame = 1, TelemetryRun.numberOfFrames(RUN) do
  local stats = TelemetryRun.queryFrameStatistics(RUN, frame)
  local time = stats and stats.time
  if time then
    local cpu = type(stats.cpu) == "table" and stats.cpu.average or 0
    print(string.format("frame\t%d\t%.0f\t%.0f\t%.0f", frame, time.start or 0, time.total or 0, cpu))
    for _, category in ipairs(shown) do
      local amount = tonumber(time[category.index]) or 0
      if amount > 0 then
        print(string.format("value\t%d\t%s\t%.0f\t%s: %s", frame, category.name, amount, category.name,
          FormatUtils.numberToUnitString(amount, true, "time")))
      end
    end
  end
end
