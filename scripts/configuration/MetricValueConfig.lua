-- How a metric's value is written next to its name: region values, per-metric labels and units, and a generic form.
local FormatUtils = require "util.FormatUtils"
local RedrawnRegionsConfig = require "configuration.RedrawnRegionsConfig"

local localizer = PeliscaApp.localizer

local MetricValueConfig = {}

local function sortedKeys(t)
  local keys = {}
  for key in pairs(t) do
    keys[#keys + 1] = key
  end
  table.sort(keys, function(a, b)
    return tostring(a) < tostring(b)
  end)
  return keys
end

-- Booleans and nil by name, tables as "{ key: value, ... }" (a table met again inside itself as
-- "{ ... }"), whole numbers with thousands separators, anything else by tostring.
local function generic(value, open)
  if type(value) == "table" then
    open = open or {}
    if open[value] then
      return "{ ... }"
    end
    open[value] = true
    local items = {}
    for _, key in ipairs(sortedKeys(value)) do
      items[#items + 1] = tostring(key) .. ": " .. generic(value[key], open)
    end
    open[value] = nil
    return #items == 0 and "{ }" or "{ " .. table.concat(items, ", ") .. " }"
  elseif type(value) == "number" and value == math.floor(value) and value - value == 0 then
    return FormatUtils.formatCommas(value)
  end
  return tostring(value)
end

-- A formatter writing the label, ": ", the generic value and the unit after a blank, each when given.
local function labelled(labelKey, unit)
  local label = labelKey and localizer:localString(labelKey) .. ": " or ""
  return function(value)
    return label .. generic(value) .. (unit and " " .. unit or "")
  end
end

local bytes = FormatUtils.unitToDisplayString("bytes")

local formatters = {
  [".rend.update"] = function()
    return nil
  end,
  [".qvx.globalobject"] = labelled("$$$/tavrel/app/MetricValueConfig/.qvx.globalobject=QVX"),
  [".starttimer"] = labelled("$$$/tavrel/app/MetricValueConfig/.starttimer=Interval",
    FormatUtils.unitToDisplayString("millis")),
  [".network.loader.receive"] = labelled("$$$/tavrel/app/MetricValueConfig/.network.loader.receive=Request ID"),
  [".network.loader.close"] = labelled("$$$/tavrel/app/MetricValueConfig/.network.loader.close=Request ID"),
  [".network.image.received"] = labelled(nil, bytes),
  [".network.qvx.received"] = labelled(nil, bytes),
}

-- A region value of a redrawn-region category: its symbol name and its name in double quotes; of a
-- region type's metric: the type's name and the value's id.
local function regionText(metric, value)
  if type(RedrawnRegionsConfig:lookup(metric)) == "table" then
    local parts = {}
    parts[#parts + 1] = value.symbolname and tostring(value.symbolname)
    parts[#parts + 1] = value.name and '"' .. tostring(value.name) .. '"'
    return table.concat(parts, " ")
  end
  for _, regionType in ipairs(RedrawnRegionsConfig.types) do
    if regionType.metricName == metric then
      return regionType.displayName .. (value.id and " " .. tostring(value.id) or "")
    end
  end
  return nil
end

-- The text of a metric's value, or nil when the metric shows none.
function MetricValueConfig.formatMetricValue(metric, value)
  if type(value) == "table" then
    local text = regionText(metric, value)
    if text then
      return text
    end
  end
  local formatter = formatters[metric]
  if formatter then
    return formatter(value)
  end
  return generic(value)
end

function MetricValueConfig.appendValue(text, valueText)
  if valueText then
    return text .. ": " .. valueText
  end
  return text
end

return MetricValueConfig
