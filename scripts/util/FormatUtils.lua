-- Display texts of numbers: separators, time and memory units, URL decoding and UTF-8 substrings.
local FormatUtils = {}

FormatUtils.numberSeparators = General.getNumberSeparators()

local localizer = PeliscaApp.localizer

local unitTexts = {
  millis = localizer:localString("$$$/tavrel/app/FormatUtils/milliseconds=ms"),
  micros = localizer:localString("$$$/tavrel/app/FormatUtils/microseconds=#{03BC}s"),
  seconds = localizer:localString("$$$/tavrel/app/FormatUtils/seconds=sec"),
  percent = localizer:localString("$$$/tavrel/app/FormatUtils/percent=%%"),
  kilobytes = localizer:localString("$$$/tavrel/app/FormatUtils/kilobytes=KB"),
  megabytes = localizer:localString("$$$/tavrel/app/FormatUtils/megabytes=MB"),
  bytes = localizer:localString("$$$/tavrel/app/FormatUtils/bytes=bytes"),
}

local divisors = {millis = 1000, seconds = 1000000, megabytes = 1048576, kilobytes = 1024}

local function isFinite(number)
  return type(number) == "number" and number == number and number ~= math.huge and number ~= -math.huge
end

-- Decimal digits of a whole number >= 0, in threes from the right.
local function groupThousands(whole)
  local digits = string.format("%.0f", whole)
  local separator = FormatUtils.numberSeparators.thousandSeparator
  local head = #digits % 3
  local groups = head > 0 and {digits:sub(1, head)} or {}
  for i = head + 1, #digits, 3 do
    groups[#groups + 1] = digits:sub(i, i + 2)
  end
  return table.concat(groups, separator)
end

-- The number rounded to decimalPlaces (default 0) with the user's separators; nil for nil, "-" for
-- anything that is not a finite number.
function FormatUtils.formatCommas(number, decimalPlaces, hideTrailingZeros)
  if number == nil then
    return nil
  end
  if not isFinite(number) then
    return "-"
  end
  decimalPlaces = math.min(math.max(math.floor(decimalPlaces or 0), 0), 15)
  local scale = 10 ^ decimalPlaces
  local whole, fraction, negative = math.abs(number), 0, number < 0
  if whole < 2 ^ 53 then
    local scaled = math.floor(number * scale + 0.5)
    negative = scaled < 0
    whole = math.floor(math.abs(scaled) / scale)
    fraction = math.abs(scaled) - whole * scale
  end
  local sign = negative and "-" or ""
  local text = sign .. groupThousands(whole)
  if decimalPlaces > 0 then
    local digits = string.format("%0" .. decimalPlaces .. ".0f", fraction)
    if hideTrailingZeros then
      digits = digits:gsub("0+$", "")
    end
    if digits ~= "" then
      text = text .. FormatUtils.numberSeparators.decimalSeparator .. digits
    end
  end
  return text
end

-- Microseconds (or bytes) in the unit given, by default the preferred time unit; nil for a non-number.
function FormatUtils.microsToTimeUnits(value, units)
  if type(value) ~= "number" then
    return nil
  end
  units = units or PeliscaApp.preferences:get("timeUnits")
  return value / (divisors[units] or 1)
end

-- The value in the preferred unit of its data type ("memory" and "gpu" in memoryUnits, anything
-- else in timeUnits), followed by the unit's text when displayUnits is set; "< 1" for a positive
-- value that rounds to 0, "-" for a value that is not a finite number.
function FormatUtils.numberToUnitString(value, displayUnits, dataType, decimalPlaces)
  local preferences = PeliscaApp.preferences
  local unit = (dataType == "memory" or dataType == "gpu") and preferences:get("memoryUnits")
    or preferences:get("timeUnits")
  local text = FormatUtils.formatCommas(FormatUtils.microsToTimeUnits(value, unit), decimalPlaces) or "-"
  if text == "0" and value > 0 then
    text = "< 1"
  end
  if displayUnits and text ~= "-" then
    text = text .. " " .. FormatUtils.unitToDisplayString(unit)
  end
  return text
end

-- The display text of a unit (default: the preferred time unit); nil for an unknown unit.
function FormatUtils.unitToDisplayString(unitName)
  return unitTexts[unitName or PeliscaApp.preferences:get("timeUnits")]
end

-- "+" read as a blank and every "%" with two hexadecimal digits as that byte; nil for nil.
function FormatUtils.decodeURL(value)
  if value == nil then
    return nil
  end
  local text = string.gsub(tostring(value), "%+", " ")
  text = string.gsub(text, "%%(%x%x)", function(hex)
    return string.char(tonumber(hex, 16))
  end)
  return text
end

-- numChars UTF-8 characters (all when nil) from byte startIndex (default 1).
function FormatUtils.utf8sub(str, startIndex, numChars)
  local first = startIndex or 1
  local last = first
  local count = 0
  while last <= #str and (numChars == nil or count < numChars) do
    local lead = str:byte(last)
    last = last + (lead >= 240 and 4 or lead >= 224 and 3 or lead >= 192 and 2 or 1)
    count = count + 1
  end
  return str:sub(first, last - 1)
end

return FormatUtils
