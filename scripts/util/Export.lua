-- The export of a run's frames (all, or the selected range) as an HTML page over a template, or as a CSV table.
local qelTypes = require "qellua.qelcore.qelTypes"
local FileUtils = require "qellua.filesupport.FileUtils"
local Alert = require "qellua.uisupport.Alert"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"

local Export = {}

Export.allFilters = {
  {description = "HTML File (.html)", extension = "html"},
  {description = "Comma Separated File (.csv)", extension = "csv"},
}

Export.templateName = "html/ExportTemplate.html"
Export.maxTemplateBytes = 100000

local onMac = qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_MAC
local exportText = "$$$/File.Export=Export..."

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function currentRun()
  return PeliscaApp.runManager:currentRun()
end

local function alert(message)
  pcall(Alert.Show, Alert.TypeOk, Alert.IconStop, localString("$$$/tavrel/app/Export/Title=Export"), message)
end

local function hexByte(value)
  return string.format("%02x", math.max(0, math.min(255, math.floor(value * 255))))
end

function Export.colorToHex(color)
  return "#" .. hexByte(color.red) .. hexByte(color.green) .. hexByte(color.blue)
end

function Export.shouldIncludeConfig(runData, category, dataType)
  local hasData = runData.categoryHasData[dataType]
  return category.parent == nil and category.isShown ~= false and hasData ~= nil and hasData[category.index] == true
end

function Export.formatTimeValue(value)
  local rounded = math.floor(value / 1000 + 0.5)
  if rounded == 0 and value > 0 then
    return "< 1"
  end
  return tostring(rounded)
end

-- Text for an HTML element's content or a quoted attribute.
local htmlEntities = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;", ["'"] = "&#39;"}
local function escapeHTML(text)
  return (string.gsub(text, "[&<>\"']", htmlEntities))
end

-- Text for a JavaScript string in quotes inside a script element: quotes, backslashes, markup and controls escaped.
local function escapeScript(text)
  return (string.gsub(text, "[%c\\'\"<>&]", function(c)
    return string.format("\\u%04x", string.byte(c))
  end))
end

-- A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
local function csvField(text)
  text = tostring(text)
  if string.find(text, "[,\"\r\n]") then
    return '"' .. string.gsub(text, '"', '""') .. '"'
  end
  return text
end

-- The included categories of the data type, walked from the last to the first.
local function includedCategories(run, dataType)
  local categories = run.categories[dataType]
  local included = {}
  for i = categories:numValues(), 1, -1 do
    local category = categories:getValue(i)
    if type(category) == "table" and Export.shouldIncludeConfig(run.runData, category, dataType) then
      included[#included + 1] = category
    end
  end
  return included
end

-- The first and last frame to export: the selection when it spans frames, else the whole run.
local function frameRange(run)
  local state = run.navigationState
  local first, last = state.selectionStart, state.selectionEnd
  if first and last and first ~= last then
    return math.min(first, last), math.max(first, last)
  end
  return 1, run.runData.numFrames
end

local function valueOf(part, category)
  local value = part and part[category.index]
  return type(value) == "number" and value or 0
end

local function numberText(value)
  if value == math.floor(value) and math.abs(value) < 1e15 then
    return string.format("%d", value)
  end
  return string.format("%.17g", value)
end

local function frameRates(runData, numFrames)
  local items = {}
  for _, segment in ipairs(runData.framerates) do
    items[#items + 1] = string.format("[%d,%d,%.1f]", segment.startFrame or 1, segment.endFrame or numFrames + 1,
      segment.framerate or 0)
  end
  return table.concat(items, ",")
end

local function legend(categories, dataType, index)
  local rows, details = {}, {}
  for _, category in ipairs(categories) do
    local color = Export.colorToHex(category.color)
    rows[#rows + 1] = "<tr><td>&nbsp;&nbsp;&nbsp;&nbsp;<span style='background-color:" .. color ..
      ";'>&nbsp;</span>&nbsp;&nbsp;<font color='" .. color .. "'>" .. escapeHTML(category.name) ..
      "</font></td><td id='lbl" .. index .. "'></td><td><div id='bar" .. index .. "' style='background-color:" ..
      color .. ";height:18px;'></div></td></tr>"
    details[#details + 1] = "['" .. escapeScript(category.name) .. "','" .. color .. "']"
    index = index + 1
  end
  return table.concat(rows, "\n"), table.concat(details, ","), index
end

-- The frame data lines of the page and the largest average CPU (at least 10000).
local function frameLines(run, first, last, timeCategories, memoryCategories)
  local frames, hasCPU = run.runData.frames, run.runData.hasCPUUsageData
  local lines, maxCPU = {}, 10000
  local values = {}
  for n = first, last do
    local frame = frames[n] or {}
    local time, memory, cpu = frame.time or {}, frame.memory or {}, frame.cpu or {}
    local count = 0
    for _, category in ipairs(timeCategories) do
      count = count + 1
      values[count] = numberText(valueOf(time, category) / 1000)
    end
    for _, category in ipairs(memoryCategories) do
      count = count + 1
      values[count] = numberText(valueOf(memory, category))
    end
    values[count + 1] = numberText(time.start or 0)
    values[count + 2] = numberText((time.total or 0) / 1000)
    values[count + 3] = numberText(memory.total or 0)
    count = count + 3
    if hasCPU then
      values[count + 1] = numberText(cpu.peak or 0)
      values[count + 2] = numberText(cpu.average or 0)
      count = count + 2
      maxCPU = math.max(maxCPU, cpu.average or 0)
    end
    lines[#lines + 1] = "\n[" .. table.concat(values, ",", 1, count) .. "],"
  end
  return table.concat(lines), maxCPU
end

local labels = {
  {"_TIMELINE_PANEL_LABEL_", "$$$/tavrel/app/TimeSeriesPanel/PanelName=Frame Timeline"},
  {"_FRAME_TIME_LABEL_", "$$$/tavrel/app/ActivitySummaryView/FrameTime=Frame Time"},
  {"_CPU_USAGE_LABEL_", "$$$/tavrel/app/CPUSummaryView/CPUUsage=CPU Usage"},
  {"_MEMORY_LABEL_", "$$$/tavrel/app/ActivitySummaryView/Memory=Memory"},
  {"_SUMMARY_PANEL_LABEL_", "$$$/tavrel/app/FrameStatsPanel/PanelName=Summary"},
  {"_FRAME_LABEL_", "$$$/tavrel/app/FrameStatsPanel/Frame=Frame"},
  {"_TIME_LABEL_", "$$$/tavrel/app/FrameStatsPanel/Time=Time"},
  {"_FRAME_RATE_LABEL_", "$$$/tavrel/app/FrameStatsPanel/Framerate=Framerate"},
  {"_TARGET_LABEL_", "$$$/tavrel/app/FrameStatsPanel/Target=Target"},
  {"_TOTALTIME_LABEL_", "$$$/tavrel/app/FrameStatsPanel/TotalFrameTime=Total Frame Time"},
  {"_ACTIVETIME_LABEL_", "$$$/tavrel/app/FrameStatsPanel/Active=Active"},
  {"_INACTIVE_LABEL_", "$$$/tavrel/app/CategoryView/Inactive=Inactive"},
  {"_MEM_ALLOCATED_LABEL_", "$$$/tavrel/app/FrameStatsPanel/AverageTotalMemory=Average Total Memory"},
  {"_PEAK_MEM_LABEL_", "$$$/tavrel/app/FrameStatsPanel/UsedMemory=Used Memory"},
}

local function replaceAll(text, placeholder, value)
  return (string.gsub(text, placeholder, function() return value end))
end

-- The template's text, or nil after telling the user it cannot be read.
local function readTemplate()
  local path = tostring(PROJECT_ROOT or "") .. Export.templateName
  local text = FileUtils.ReadFile_String(path, Export.maxTemplateBytes)
  if type(text) ~= "string" or text == "" then
    alert(localString("$$$/tavrel/app/Export/NoTemplate=Cannot read the export template {1}.", path))
    return nil
  end
  return text
end

-- Writes the text; a failure is told with the file and the system's reason.
local function writeFile(path, text)
  local written, reason = FileUtils.WriteFile_String(path, text)
  if written then
    return true
  end
  alert(reason and localString("$$$/tavrel/app/Export/WriteFailedBecause=\"{1}\" could not be written: {2}.", path,
    reason) or localString("$$$/tavrel/app/Export/WriteFailed=Cannot write {1}.", path))
  return false
end

-- Writes the page; whether it was written.
function Export.exportToHTML(filePath)
  local run = currentRun()
  local template = run and readTemplate()
  if not template then
    return false
  end
  local runData = run.runData
  local first, last = frameRange(run)
  local timeCategories, memoryCategories = includedCategories(run, "time"), includedCategories(run, "memory")
  local timeRows, timeDetails, next = legend(timeCategories, "time", 0)
  local memoryRows, memoryDetails = legend(memoryCategories, "memory", next)
  local data, maxCPU = frameLines(run, first, last, timeCategories, memoryCategories)
  local lastRate = runData.framerates[#runData.framerates]
  local values = {
    {"_START_FRAME_INDEX_", tostring(first - 1)},
    {"_FPS_", tostring(lastRate and math.floor((lastRate.framerate or 0) + 0.5) or 0)},
    {"_TIME_CATEGORIES_", timeDetails},
    {"_MEMORY_CATEGORIES_", memoryDetails},
    {"_FRAME_RATES_", frameRates(runData, runData.numFrames)},
    {"_HAS_CPU_DATA_", runData.hasCPUUsageData and "true" or "false"},
    {"_MAX_CPU_VAL_", numberText(maxCPU)},
    {"_COLOR_INACTIVE_", "#3d3d3d"},
    {"_CPU_PEAK_STRING_", localString("$$$/tavrel/app/FrameStatsPanel/Peak= (peak {1})", "$1&#37;")},
    {"_COLOR_CPU_", Export.colorToHex(UIColors.cpuUsage)},
    {"_TIME_CONFIG_TABLE_", timeRows},
    {"_MEM_CONFIG_TABLE_", memoryRows},
  }
  for _, label in ipairs(labels) do
    values[#values + 1] = {label[1], escapeHTML(localString(label[2]))}
  end
  values[#values + 1] = {"_FRAMEDATA_", data}
  for _, value in ipairs(values) do
    template = replaceAll(template, value[1], value[2])
  end
  return writeFile(filePath, template)
end

-- The CSV file's name: a final ".html" replaced, else ".csv" appended.
function Export.csvPath(filePath)
  local base = string.match(filePath, "^(.*)%.html$")
  if base then
    return base .. ".csv"
  end
  if string.match(filePath, "%.csv$") then
    return filePath
  end
  return filePath .. ".csv"
end

-- Writes the table; whether it was written.
function Export.exportToCSV(filePath)
  local run = currentRun()
  if not run then
    return false
  end
  local runData = run.runData
  local hasCPU = runData.hasCPUUsageData
  local first, last = frameRange(run)
  local timeCategories, memoryCategories = includedCategories(run, "time"), includedCategories(run, "memory")
  local header = {localString("$$$/tavrel/app/FrameStatsPanel/Frame=Frame"),
    localString("$$$/tavrel/app/FrameStatsPanel/Time=Time"),
    localString("$$$/tavrel/app/FrameStatsPanel/TotalFrameTime=Total Frame Time")}
  for _, category in ipairs(timeCategories) do
    header[#header + 1] = category.name
  end
  header[#header + 1] = localString("$$$/tavrel/app/FrameStatsPanel/AverageTotalMemory=Average Total Memory")
  for _, category in ipairs(memoryCategories) do
    header[#header + 1] = category.name
  end
  if hasCPU then
    header[#header + 1] = localString("$$$/tavrel/app/FrameStatsPanel/CpuUsage=CPU Usage")
  end
  for i, name in ipairs(header) do
    header[i] = csvField(name)
  end
  local lines = {table.concat(header, ",")}
  local frames, fields = runData.frames, {}
  for n = first, last do
    local frame = frames[n] or {}
    local time, memory = frame.time or {}, frame.memory or {}
    fields[1], fields[2] = tostring(n), csvField(FormatUtils.msToRulerLabel((time.start or 0) / 1000))
    fields[3] = Export.formatTimeValue(time.total or 0)
    local count = 3
    for _, category in ipairs(timeCategories) do
      count = count + 1
      fields[count] = Export.formatTimeValue(valueOf(time, category))
    end
    count = count + 1
    fields[count] = numberText(memory.total or 0)
    for _, category in ipairs(memoryCategories) do
      count = count + 1
      fields[count] = numberText(valueOf(memory, category))
    end
    if hasCPU then
      count = count + 1
      fields[count] = numberText(frame.cpu and frame.cpu.average or 0)
    end
    lines[#lines + 1] = table.concat(fields, ",", 1, count)
  end
  return writeFile(Export.csvPath(filePath), table.concat(lines, "\n"))
end

-- Whether the file may be written: the dialog asked about the name it confirmed; a table's name made from it
-- ("report.v2" gives "report.v2.csv") that names an existing file is asked about here.
local function mayReplace(written, confirmed)
  if written == confirmed or not FileUtils.FileExists(written) then
    return true
  end
  return Alert.Show(Alert.TypeYesNo, Alert.IconCaution, localString("$$$/tavrel/app/Export/Title=Export"),
    localString("$$$/tavrel/app/Export/Replace=\"{1}\" already exists. Do you want to replace it?", written))
    == Alert.ResponseYes
end

function Export.openExportDialog()
  local run = currentRun()
  if not run then
    return
  end
  local dialogs = require "qellua.qelOSFileDialogToolkit"
  local chosen, path, filter = dialogs.doSaveAsFileDialog({filters = Export.allFilters, documentPath = "",
    customDocPathKey = "export", windowTitle = "Select a file name for export",
    documentName = run:getDisplayNameNoSuffix(), addToRecent = false})
  if not chosen then
    return
  end
  -- The filter chosen decides the format, whatever suffix the name typed has ("report.v2").
  local csv = (Export.allFilters[filter] or {}).extension == "csv"
  if csv and not mayReplace(Export.csvPath(path), path) then
    return
  end
  if csv then
    Export.exportToCSV(path)
  else
    Export.exportToHTML(path)
  end
end

local function fileMenu()
  local app = require("qellua.kirn.app").GetApp()
  local mainMenu = app and app:GetMainMenu()
  return mainMenu and mainMenu:GetItemSubMenu(onMac and 1 or 0)
end

-- Adds or removes the File menu's Export item as "HTMLExport.enabled" has it.
function Export.refreshMenu()
  local menu = fileMenu()
  if not menu then
    return
  end
  local text = localString(exportText)
  local present = false
  for i = 0, menu:Size() - 1 do
    if menu:GetText(i) == text then
      present = true
    end
  end
  local commandId = require("commands.AppCmdAttachment").commandIDs.FILE_EXPORT
  local enabled = PeliscaApp.preferences:get("HTMLExport.enabled") == true
  if enabled and not present then
    menu:InsertItem(onMac and menu:Size() or math.max(menu:Size() - 2, 0), text, commandId)
  elseif not enabled and present then
    menu:RemoveItemID(commandId)
  end
end

if PeliscaApp and PeliscaApp.setupWorkspaceListeners then
  table.insert(PeliscaApp.setupWorkspaceListeners, Export.refreshMenu)
end

return Export
