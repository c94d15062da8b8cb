-- Display texts of numbers and names: separators, units, time labels, demangled and coloured names, HTML colours, URL decoding, UTF-8 substrings and word wrapping.
local CategoryUtils = require "util.CategoryUtils"
local FriendlyMetricNames = require "configuration.FriendlyMetricNames"
local RectF32 = require "vellam.RectF32"
local UIColors = require "ui.UIColors"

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

-- The whole percentage of a fraction, truncated toward zero ("-" for no finite number). A fraction
-- that is a whole percentage within rounding (0.29 * 100 is 28.999...) counts as that percentage.
function FormatUtils.formatPercent(fraction)
  if not isFinite(fraction) then
    return "-"
  end
  local percent = fraction * 100
  local nearest = math.floor(percent + 0.5)
  if math.abs(percent - nearest) > 1e-9 * math.max(1, math.abs(percent)) then
    nearest = percent < 0 and math.ceil(percent) or math.floor(percent)
  end
  return FormatUtils.formatCommas(nearest) .. "%"
end

-- Hours, minutes, seconds and milliseconds of a duration, each truncated; hours keep counting past a day (25:00:01
-- an hour into the second), written as a float so that no count of them overflows a conversion to an integer.
local function clockParts(ms)
  local whole = math.floor(ms)
  local totalSeconds = math.floor(whole / 1000)
  return math.floor(totalSeconds / 3600), math.floor(totalSeconds / 60) % 60, totalSeconds % 60, whole % 1000,
    whole >= 3600000
end

function FormatUtils.msToHMS(ms)
  local hours, minutes, seconds = clockParts(ms)
  return string.format("%02.0f:%02d:%02d", hours, minutes, seconds)
end

function FormatUtils.msToHMSM(ms)
  local hours, minutes, seconds, millis, long = clockParts(ms)
  if long then
    return string.format("%02.0f:%02d:%02d.%03d", hours, minutes, seconds, millis)
  end
  return string.format("%02d:%02d.%03d", minutes, seconds, millis)
end

function FormatUtils.msToRulerLabel(ms)
  local hours, minutes, seconds, millis, long = clockParts(ms)
  local text = long and string.format("%.0f:%02d:%02d", hours, minutes, seconds)
    or string.format("%d:%02d", minutes, seconds)
  if millis > 0 then
    text = text .. string.format(".%03d", millis)
  end
  return text
end

function FormatUtils.secToRulerLabel(sec)
  return FormatUtils.msToRulerLabel(sec * 1000)
end

-- "#rrggbb" of a colour's red, green and blue.
function FormatUtils.colorToHTMLColor(color)
  local function hex(component)
    return string.format("%02x", math.min(math.max(math.floor(component * 255), 0), 255))
  end
  return "#" .. hex(color.red) .. hex(color.green) .. hex(color.blue)
end

-- The width of text at textSize through the drawing module; tests put a measure of their own here.
function FormatUtils.measureStringWidth(text, textSize)
  return require("qellua.vellam.qelVellam").MeasureStringWidth(text, textSize) or 0
end

-- The width of text as a static text control draws it: in the theme's large main font, larger than the default size
-- of measureStringWidth.
function FormatUtils.staticTextWidth(text)
  local Theme = require "qellua.qelTheme"
  return FormatUtils.measureStringWidth(text, Theme.GetFontSize(Theme.Text_Main_Large))
end

-- The words of str (split at blanks) in lines no wider than availableWidth at textSize; the lines,
-- their number, and whether every line fits (a single word can be wider than the width).
function FormatUtils.splitStringIntoLines(str, textSize, availableWidth)
  local lines, fits = {}, true
  local line
  for word in string.gmatch(str, "[^ ]+") do
    local candidate = line and line .. " " .. word
    if candidate and FormatUtils.measureStringWidth(candidate, textSize) <= availableWidth then
      line = candidate
    else
      if line then
        lines[#lines + 1] = line
      end
      line = word
      if FormatUtils.measureStringWidth(word, textSize) > availableWidth then
        fits = false
      end
    end
  end
  if line then
    lines[#lines + 1] = line
  end
  return lines, #lines, fits
end

-- One time cell of a tree, right-aligned: the absolute time in the left three fifths and the
-- percentage in the right two fifths, or whichever of them is given across the whole cell.
function FormatUtils.drawTimeTreeCell(treeDisplay, surface, cellRect, absTimeStr, percentStr)
  assert(absTimeStr or percentStr, "a time cell needs a time or a percentage")
  local color = UIColors.time
  local function draw(text, rect, size)
    treeDisplay:DrawCellString(surface, rect, text, color, size, 0, nil, "", 2)
  end
  if absTimeStr and percentStr then
    local timeWidth = cellRect.width * 3 / 5
    draw(absTimeStr, RectF32.new(cellRect.left, cellRect.top, timeWidth, cellRect.height), 12)
    draw(percentStr, RectF32.new(cellRect.left + timeWidth, cellRect.top, cellRect.width - timeWidth, cellRect.height), 10)
  else
    draw(absTimeStr or percentStr, cellRect, 12)
  end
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

local ellipsis = "\226\128\166"

-- The widest tooltip a screen shows, in pixels.
FormatUtils.toolTipWidth = 2000

-- The text cut to what `width` pixels can show, so that measuring and drawing it take work bounded by the width and
-- not by the text: a character takes at least a pixel, so past ceil(width) + 1 characters nothing more would show. A
-- cut text ends in an ellipsis (whose own elision the drawing may then redo within the width); text that fits is
-- returned as it is.
function FormatUtils.fitToWidth(text, width)
  local keep = (isFinite(width) and math.max(0, math.ceil(width)) or 0) + 1
  if #text <= keep then
    return text
  end
  local cut = FormatUtils.utf8sub(text, 1, keep)
  if #cut == #text then
    return text
  end
  return cut .. ellipsis
end

-- The text cut to the widest tooltip.
function FormatUtils.toolTipText(text)
  return FormatUtils.fitToWidth(text, FormatUtils.toolTipWidth)
end

local constructorText = localizer:localString("$$$/tavrel/app/FormatUtils/Constructor=<constructor>")
local classInitializerText =
  localizer:localString("$$$/tavrel/app/FormatUtils/FunctionNameStaticInitializer=<class initializer>")
local globalScopeText = localizer:localString("$$$/tavrel/app/FormatUtils/FunctionNameScriptInitializer=Code in global scope")
local staticText = localizer:localString("$$$/tavrel/app/FormatUtils/FunctionNameStatic=<static>")

-- Classes without a package that belong to the runtime.
local builtInClasses = {}
for _, name in ipairs({"Array", "String", "Class", "Function", "Math", "Object", "Number", "global", "global$init",
  "TMContainerController", "SelectionCache", "LocaleSettings", "SetIntervalTimer", "ModuleManagerImpl",
  "HostFormatHelper", "Edge", "GlobalQvxContext", "TB_VJHelper"}) do
  builtInClasses[name] = true
end
for _, name in ipairs({"Array", "String", "Class", "Function", "Math", "Object", "Number"}) do
  builtInClasses[name .. "$"] = true
end

-- Packages by their beginnings, and the runtime's own namespaces and web domain.
local brandlRoots = {"brandl", "org.brandlframework"}
local runtimeRoots = {"vintar", "brontal", "com.morvane"}
local runtimeNamespaces = {
  "http://www.morvane.com/2006/ombrel/builtin",
  "http://www.morvane.com/2006/vintar/internal",
  "http://www.morvane.com/2010/vintar/objects",
}

local function startsWith(text, prefix)
  return string.sub(text, 1, #prefix) == prefix
end

local function startsWithAny(text, prefixes)
  for _, prefix in ipairs(prefixes) do
    if startsWith(text, prefix) then
      return true
    end
  end
  return false
end

local function isMakerURI(package)
  return string.find(package, "^https?://[%w%.%-]*morvane%.com/") ~= nil
    or string.find(package, "^https?://[%w%.%-]*morvane%.com$") ~= nil
end

local function currentRun()
  local runManager = PeliscaApp.runManager
  return runManager and runManager:currentRun()
end

-- The code kind of a package: "brandlOmbrel", "threeD", "ombrel2", "vintarOmbrel" or "userOmbrel".
function FormatUtils.categorize(package, class)
  package = package or ""
  if startsWithAny(package, brandlRoots) then
    return "brandlOmbrel"
  elseif startsWith(package, "vintar.display3D") then
    return "threeD"
  elseif package == ".zq.doactions" or package == ".zq.doframe" then
    return "ombrel2"
  elseif startsWithAny(package, runtimeRoots) or startsWithAny(package, runtimeNamespaces)
    or (package == "" and builtInClasses[class or ""]) then
    return "vintarOmbrel"
  end
  return "userOmbrel"
end

local joiningComponents = {com = true, org = true, vintar = true}

-- The top-level package and its parent kind: user and runtime packages keep their leading
-- components (com.example.app gives com.example), other kinds are their own top level.
function FormatUtils.getTopLevelPackage(packageName, className)
  local kind = FormatUtils.categorize(packageName, className)
  if kind ~= "userOmbrel" and kind ~= "vintarOmbrel" then
    return kind, nil
  end
  packageName = packageName or ""
  local top = ""
  if not isMakerURI(packageName) then
    local components = {}
    for component in string.gmatch(packageName, "[^.]+") do
      components[#components + 1] = component
    end
    top = components[1] or ""
    local i = 1
    while joiningComponents[components[i]] and components[i + 1] do
      i = i + 1
      top = top .. "." .. components[i]
    end
  end
  if top == "" and kind == "vintarOmbrel" then
    top = "<>"
  end
  return top, kind
end

local kindNames = {
  vintarOmbrel = {"$$$/tavrel/app/FormatUtils/BuiltInPackages=Built-In Packages", "vintarOmbrel"},
  brandlOmbrel = {"$$$/tavrel/app/FormatUtils/BrandlPackages=Brandl Packages", "brandlOmbrel"},
  ombrel2 = {"$$$/tavrel/app/FormatUtils/Ombrel2=Ombrel 2", "ombrel2"},
  threeD = {"$$$/tavrel/app/FormatUtils/Quelt3D=Quelt3D", "threeD"},
  userOmbrel = {"$$$/tavrel/app/FormatUtils/UserPackages=User Packages", "userOmbrel"},
  [""] = {"$$$/tavrel/app/FormatUtils/NoPackage=<Top Level>", "highlightedPackage"},
  ["<>"] = {"$$$/tavrel/app/FormatUtils/NoPackage=<Top Level>", "highlightedPackage"},
}

-- The display name and colour of a package or package kind.
function FormatUtils.getTopLevelPackageNameAndColor(name)
  local known = kindNames[name]
  if known then
    return localizer:localString(known[1]), UIColors[known[2]]
  end
  return name, UIColors.highlightedPackage
end

function FormatUtils.fixContrast(color)
  if color == UIColors.categoryDisabled then
    return UIColors.categoryDisabledText
  end
  return color
end

-- The colour of a script function's package: with a current run its package category (or that of
-- the package's kind, or of the category the packages belong to), else the colour of its kind.
function FormatUtils.getZQColor(package, class)
  local run = currentRun()
  if not run then
    local _, color = FormatUtils.getTopLevelPackageNameAndColor(FormatUtils.categorize(package, class))
    return color
  end
  local top, parent = FormatUtils.getTopLevelPackage(package, class)
  local lookup = run.runData.packageLookup
  local entry = lookup[top] or (parent and lookup[parent])
  if entry then
    return CategoryUtils.getDynamicCategoryColor("packages", entry, "time")
  end
  local packagesCategory = CategoryUtils.getDynamicParentCategory("packages", "time")
  return packagesCategory and CategoryUtils.getCategoryColor(packagesCategory, "time") or UIColors.categoryDisabled
end

local xmlTexts = {
  [".mem.xml.attribute"] = "$$$/tavrel/app/FormatUtils/XMLAttribute=XML Attribute",
  [".mem.xml.text"] = "$$$/tavrel/app/FormatUtils/XMLText=XML Text",
  [".mem.xml.cdata"] = "$$$/tavrel/app/FormatUtils/XMLCDATA=XML CDATA",
  [".mem.xml.processinginstruction"] = "$$$/tavrel/app/FormatUtils/XMLProcessingInstruction=XML Processing Instruction",
  [".mem.xml.element"] = "$$$/tavrel/app/FormatUtils/XMLElement=XML Element",
  [".mem.xml.comment"] = "$$$/tavrel/app/FormatUtils/XMLComment=XML Comment",
}
local internalObjectText = localizer:localString("$$$/tavrel/app/FormatUtils/InternalObject=internal object")

local function memoryColor(metricName)
  local category = CategoryUtils.getCategories("memory"):lookup(metricName)
  if type(category) ~= "table" then
    return UIColors.categoryDisabled
  end
  return CategoryUtils.getCategoryColor(category, "memory")
end

-- The display text and colour of a memory object: its memory category's when it has one, else the
-- colour of the category its kind of object is counted under.
function FormatUtils.getZQObjectNameAndColor(objectName, displayStr)
  local category = CategoryUtils.getCategories("memory"):lookup(objectName)
  if type(category) == "table" then
    return category.name, CategoryUtils.getCategoryColor(category, "memory")
  end
  if objectName == "BitmapData" then
    return displayStr, memoryColor(".mem.bitmap.data")
  elseif objectName == "ByteArray" then
    return displayStr, memoryColor(".mem.bytearray")
  elseif startsWith(objectName, ".mem.xml") then
    local key = xmlTexts[objectName]
    if key then
      displayStr = localizer:localString(key) .. " (" .. internalObjectText .. ")"
    end
  end
  return displayStr, memoryColor(".mem.managed.used")
end

local metricColors = {
  {".3d.zq", "threeDzq"},
  {".3d", "threeD"},
  {".sampler.notInsideMetric", "subCategory3"},
  {".sampler.userstring", "samplerUserString"},
}

-- The friendly name of a metric and the colour of its time category; the three further results
-- are "", "" and the text.
function FormatUtils.metricNameToStringAndColor(metricName)
  local text
  local event = string.match(metricName, "%.zq%.event%.(.+)")
  if event then
    text = FriendlyMetricNames[".zq.event.*"] .. " \"" .. event .. "\""
  else
    text = FriendlyMetricNames[metricName] or metricName
  end
  if text == ".exit" then
    text = ".main"
  elseif text == ".trace" then
    text = ""
  end
  local color
  for _, rule in ipairs(metricColors) do
    if startsWith(metricName, rule[1]) then
      color = UIColors[rule[2]]
      break
    end
  end
  if not color then
    local category = CategoryUtils.getCategories("time"):lookup(metricName)
    color = type(category) == "table" and CategoryUtils.getCategoryColor(category, "time") or nil
  end
  if not color then
    -- The message is made only on failure: names can be long, and this runs for every cell drawn.
    assert(false, "no colour for the metric " .. metricName)
  end
  return text, color, "", "", text
end

-- The first balanced "<...>" right after a ".", as its inner text and the name with "<>" in its place.
local function takeVectorType(name)
  local dot = string.find(name, ".<", 1, true)
  if not dot then
    return nil, name
  end
  local first, last = string.find(name, "%b<>", dot + 1)
  if first ~= dot + 1 then
    return nil, name
  end
  return string.sub(name, first + 1, last - 1), string.sub(name, 1, first) .. ">" .. string.sub(name, last + 1)
end

-- The demangled native name, through the current run's cache of demangled names; a result that
-- begins with "_" loses it. Without a demangler the name stays as it is.
function FormatUtils.demangle(funcName)
  local cache = PeliscaApp.runManager and PeliscaApp.runManager:getBrisalNameCache() or {}
  local demangled = cache[funcName]
  if demangled == nil then
    demangled = General.demangleBrisalName and General.demangleBrisalName(funcName) or funcName
    cache[funcName] = demangled
  end
  if string.sub(demangled, 1, 1) == "_" then
    demangled = string.sub(demangled, 2)
  end
  return demangled
end

-- The forms of a name, tried in order: package::class/namespace::function, class/package::function,
-- package::class/function, class/function.
local function matchForms(name)
  local package, class, namespace, func = string.match(name, "^([^/]-)::([^:/]+)/(.+)::([^:]+)$")
  if package then
    return "full", package, class, namespace, func
  end
  class, package, func = string.match(name, "^([^:/]+)/(.+)::([^:]+)$")
  if class then
    return "classFirst", package, class, "", func
  end
  package, class, func = string.match(name, "^([^/]-)::([^:/]+)/(.+)$")
  if package then
    return "packaged", package, class, "", func
  end
  class, func = string.match(name, "^([^:/]+)/(.+)$")
  if class then
    return "packaged", "", class, "", func
  end
  package, class = string.match(name, "^(.-)::([^:/]+)$")
  if not package then
    package, class = "", name
  end
  return "classOnly", package, class, "", nil
end

-- Package, class, namespace, function, native-class flag and object flag of a runtime function name.
function FormatUtils.parseZQFunctionName(functionName)
  local name = functionName
  local isObject, isClass = false, false
  local inner = string.match(name, "%[object ([^%]]*)")
  if inner then
    name, isObject = inner, true
  else
    inner = string.match(name, "%[class ([^%]]*)")
    if inner then
      name, isClass = inner, true
    end
  end
  local objectOrClass = isObject or isClass
  local innerDisplay
  if objectOrClass then
    local vectorType
    vectorType, name = takeVectorType(name)
    if vectorType then
      innerDisplay = FormatUtils.functionNameToStringAndColor("[object " .. vectorType .. "]", true)
    end
  end
  local form, package, class, namespace, func = matchForms(name)
  local isNative, isNativeClass = false, false
  if form == "classOnly" then
    func = objectOrClass and "" or constructorText
  end
  if form == "classFirst" and string.sub(func, 1, 1) == "F" then
    local demangled = FormatUtils.demangle(string.sub(func, 2))
    if demangled ~= "" then
      package, class, namespace, func, isNative = "", "", "", demangled, true
    end
  end
  if form ~= "full" and package == "com.unity" and func ~= "" and func ~= constructorText then
    local demangled = FormatUtils.demangle("_" .. func)
    if demangled ~= "" and demangled ~= func then
      func, isNative, isNativeClass = demangled, true, true
      if string.sub(class, -1) == "$" then
        class = string.sub(class, 1, -2)
      end
    end
  end
  if form ~= "full" and not isNative then
    if class == "global$init" then
      class, func = "", globalScopeText
    elseif string.sub(class, -6) == "$cinit" then
      class, func = string.sub(class, 1, -7), classInitializerText
    elseif string.sub(class, -1) == "$" then
      class = string.sub(class, 1, -2)
      func = (func == "") and staticText or func .. " " .. staticText
    end
  end
  if innerDisplay then
    class = string.gsub(class, "%.<>", function()
      return ".<" .. innerDisplay .. ">"
    end)
  end
  return package, class, namespace, func, isNativeClass, isObject
end

local function scriptLineName(name)
  local url, line, class, func = string.match(name, "^JS%*,([^,]*),([^,]*),([^,]*),(.*)$")
  if not url then
    return nil
  end
  local package = string.match(url, "/([^/]*)$") or url
  local text = class ~= "" and class .. "." .. func or func
  if line ~= "" and line ~= "0" then
    text = text .. " (" .. package .. ":" .. line .. ")"
  end
  return text, package, class, func
end

-- The display text, colour, package, class and function of a function name; names that are not
-- script functions are shown as metrics.
function FormatUtils.functionNameToStringAndColor(functionName, isZQFunction)
  if not isZQFunction or functionName == ".optimize.sampler.stackOverflow" then
    return FormatUtils.metricNameToStringAndColor(functionName)
  end
  local text, package, class, func = scriptLineName(functionName)
  if text then
    return text, FormatUtils.fixContrast(FormatUtils.getZQColor(package, class)), package, class, func
  end
  if startsWith(functionName, ".mem") then
    local display, color = FormatUtils.getZQObjectNameAndColor(functionName, functionName)
    return display, FormatUtils.fixContrast(color), "", functionName, ""
  end
  local _, isNativeClass, isObject
  package, class, _, func, isNativeClass, isObject = FormatUtils.parseZQFunctionName(functionName)
  text = class
  if func ~= "" then
    local separator = (func == staticText or startsWith(func, staticText)) and " " or isNativeClass and "::" or "."
    text = class == "" and func or text .. separator .. func
  end
  if package ~= "" then
    text = text .. " (" .. package .. ")"
  end
  local color
  if isObject then
    if func ~= "" and func ~= staticText then
      text = localizer:localString("$$$/tavrel/app/FormatUtils/Closure=Closure [{1}]", text)
    end
    text, color = FormatUtils.getZQObjectNameAndColor(class, text)
  else
    color = FormatUtils.getZQColor(package, class)
  end
  return text, FormatUtils.fixContrast(color), package, class, func
end

return FormatUtils
