-- Texts over their fills, for the readability probe test: every panel in front in turn over the capture given on the
-- command line, frames 3 to 8 selected, a row of each tree selected, the session strip's welcome link shown; then the
-- trees again with the find bar open on a text some rows hold (the others dimmed), and the bar on a text none holds,
-- before and after searching the whole session; then the dialogs: the browser connection dialog with a page row
-- selected beside a page and a worker not selected, with no page open and with nothing listening on its port, and the
-- Preferences dialog's pages.
-- Per view a grab of the window and the texts its paint drew. Prints "client W H" (the client area's size), then per
-- view "panel VIEW TAB LEFT TOP WIDTH HEIGHT" per tab TAB shown (in client coordinates), "grab VIEW PATH" and per
-- drawn text "text VIEW LEFT TOP WIDTH HEIGHT RED GREEN BLUE ALPHA TEXT" (its box in the picture's pixels, its colour
-- 0 to 255); a view of a dialog first prints "window VIEW W H", the size of the dialog's client area, which is its
-- grab's.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"

local width, height = 1400, 900
local folder = os.getenv("TMPDIR") or "/tmp"

-- The tabs in the order they come to the front; those of one frame hide each other.
local tabs = {"Configuration", "SessionManager", "TimeSeries", "FrameStats", "SessionStats", "TraceLog", "Sampler",
  "MemoryAllocations", "RedrawnRegions", "Quelt3dRendering", "MetricSummary", "MetricSequence", "Quelt3dShaders",
  "Tracer", "HeapGraph", "Control", "Find"}
local trees = {"Sampler", "MemoryAllocations", "RedrawnRegions", "MetricSummary", "MetricSequence"}

Check.isTrue(Probe.window(width, height), "resized")
Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
local run = PeliscaApp.runManager:currentRun()
Check.isTrue(Waiting.on(function()
  run.runData:update()
  return run.runData.numFrames >= 8
end, 30), "the capture's frames were read")
require("panels.config.SessionSummaryPanel").setShowWelcome(true)
Probe.select(3, 8)
Probe.line(string.format("client %d %d", width, height))

-- The first row of the tab's tree selected, so that selected cells are read too.
local function selectFirstRow(tab)
  local class = require("managers.ClipboardManager").panelFromPanelType(tab)
  local tree = class and class.instance and class.instance.treeDisplay
  local rows = tree and tree:GetTopLevelRows()
  if rows and rows[1] then
    tree:SelectRows({rows[1]}, true, true)
  end
end

local function tabNode(tab)
  if tab == "Configuration" then
    local panel = require("panels.config.ConfigurationPanel").instance
    return panel and panel.rootNode
  elseif tab == "Find" then
    local bar = Workspace.GetStaticElement(require("commands.FindDialog").staticPosition)
    return bar and bar:GetAsNode()
  end
  local handle = Workspace.FindFirstTabByType(tab)
  return handle and handle:GetAsNode()
end

local function byte(value)
  return math.floor(value * 255 + 0.5)
end

-- A grab of the node's window, or the main window's, under the name of the view, and the texts its paint drew.
local function grabTexts(view, node)
  local path = folder .. "/readability-" .. view .. ".png"
  local grabbed, texts = Harness.grabTexts(path, node)
  Check.isTrue(grabbed, view .. ": the window was grabbed")
  Probe.line(string.format("grab %s %s", view, path))
  for _, text in ipairs(texts) do
    Probe.line(string.format("text %s %g %g %g %g %d %d %d %d %s", view, text.left, text.top, text.width, text.height,
      byte(text.red), byte(text.green), byte(text.blue), byte(text.alpha), (text.text:gsub("[\r\n]", " "))))
  end
end

-- The tab in front, a grab of the window under the name of the view, and what it shows.
local function grab(view, tab)
  if tab ~= "Find" then
    Probe.show(tab)
  end
  selectFirstRow(tab)
  Probe.settle()
  Check.isTrue(tabNode(tab) ~= nil, tab .. " is there")
  for _, shown in ipairs(tabs) do
    local node = tabNode(shown)
    local left, top, w, h
    if node and node:UI_IsShown() then
      left, top, w, h = Harness.clientRect(node)
    end
    if left and w > 0 and h > 0 then
      Probe.line(string.format("panel %s %s %g %g %g %g", view, shown, left, top, w, h))
    end
  end
  grabTexts(view)
end

-- The find bar open on the text, as the bar takes a typed text.
local function find(text)
  local FindDialog = require "commands.FindDialog"
  FindDialog.show(true)
  Probe.settle()
  local bar = FindDialog.instance
  bar.findText:SetStringValue(text)
  bar:updateFindText()
  Probe.settle()
end

for _, tab in ipairs(tabs) do
  if tab ~= "Find" then
    grab(tab, tab)
  end
end
find("update")
for _, tab in ipairs(trees) do
  grab("found-" .. tab, tab)
end
find("nowhere")
grab("notFound", "Find")
Check.isTrue(Harness.click(require("commands.FindDialog").instance.searchSessionHotlink, 4, 4), "the link was clicked")
Check.isTrue(Waiting.on(function() return run.navigationState.hasSearchedEntireSession end), "the whole session searched")
grab("notFoundAnywhere", "Find")

local Support = require "dialogs.Support"

-- The dialog object run modally; the view grabbed once ready(object) holds.
local function grabDialog(view, tab, object, ready)
  Check.equal(Support.runModal(object, {ready, function(d)
    local container = d.dialog:GetContainer()
    local rect = container:UI_GetLocalRectF()
    Probe.line(string.format("window %s %g %g", view, rect.width, rect.height))
    Probe.line(string.format("panel %s %s 0 0 %g %g", view, tab, rect.width, rect.height))
    grabTexts(view, container)
    d.dialog:DefaultCloseCancel()
  end}), false, view .. " was grabbed")
  object.closed = true
end

local OpenHTMLDialog = require "commands.OpenHTMLDialog"
local function browserDialog(port)
  PeliscaApp.preferences:set("HTML.targetPort", port)
  local dialog = OpenHTMLDialog:new()
  dialog:initialize()
  return dialog
end
local port, stop = Support.servePages([=[[
  {"title": "Nerval", "url": "http://a.example/", "webSocketDebuggerUrl": "ws://localhost:9222/devtools/page/1"},
  {"title": "Worker", "url": "http://b.example/"},
  {"title": "Kesh", "url": "http://c.example/", "webSocketDebuggerUrl": "ws://localhost:9222/devtools/page/3"}
]]=])
grabDialog("browserPages", "BrowserConnection", browserDialog(port), function(d)
  if #d.availableConnections < 3 then
    return false
  end
  d.treeDisplay:SelectRow(d.availableConnections[1].row, true, true)
end)
stop()
port, stop = Support.servePages("[]")
grabDialog("browserNoPages", "BrowserConnection", browserDialog(port),
  function(d) return d.treeDisplay:GetRowById("no pages") ~= nil end)
stop()
grabDialog("browserUnreachable", "BrowserConnection", browserDialog(Support.freePort()),
  function(d) return d.treeDisplay:GetRowById("no browser") ~= nil end)
local PreferencesDialog = require "commands.PreferencesDialog"
for page, name in ipairs({"General", "Quelt3D"}) do
  local dialog = PreferencesDialog:new()
  dialog:initialize(page - 1)
  grabDialog("preferences" .. name, "Preferences", dialog, function() end)
end
Probe.line("probe done")
