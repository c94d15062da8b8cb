-- Under telemetry-script --app, with SUMMARY_CASES ("FIRST LAST TIME MEMORY;..."): per case, tab-separated lines
-- "summary CASE KEY TEXT" of what the Summary tab is to show for that range and those options, from the range's frame
-- statistics with their other entries corrected: frames, time, frame time, active and memory texts, the measured rate,
-- the target and the budget text (the capture requests frames of 33,333 us, 30 a second, from its first frame on), and
-- "category.time.I" and "category.memory.I" per category row.
local CategoryUtils = require "util.CategoryUtils"
local FormatUtils = require "util.FormatUtils"

local dash = "\226\128\147"
local declaredInterval = 33333

local function unit(value, dataType)
  return FormatUtils.numberToUnitString(value, false, dataType)
end

local function put(case, key, text)
  print(string.format("summary\t%d\t%s\t%s", case, key, text))
end

local function categoriesOf(dataType)
  local list = {}
  local categories = CategoryUtils.getCategories(dataType)
  for index = 1, categories:numValues() do
    local category = categories:getValue(index)
    if type(category) == "table" then
      list[#list + 1] = {index = index, category = category}
    end
  end
  return list
end

local function frameTime(frame)
  local stats = TelemetryRun.queryFrameStatistics(RUN, frame)
  return stats.time
end

local function timeTexts(case, stats, first, last, average)
  local n = last - first + 1
  local divisor = average and n > 1 and n or 1
  local time = stats.time
  local total = time.total / divisor
  local all, active = 0, 0
  local values = {}
  for _, entry in ipairs(categoriesOf("time")) do
    local value = time[entry.index]
    if type(value) == "number" then
      value = value / divisor
      if not entry.category.parent then
        all = all + value
        active = active + (entry.category.group ~= "inactive" and value or 0)
      end
    end
    values[entry.index] = value
  end
  for _, entry in ipairs(categoriesOf("time")) do
    if entry.category.group == "inactive" and entry.category.addInactive then
      values[entry.index] = (values[entry.index] or 0) + math.max(0, total - all)
    end
    put(case, "category.time." .. entry.index, unit(values[entry.index], "time"))
  end
  put(case, "category.time.0", unit(total - active, "time"))
  put(case, "frameInterval", unit(total, "time"))
  put(case, "inVintarTime", unit(active, "time"))
  put(case, "time", FormatUtils.msToRulerLabel(time.start / 1000) .. " " .. dash .. " "
    .. FormatUtils.msToRulerLabel((time.start + time.total) / 1000))
  local firstTime, lastTime = frameTime(first), frameTime(last)
  put(case, "fpsView", string.format("%.1f fps", 1000000 * n / (lastTime.start + lastTime.total - firstTime.start)))
  local budget = n * declaredInterval
  put(case, "fpsViewTarget", string.format("%.1f fps", 1000000 / budget * n))
  local shownBudget = budget / divisor
  put(case, "budgetTextView", "= " .. string.format("%.0f%% ", active * 100 / shownBudget) .. " of budget "
    .. FormatUtils.numberToUnitString(shownBudget, true, "time"))
end

local function memoryTexts(case, memory, option)
  put(case, "totalMemory", unit(memory.total, "memory"))
  local used = tonumber(memory.sum) or -1
  if option == "average" then
    used = 0
  end
  for _, entry in ipairs(categoriesOf("memory")) do
    local value = memory[entry.index]
    if option == "average" and not entry.category.parent then
      used = used + (tonumber(value) or 0)
    end
    put(case, "category.memory." .. entry.index, unit(value, "memory"))
  end
  put(case, "usedMemory", used >= 0 and unit(used, "memory") or "-")
end

local case = 0
for first, last, timeOption, memoryOption in (os.getenv("SUMMARY_CASES") or ""):gmatch("(%d+) (%d+) (%a+) (%a+)") do
  case = case + 1
  first, last = tonumber(first), tonumber(last)
  local stats = TelemetryRun.queryFrameStatistics(RUN, first, last, memoryOption, "current")
  for _, dataType in ipairs({"time", "memory", "gpu"}) do
    CategoryUtils.fixOtherData(stats[dataType], dataType)
  end
  put(case, "frameIndex", last > first and FormatUtils.formatCommas(first) .. " " .. dash .. " "
    .. FormatUtils.formatCommas(last) or FormatUtils.formatCommas(first))
  timeTexts(case, stats, first, last, timeOption == "average")
  memoryTexts(case, stats.memory, memoryOption)
end
