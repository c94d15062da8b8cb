-- The Summary tab: the selected frames' numbers and time, measured rate against the target, CPU usage, and the frame
-- time, memory and GPU memory sections with their category rows.
local qc = require "qellua.qelcontrols"
local Vellam = require "qellua.vellam.qelVellam"
local RectF32 = require "vellam.RectF32"
local PointF32 = require "vellam.PointF32"
local MouseEvent = require "qelui.MouseEvent"
local CategoryChartView = require "panels.statistics.CategoryChartView"
local PanelInfoSheet = require "panels.components.PanelInfoSheet"
local SelectionBar = require "panels.components.SelectionBar"
local FrameRates = require "model.FrameRates"
local CategoryUtils = require "util.CategoryUtils"
local FormatUtils = require "util.FormatUtils"
local MathUtils = require "util.MathUtils"
local TableUtils = require "util.TableUtils"
local OSMenuUtils = require "ui.OSMenuUtils"
local UIColors = require "ui.UIColors"
local WorkspaceUtils = require "ui.WorkspaceUtils"

local FrameStatsPanel = {}
FrameStatsPanel.__index = FrameStatsPanel

FrameStatsPanel.tabType = "FrameStats"

local localizer = PeliscaApp.localizer
local function text(key, ...)
  return localizer:localString("$$$/tavrel/app/FrameStatsPanel/" .. key, ...)
end

local dash = "\226\128\147"
local dataTypes = {"time", "memory", "gpu"}

local summaryTexts = {
  total = text("TotalTime=Total Time"), average = text("AverageTime=Average Time"),
  current = text("CurrentMemory=Current Memory"), peak = text("PeakMemory=Peak Memory"),
}
local averageMemoryText = text("AverageMemory=Average Memory")

-- The options: preference name, values in menu order, default, and the option label per value.
FrameStatsPanel.options = {
  time = {name = "timeSummary", values = {"total", "average"}, default = "total", labels = {
    total = text("TotalFrameTime=Total Frame Time"), average = text("AverageTimePerFrame=Average Frame Time")}},
  memory = {name = "memorySummary", values = {"current", "average", "peak"}, default = "current", labels = {
    current = text("CurrentTotalMemory=Current Total Memory"), average = text("AverageTotalMemory=Average Total Memory"),
    peak = text("PeakTotalMemory=Peak Total Memory")}},
  gpu = {name = "gpuSummary", values = {"current", "average", "peak"}, default = "current", labels = {
    current = text("CurrentGPUMemory=Current GPU Memory"), average = text("AverageGPUMemory=Average GPU Memory"),
    peak = text("PeakGPUMemory=Peak GPU Memory")}},
}

local labels = {
  fpsView = text("Framerate=Framerate"), fpsViewTarget = text("Target=Target"), frames = text("Frames=Frames"),
  frame = text("Frame=Frame"), time = text("Time=Time"), cpuUsage = text("CpuUsage=CPU Usage"),
  inVintarTime = text("Active=Active"), usedMemory = text("UsedMemory=Used Memory"),
  drawCalls = text("AverageDrawCalls=Quelt3D Draw Calls per Present"),
}

local function runManager()
  return PeliscaApp.runManager
end

local function currentRun()
  return runManager():currentRun()
end

local function optionValue(section)
  local option = FrameStatsPanel.options[section]
  local value = PeliscaApp.preferences:get("FrameStats." .. option.name)
  for _, known in ipairs(option.values) do
    if value == known then
      return value
    end
  end
  return option.default
end

-- "%.1f fps" of a finite rate, else "-".
function FrameStatsPanel.rateText(rate)
  return MathUtils.isFinite(rate) and string.format("%.1f fps", rate) or "-"
end

-- The target's budget over the frames: each frame-rate record counts its microseconds per frame for every frame of
-- the range it covers (from its start frame up to its end frame - 1, or to last when open). A runtime sends the
-- movie's rate with its first frame's data, so the first record also covers the frames before its start: every
-- frame of a range has a budget, and a movie that keeps one rate has that target over any range.
function FrameStatsPanel.budget(records, first, last)
  local budget = 0
  for index, record in ipairs(records or {}) do
    local startFrame = record.startFrame or 0
    if index == 1 then
      startFrame = math.min(startFrame, first)
    end
    local endFrame = record.endFrame and record.endFrame - 1 or last
    local overlap = math.max(0, math.min(last, endFrame) - math.max(first, startFrame) + 1)
    local perFrame = FrameRates.frameBudget(record)
    if overlap > 0 and perFrame then
      budget = budget + overlap * perFrame
    end
  end
  return budget
end

-- The width a static text needs for its text.
local function textWidth(control)
  local size = control:UI_GetRecommendedSize()
  return math.ceil(size and size.x or 0)
end

local function newText(node, id, labelText, color)
  local control = qc.NewStaticText()
  control:UI_SetNodeID("frameStats/" .. id)
  control:SetLabelText(labelText or "")
  if color then
    control:SetCustomTextColor(color)
  end
  node:ChildPushBack(control)
  return control
end

local function newDrawn(node, id, draw)
  local view = qc.NewSubView()
  view:UI_SetNodeID("frameStats/" .. id)
  view:BindQelOperation("uiDraw", draw)
  node:ChildPushBack(view)
  return view
end

local function newDivider(node, id)
  local divider = qc.NewDivider()
  divider:UI_SetNodeID("frameStats/" .. id)
  node:ChildPushBack(divider)
  return divider
end

function FrameStatsPanel.attach(tabPanel)
  local panel = setmetatable({
    tabPanel = tabPanel, tabID = tabPanel:GetID(), borderSpace = 12, indentSpace = 16, labelHeight = 16,
    errorHeight = 14, verticalSpace = 4, horizontalSpace = 5,
    timeColumnWidth1 = 100, memoryColumnWidth1 = 100, gpuColumnWidth1 = 100,
    timeColumnWidth2 = 10, memoryColumnWidth2 = 10, gpuColumnWidth2 = 10,
    isInteractivelyResizing = false, connected = false, budgetWidth = 0, queries = 0,
  }, FrameStatsPanel)
  if PeliscaApp.isUnitTestEnvironment then
    FrameStatsPanel.testInstance = panel
  end
  local node = tabPanel:GetAsNode()
  panel.node = node
  panel.infoSheet = PanelInfoSheet.new(node)
  panel.infoSheet:UI_Show(false)
  panel:createTopControls(node)
  panel.selectionBar = SelectionBar.create(node, "Summary.Graphs", true, "FrameStats")
  panel.selectionBar:addButton("time", text("FrameTime=Frame Time"), true)
  panel.selectionBar:addButton("memory", text("Memory=Memory"), true)
  panel.selectionBar:addButton("gpu", text("GPUMemory=GPU Memory"), true, function()
    local run = currentRun()
    local data = run and run.runData
    return data ~= nil and data.hasQuelt3DStatistics == true and (data.maximumTotal.gpu or 0) > 0
  end)
  panel.screenDisplay = qc.NewSubView()
  panel.screenDisplay:UI_SetNodeID("frameStats/screenDisplay")
  panel.screenScrollView = qc.NewScrollView(0, panel.screenDisplay)
  panel.screenScrollView:UI_SetNodeID("frameStats/screenScrollView")
  node:ChildPushBack(panel.screenScrollView)
  panel:createSections(panel.screenDisplay)
  panel.views = {}
  for _, dataType in ipairs(dataTypes) do
    panel.views[dataType] = CategoryChartView.create(dataType, tabPanel, panel, panel.screenDisplay)
  end
  panel:handleResize(tabPanel:UI_GetLocalRectF())
  local TabPanel = require "qellua.qelTabPanel"
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) panel:handleResize(rect) end)
  WorkspaceUtils.registerTabForPreferences(tabPanel, "FrameStats")
  panel:connect()
  tabPanel:bindQelOperation(TabPanel.uiShow, function(isShown) panel:handleShow(isShown) end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() panel:disconnect() end)
  return panel
end

function FrameStatsPanel:createTopControls(node)
  local label = UIColors.sessionInfoLabel
  self.fpsViewLabel = newText(node, "fpsViewLabel", labels.fpsView, label)
  self.fpsView = newDrawn(node, "fpsView", function(context) self:drawFrameRate(context) end)
  self.fpsViewTargetLabel = newText(node, "fpsViewTargetLabel", labels.fpsViewTarget, label)
  self.fpsViewTarget = newDrawn(node, "fpsViewTarget", function(context) self:drawTarget(context) end)
  self.frameIndexLabel = newText(node, "frameIndexLabel", labels.frames, label)
  self.frameIndex = newText(node, "frameIndex", "-")
  self.timeLabel = newText(node, "timeLabel", labels.time, label)
  self.time = newText(node, "time", "-")
  self.cpuUsageLabel = newText(node, "cpuUsageLabel", labels.cpuUsage, label)
  self.cpuUsage = newText(node, "cpuUsage", "-")
  self.smallDivider = newDivider(node, "smallDivider")
end

-- An option button: a left press opens the option's menu below its right edge.
function FrameStatsPanel:newOptionButton(node, id, section)
  local button = qc.NewPictureButton("settings_disclosure")
  button:UI_SetNodeID("frameStats/" .. id)
  button:SetContentOffset(PointF32.new(0, 1))
  button:SetNotificationOnMouseDown(true)
  button:BindQelOperation("uiPreMouseEvent", function(_, event)
    if event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Left then
      self:showOptionMenu(button, section)
      return true
    end
    return false
  end)
  node:ChildPushBack(button)
  return button
end

function FrameStatsPanel:showOptionMenu(button, section)
  local OSMenu = require "qellua.OSMenu"
  local option = FrameStatsPanel.options[section]
  local current = optionValue(section)
  local helper = OSMenuUtils.MenuHelper:new()
  local menu = OSMenu.CreateOSMenu()
  for _, value in ipairs(option.values) do
    local id = helper:addCommand(function() PeliscaApp.preferences:set("FrameStats." .. option.name, value) end)
    local label = summaryTexts[value]
    if section ~= "time" and value == "average" then
      label = averageMemoryText
    end
    menu:AppendItem(label, id)
    menu:SetItemIDChecked(id, value == current)
  end
  local rect = button:UI_GetLocalRectF()
  local chosen = OSMenu.UI_DoContextMenu(menu, button, PointF32.new(rect.width, rect.height + 2))
  if chosen then
    helper:executeCommand(chosen)
  end
end

function FrameStatsPanel:createSections(node)
  local label = UIColors.sessionInfoLabel
  self.frameIntervalLabel = newText(node, "frameIntervalLabel", "", label)
  self.frameInterval = newText(node, "frameInterval", "-")
  self.frameIntervalUnits = newText(node, "frameIntervalUnits", "")
  self.frameIntervalButton = self:newOptionButton(node, "frameIntervalButton", "time")
  self.inVintarTimeLabel = newText(node, "inVintarTimeLabel", labels.inVintarTime, label)
  self.inVintarTime = newText(node, "inVintarTime", "-")
  self.budgetTextView = newDrawn(node, "budgetTextView", function(context) self:drawBudget(context) end)
  self.divider2 = newDivider(node, "divider2")
  self.totalMemoryLabel = newText(node, "totalMemoryLabel", "", label)
  self.totalMemory = newText(node, "totalMemory", "-")
  self.memoryUnits = newText(node, "memoryUnits", "")
  self.totalMemoryButton = self:newOptionButton(node, "totalMemoryButton", "memory")
  self.usedMemoryLabel = newText(node, "usedMemoryLabel", labels.usedMemory, label)
  self.usedMemory = newText(node, "usedMemory", "-")
  self.divider3 = newDivider(node, "divider3")
  self.drawCallsLabel = newText(node, "drawCallsLabel", labels.drawCalls, label)
  self.drawCalls = newText(node, "drawCalls", "-")
  self.drawCallsUnits = newText(node, "drawCallsUnits", "")
  self.gpuMemoryLabel = newText(node, "gpuMemoryLabel", "", label)
  self.gpuMemory = newText(node, "gpuMemory", "-")
  self.gpuMemoryUnits = newText(node, "gpuMemoryUnits", "")
  self.gpuMemoryButton = self:newOptionButton(node, "gpuMemoryButton", "gpu")
  for _, field in ipairs({self.frameInterval, self.inVintarTime, self.totalMemory, self.usedMemory, self.drawCalls,
    self.gpuMemory}) do
    field:SetAlignment(2)
  end
end

-- Statistics -------------------------------------------------------------------------------------------------------

-- The statistics of the frames first to last with the summaries given, "other" values corrected; the run keeps the
-- last result, so that asking again for the same range and summaries queries nothing.
function FrameStatsPanel:getStats(runId, first, last, memorySummary, gpuSummary)
  local run = runManager():findRun(runId)
  local kept = run and run.frameStatsPanelState
  if kept and kept.first == first and kept.last == last and kept.memorySummary == memorySummary
    and kept.gpuSummary == gpuSummary then
    return TableUtils.table_deepCopy(kept.stats)
  end
  self.queries = self.queries + 1
  local stats = TelemetryRun.queryFrameStatistics(runId, first, last, memorySummary, gpuSummary)
  if type(stats) ~= "table" then
    return nil
  end
  for _, dataType in ipairs(dataTypes) do
    CategoryUtils.fixOtherData(stats[dataType], dataType)
  end
  if run then
    run.frameStatsPanelState = {stats = stats, first = first, last = last, memorySummary = memorySummary,
      gpuSummary = gpuSummary}
  end
  return TableUtils.table_deepCopy(stats)
end

local function unitName(dataType)
  local preference = (dataType == "time") and "timeUnits" or "memoryUnits"
  return FormatUtils.unitToDisplayString(PeliscaApp.preferences:get(preference)) or ""
end

local function valueText(value, dataType)
  if not MathUtils.isFinite(value) then
    return "-"
  end
  return FormatUtils.numberToUnitString(value, false, dataType)
end

function FrameStatsPanel:clearValues()
  self.numberOfFrames = nil
  self.framesPerSecond, self.targetFramesPerSecond, self.targetBudget, self.totalInVintarTime = nil, nil, nil, nil
  for _, field in ipairs({self.frameIndex, self.time, self.cpuUsage, self.frameInterval, self.inVintarTime,
    self.totalMemory, self.usedMemory, self.drawCalls, self.gpuMemory}) do
    field:SetLabelText("-")
  end
  for _, field in ipairs({self.frameIntervalUnits, self.memoryUnits, self.drawCallsUnits, self.gpuMemoryUnits}) do
    field:SetLabelText("")
  end
  for _, dataType in ipairs(dataTypes) do
    self.views[dataType]:updateData(nil)
  end
end

function FrameStatsPanel:handleSelectionChanged()
  local run = currentRun()
  local navigation = run and run.navigationState
  local first, last = navigation and navigation.selectionStart, navigation and navigation.selectionEnd
  if not run or not first or not last then
    self:clearValues()
  else
    self:updateFrameRange(run.id, first, last)
  end
  self.fpsView:UI_Invalidate()
  self.fpsViewTarget:UI_Invalidate()
  self.budgetTextView:UI_Invalidate()
  if not self.isInteractivelyResizing then
    self:handleResize(self.rectFR)
  end
end

-- Sum of the time categories without parent, and of those outside the group "inactive".
local function timeSums(time)
  local categories = CategoryUtils.getCategories("time")
  local all, active = 0, 0
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if type(category) == "table" and not category.parent then
      local value = tonumber(time[i]) or 0
      all = all + value
      if category.group ~= "inactive" then
        active = active + value
      end
    end
  end
  return all, active
end

function FrameStatsPanel:updateFrameRange(runId, first, last)
  local run = runManager():findRun(runId)
  local data = run.runData
  local stats = self:getStats(runId, first, last, optionValue("memory"), optionValue("gpu"))
  local n = last - first + 1
  self.numberOfFrames = n
  if stats and stats.invalidData then
    print("Error: frame stats query returned invalid data")
    data.isDataValid = false
  end
  if n > 1 then
    self.frameIndex:SetLabelText(FormatUtils.formatCommas(first) .. " " .. dash .. " " .. FormatUtils.formatCommas(last))
    self.frameIndexLabel:SetLabelText(labels.frames)
  else
    self.frameIndex:SetLabelText(FormatUtils.formatCommas(first))
    self.frameIndexLabel:SetLabelText(labels.frame)
  end
  local _, fps = data:getFrameRate(first, last)
  self.framesPerSecond = fps
  local average = optionValue("time") == "average" and n > 1
  local budget = FrameStatsPanel.budget(data.framerates, first, last)
  self.targetFramesPerSecond = budget > 0 and 1000000 / budget * n or nil
  self.targetBudget = (average and budget / n) or budget
  stats = stats or {}
  local time = stats.time or {}
  if time.start and time.total then
    self.time:SetLabelText(FormatUtils.msToRulerLabel(time.start / 1000) .. " " .. dash .. " "
      .. FormatUtils.msToRulerLabel((time.start + time.total) / 1000))
  else
    self.time:SetLabelText("")
  end
  if data.hasCPUUsageData and stats.cpu then
    self.cpuUsage:SetLabelText(FormatUtils.formatPercent((stats.cpu.average or 0) / 10000) ..
      text("Peak= (peak {1})", FormatUtils.formatPercent((stats.cpu.peak or 0) / 10000)))
  else
    self.cpuUsage:SetLabelText("-")
  end
  self:updateTime(time, n, average)
  self:updateMemory(stats.memory)
  self:updateGPU(stats.gpu)
end

function FrameStatsPanel:updateTime(time, n, average)
  for _, entry in pairs(type(time.packages) == "table" and time.packages or {}) do
    if type(entry) == "table" and tonumber(entry.duration) then
      entry.duration = 1000 * math.floor(entry.duration / 1000 + 0.5)
    end
  end
  if average then
    for _, entry in pairs(type(time.packages) == "table" and time.packages or {}) do
      if type(entry) == "table" then
        entry.count = (tonumber(entry.count) or 0) / n
        entry.duration = (tonumber(entry.duration) or 0) / n
      end
    end
    for key, value in pairs(time) do
      if type(key) == "number" and type(value) == "number" then
        time[key] = value / n
      end
    end
    if time.total then
      time.total = time.total / n
    end
  end
  local total = time.total
  self.frameInterval:SetLabelText(valueText(total, "time"))
  self.frameIntervalUnits:SetLabelText(unitName("time"))
  local all, active = timeSums(time)
  local categories = CategoryUtils.getCategories("time")
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if type(category) == "table" and category.group == "inactive" and category.addInactive then
      time[i] = (tonumber(time[i]) or 0) + math.max(0, (total or 0) - all)
    end
  end
  if total and total < active then
    print("Error: inactive time is negative")
    local run = currentRun()
    if run then
      run.runData.isDataValid = false
    end
  end
  self.totalInVintarTime = active
  time.sum = active
  self.inVintarTime:SetLabelText(valueText(active, "time"))
  time[0] = total and (total - active) or 0
  self.views.time:updateData(time)
end

function FrameStatsPanel:updateMemory(memory)
  memory = memory or {}
  self.totalMemory:SetLabelText(valueText(memory.total, "memory"))
  self.memoryUnits:SetLabelText(unitName("memory"))
  local used = tonumber(memory.sum) or -1
  if optionValue("memory") == "average" then
    used = 0
    local categories = CategoryUtils.getCategories("memory")
    for i = 1, categories:numValues() do
      local category = categories:getValue(i)
      if type(category) == "table" and not category.parent then
        used = used + (tonumber(memory[i]) or 0)
      end
    end
  end
  memory.sum = used
  self.usedMemory:SetLabelText(used >= 0 and valueText(used, "memory") or "-")
  self.views.memory:updateData(memory)
end

function FrameStatsPanel:updateGPU(gpu)
  gpu = gpu or {}
  self.drawCalls:SetLabelText(FormatUtils.formatCommas(gpu.averageDrawCalls) or "-")
  self.drawCallsUnits:SetLabelText(text("PeakDrawCalls=(peak {1})", FormatUtils.formatCommas(gpu.peakDrawCalls) or "-"))
  self.gpuMemory:SetLabelText(valueText(gpu.total, "gpu"))
  self.gpuMemoryUnits:SetLabelText(unitName("gpu"))
  self.views.gpu:updateData(gpu)
end

-- Drawn fields -----------------------------------------------------------------------------------------------------

function FrameStatsPanel:frameRateText()
  if not self.numberOfFrames then
    return "-"
  end
  if not MathUtils.isFinite(self.framesPerSecond) then
    return "? fps = "
  end
  return FrameStatsPanel.rateText(self.framesPerSecond)
end

function FrameStatsPanel:drawFrameRate(context)
  local surface = context:GetSurface()
  if surface then
    local bounds = self.fpsView:UI_GetLocalRectF()
    surface:DrawString(self:frameRateText(), 0, math.floor(bounds.height - 5), UIColors.sessionInfoValue, 0, 20)
  end
end

-- The drawn values take the size of the static texts beside them.
local function staticTextSize()
  local Theme = require "qellua.qelTheme"
  return Theme.GetFontSize(Theme.Text_Main_Large)
end

function FrameStatsPanel:drawTarget(context)
  local surface = context:GetSurface()
  if surface then
    local bounds = self.fpsViewTarget:UI_GetLocalRectF()
    local shown = self.numberOfFrames and FrameStatsPanel.rateText(self.targetFramesPerSecond) or "-"
    surface:DrawString(shown, 0, math.floor(bounds.height - 4), UIColors.sessionInfoValue, 0, staticTextSize())
  end
end

-- The budget's two parts: "= " and the percentage of budget text; blank without a selection or a target.
function FrameStatsPanel:budgetTexts()
  if not self.numberOfFrames or not MathUtils.isFinite(self.targetFramesPerSecond) then
    return nil
  end
  local budget = self.targetBudget or 0
  local percent = budget > 0 and (self.totalInVintarTime or 0) * 100 / budget or 0
  local percentText = MathUtils.isFinite(percent) and string.format("%.0f%% ", percent) or "- "
  return "= ", text("PercentOfBudget={1} of budget {2}", percentText,
    FormatUtils.numberToUnitString(budget, true, "time"))
end

function FrameStatsPanel:drawBudget(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local bounds = self.budgetTextView:UI_GetLocalRectF()
  local y = math.floor(bounds.height - 4)
  local equals, budgetText = self:budgetTexts()
  if not equals then
    surface:DrawString("   ", 0, y, UIColors.sessionInfoValue)
    return
  end
  -- In the size of the static texts of its row.
  surface:DrawString(equals, 0, y, UIColors.sessionInfoLabel, 0, staticTextSize())
  surface:DrawString(budgetText, math.floor(FormatUtils.staticTextWidth(equals)) + 2, y, UIColors.sessionInfoValue, 0,
    staticTextSize())
end

function FrameStatsPanel:budgetColumnWidth()
  local equals, budgetText = self:budgetTexts()
  if not equals then
    return 0
  end
  local width = FormatUtils.staticTextWidth(equals) + 2 + FormatUtils.staticTextWidth(budgetText)
  return math.ceil(width / 10) * 10 + 2
end

-- Layout -----------------------------------------------------------------------------------------------------------

function FrameStatsPanel:isShown(section)
  return self.selectionBar:getState(section) == true
end

function FrameStatsPanel:updateInfoSheet(width)
  local run = currentRun()
  local data = run and run.runData
  local header, errors
  if data and data.noParsedMetrics then
    header = text("CannotParseData=Pelisca received invalid data: This is a known problem with older versions of " ..
      "the Firefox plug-in on Windows.")
    errors = {text("UpdatePlayer=Make sure you are using the latest version of Vintar Player.")}
  elseif data and data.isDataValid == false then
    header = text("Error=We encountered an error while processing this session:")
    errors = {text("DataInvalid=Some of the data we present may not be correct.")}
    if data.playerVersion and data.playerVersion < 11.4 then
      errors[2] = text("UpdateRuntime=Make sure you are using Vintar Player 11.4/Zarn 3.4 or newer.")
    end
  elseif run and run.telemetryMetadata then
    local problems = run.telemetryMetadata:getProblems_cpuUsage() or {}
    if #problems >= 2 then
      header, errors = problems[1], {problems[2]}
    end
  end
  local shown = self.infoSheet:setErrors(header, errors)
  self.infoSheet:UI_Show(shown)
  if shown then
    local height = self.infoSheet:getMeasuredHeight()
    self.infoSheet:UI_SetLocalRectF(RectF32.new(0, 0, width, height))
    return height
  end
  return 0
end

local function place(control, x, y, w, h)
  control:UI_SetLocalRectF(RectF32.new(x, y, w, h))
  control:UI_Show(true)
end

-- The rows of the second column of the top area (label, value), and whether the run has CPU usage.
function FrameStatsPanel:topRows()
  local run = currentRun()
  local withCPU = run ~= nil and run.runData.hasCPUUsageData == true
  local rows = {{self.frameIndexLabel, self.frameIndex}, {self.timeLabel, self.time}}
  if withCPU then
    rows[3] = {self.cpuUsageLabel, self.cpuUsage}
  end
  return rows, withCPU
end

-- The width of the widest label of the second column, which its texts ("Frame" or "Frames") decide.
function FrameStatsPanel:topLabelWidth()
  local width = 0
  for _, row in ipairs((self:topRows())) do
    width = math.max(width, textWidth(row[1]))
  end
  return width
end

-- The top area: frame rate and target, then frames, time and CPU beside or below them; the fixed top height.
function FrameStatsPanel:layoutTop(top, width, placeControls)
  local w = width - 24
  local selected = self.numberOfFrames ~= nil
  local y = top
  if placeControls then
    place(self.fpsViewLabel, 12, y, 138, 16)
    place(self.fpsView, 12, y + 19, 138, 24)
  end
  local bottom1 = y + 19 + 24
  if selected then
    local labelWidth = textWidth(self.fpsViewTargetLabel)
    if placeControls then
      place(self.fpsViewTargetLabel, 12, y + 19 + 27, labelWidth, 16)
      place(self.fpsViewTarget, 12 + labelWidth + 5, y + 19 + 27, 138 - labelWidth, 16)
    end
    bottom1 = y + 19 + 27 + 16
  elseif placeControls then
    self.fpsViewTargetLabel:UI_Show(false)
    self.fpsViewTarget:UI_Show(false)
  end
  local rows, withCPU = self:topRows()
  local labelWidth = self:topLabelWidth()
  local below = w < 200 or (selected and w < 350)
  local x, rowTop, step = 150, y, 23
  if below then
    local dividerTop = bottom1 + (selected and 8 or 7)
    self.smallDivider:UI_SetLocalRectF(RectF32.new(12, dividerTop, w, 2))
    x, rowTop, step = 12, dividerTop + 2 + 8, 20
  end
  self.smallDivider:UI_Show(below)
  if placeControls then
    for i, row in ipairs(rows) do
      place(row[1], x, rowTop + (i - 1) * step, labelWidth, 16)
      place(row[2], x + labelWidth + 10, rowTop + (i - 1) * step, math.max(0, w - labelWidth - 5), 16)
    end
    if not withCPU then
      self.cpuUsageLabel:UI_Show(false)
      self.cpuUsage:UI_Show(false)
    end
  end
  local bottom2 = rowTop + (#rows - 1) * step + 16
  local barTop = math.max(bottom1, bottom2) + 10
  self.selectionBar:handleResize(RectF32.new(12, barTop, w, self.selectionBar:getHeight()))
  return barTop + self.selectionBar:getHeight() + 4
end

-- A section's two column widths from its category view's measure and its own value texts (0, 0 when hidden), and
-- the height of its shown rows.
function FrameStatsPanel:measureSection(section)
  if not self:isShown(section) then
    return 0, 0, 0
  end
  local rowsHeight, labelWidth, valueWidth = self.views[section]:layout(45, 180, 190, 0, false)
  local first
  if section == "gpu" then
    first = math.max(140, labelWidth + 32, FormatUtils.staticTextWidth(labels.drawCalls)) + 5
  else
    first = math.max(140, labelWidth) + 32 + 5
  end
  local own = section == "time" and {self.frameInterval, self.inVintarTime}
    or section == "memory" and {self.totalMemory, self.usedMemory} or {self.drawCalls, self.gpuMemory}
  local widest = valueWidth
  for _, field in ipairs(own) do
    widest = math.max(widest, FormatUtils.staticTextWidth(field:GetLabelText() or ""))
  end
  local second = FrameStatsPanel.numericFieldWidthOf(widest) + 5
  return math.ceil(first), math.ceil(second), rowsHeight
end

-- The width of the first of 999, 999,999, ... at least as wide as a value field's text of the width given (0 for 0),
-- both as the fields draw them.
function FrameStatsPanel.numericFieldWidthOf(width)
  if not (width > 0) then
    return 0
  end
  for digits = 3, 30, 3 do
    local step = FormatUtils.staticTextWidth(FormatUtils.formatCommas(10 ^ digits - 1))
    if step >= width then
      return step
    end
  end
  return width
end

function FrameStatsPanel:getMinWidth(first, second)
  local chart = 0
  if self:isShown("gpu") then
    chart = math.max(chart, FormatUtils.staticTextWidth(self.drawCallsUnits:GetLabelText() or ""),
      self.views.gpu.chartDimension)
  end
  if self:isShown("time") then
    chart = math.max(chart, self.budgetWidth, self.views.time.chartDimension)
  end
  if self:isShown("memory") then
    chart = math.max(chart, self.views.memory.chartDimension)
  end
  return math.max(350, 24 + first + second + chart + 10)
end

local sectionControls = {
  time = {"frameIntervalLabel", "frameInterval", "frameIntervalUnits", "frameIntervalButton", "inVintarTimeLabel",
    "inVintarTime", "budgetTextView"},
  memory = {"totalMemoryLabel", "totalMemory", "memoryUnits", "totalMemoryButton", "usedMemoryLabel", "usedMemory"},
  gpu = {"drawCallsLabel", "drawCalls", "drawCallsUnits", "gpuMemoryLabel", "gpuMemory", "gpuMemoryUnits",
    "gpuMemoryButton"},
}

-- Places one section's rows from top; the y below it.
function FrameStatsPanel:layoutSection(section, top, first, second, contentWidth, v)
  local left2 = 8 + first + 5
  local left3 = left2 + second + 5
  local unitWidth = contentWidth - (first + second + 10) - v
  local buttonX = contentWidth - v - 16 - 4
  local rows = {
    time = {{self.frameIntervalLabel, self.frameInterval, self.frameIntervalUnits, self.frameIntervalButton, 0},
      {self.inVintarTimeLabel, self.inVintarTime, self.budgetTextView, nil, 16}},
    memory = {{self.totalMemoryLabel, self.totalMemory, self.memoryUnits, self.totalMemoryButton, 0},
      {self.usedMemoryLabel, self.usedMemory, nil, nil, 16}},
    gpu = {{self.drawCallsLabel, self.drawCalls, self.drawCallsUnits, self.gpuMemoryButton, 0},
      {self.gpuMemoryLabel, self.gpuMemory, self.gpuMemoryUnits, nil, 0}},
  }
  local option = FrameStatsPanel.options[section]
  if section == "time" then
    self.frameIntervalLabel:SetLabelText(option.labels[optionValue("time")])
  elseif section == "memory" then
    self.totalMemoryLabel:SetLabelText(option.labels[optionValue("memory")])
  else
    self.gpuMemoryLabel:SetLabelText(option.labels[optionValue("gpu")])
  end
  for _, row in ipairs(rows[section]) do
    local label, value, unit, button, indent = unpack(row, 1, 5)
    place(label, 8 + indent, top, first - indent, 16)
    place(value, left2, top, second, 16)
    if unit then
      place(unit, left3, top, math.max(0, unitWidth), 16)
    end
    if button then
      place(button, buttonX, top - 3, 24, 22)
    end
    top = top + 20
  end
  local bottom = self.views[section]:layout(8 + 32, left2, left3, top + 2, true, unitWidth)
  return bottom
end

function FrameStatsPanel:hideSection(section)
  for _, name in ipairs(sectionControls[section]) do
    self[name]:UI_Show(false)
  end
  self.views[section]:hide()
end

-- The room the vertical scroll bar takes from the content: its width + 4 alone, 4 beside the horizontal one.
function FrameStatsPanel.scrollBarAdjustment(view)
  local vertical, horizontal = view:GetScrollBarY(), view:GetScrollBarX()
  local verticalShown = vertical ~= nil and vertical:UI_IsShown()
  if verticalShown and horizontal ~= nil and horizontal:UI_IsShown() then
    return 4
  elseif verticalShown then
    return view:GetScrollBarSize() + 4
  end
  return 0
end

function FrameStatsPanel:getVSBAdjustment()
  return FrameStatsPanel.scrollBarAdjustment(self.screenScrollView)
end

function FrameStatsPanel:handleResize(rect)
  local given = rect ~= nil
  rect = rect or self.rectFR
  if not rect then
    return
  end
  rect = RectF32.new(rect.left, rect.top, math.max(100, rect.width), math.max(100, rect.height))
  local sameWidth = given and self.rectFR ~= nil and self.rectFR.width == rect.width
  self.rectFR = rect
  local width, height = rect.width, rect.height
  local sheetHeight = self:updateInfoSheet(width)
  local widths = {}
  for _, section in ipairs(dataTypes) do
    widths[section] = {self:measureSection(section)}
  end
  local first, second = 0, 0
  for _, section in ipairs(dataTypes) do
    first, second = math.max(first, widths[section][1]), math.max(second, widths[section][2])
  end
  self.budgetWidth = self:budgetColumnWidth()
  local targetShown = self.numberOfFrames ~= nil
  local key = table.concat({first, second, tostring(targetShown), self:topLabelWidth(), widths.time[3],
    widths.memory[3], widths.gpu[3]}, ",")
  local keep = sameWidth and key == self.layoutKey and not self.forceLayout
  self.layoutKey = key
  local topHeight = self:layoutTop(sheetHeight + 12, width, not keep)
  self.topHeight = topHeight
  local minWidth = self:getMinWidth(first, second)
  local contentWidth = math.max(minWidth, width) - 24
  local v = self:getVSBAdjustment()
  local bottom = 4
  if not keep then
    local top, placed = 4, false
    for _, section in ipairs(dataTypes) do
      local divider = section == "memory" and self.divider2 or section == "gpu" and self.divider3
      if self:isShown(section) then
        if divider and placed then
          place(divider, 8, top + 8, contentWidth - v, 2)
          top = top + 8 + 2 + 8
        elseif divider then
          divider:UI_Show(false)
        end
        top = self:layoutSection(section, top, first, second, contentWidth, v)
        placed = true
      else
        if divider then
          divider:UI_Show(false)
        end
        self:hideSection(section)
      end
    end
    bottom = top
    self.contentBottom = bottom
  else
    for _, section in ipairs(dataTypes) do
      if self:isShown(section) then
        self.views[section]:layout(0, 0, 0, 0, false)
      end
    end
    bottom = self.contentBottom or bottom
  end
  self.screenScrollView:UI_SetLocalRectF(RectF32.new(4, 4 + topHeight, width - 8, height - topHeight - 8))
  self.screenScrollView:SetContentRectF(RectF32.new(0, 0, math.max(minWidth - 8, contentWidth), bottom + 8))
  if self:getVSBAdjustment() ~= v and not self.relayingOut then
    self.relayingOut = true
    self:handleResize()
    self.relayingOut = false
  end
end

-- Listeners --------------------------------------------------------------------------------------------------------

function FrameStatsPanel:handleDisplayDataChanged()
  self.views.time:reloadData()
  self.views.memory:reloadData()
  self:handleResize()
end

function FrameStatsPanel:handlePropertyChanged(propertyName, category)
  self.selectionBar:handlePropertyChanged(propertyName, category)
  if propertyName == "timeUnits" or propertyName == "memoryUnits" then
    self:handleSelectionChanged()
  end
  if category == nil or category == "FrameStats" then
    self:handleResize()
    self:handleSelectionChanged()
  end
end

function FrameStatsPanel:handleShow(isShown)
  if isShown then
    self:connect()
  else
    self:disconnect()
  end
end

function FrameStatsPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = runManager().listeners
  self.listenerIds = {
    listeners:add("selection", function() self:handleSelectionChanged() end),
    listeners:add("currentRun", function()
      self:handleResize()
      self:handleSelectionChanged()
    end),
    listeners:add("displayDataChanged", function() self:handleDisplayDataChanged() end),
    listeners:add("sessionStatsUpdated", function()
      if currentRun() then
        self:handleResize()
      end
    end),
  }
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self:handlePropertyChanged()
  self:handleResize()
  self:handleSelectionChanged()
end

function FrameStatsPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  for _, id in ipairs(self.listenerIds) do
    runManager().listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
  self.listenerIds, self.preferencesListener = nil, nil
end

require("qellua.qelWorkspace").RegisterTabCreator(FrameStatsPanel.tabType, text("PanelName=Summary"),
  FrameStatsPanel.attach)

return FrameStatsPanel
