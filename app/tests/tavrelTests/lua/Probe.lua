-- The probe runs' view of the program beside Harness: each call returns, yielding like Harness.pump, once pending
-- panel updates ran and the windows repainted; what it reports goes to stdout as lines.
local Probe = {}

-- Where the lines go; a suite may look at them instead.
function Probe.line(text)
  io.stdout:write(text, "\n")
  io.stdout:flush()
end

local function line(text)
  Probe.line(text)
end

local function flag(value)
  return value and "1" or "0"
end

local function runManager()
  return PeliscaApp.runManager
end

-- One idle tick, then a paint of every window.
function Probe.settle()
  Harness.pump()
  Harness.paint()
end

-- File > Open of a path: whether it became a run.
function Probe.open(path)
  local opened = require("commands.FileCommands").openFile(path)
  Probe.settle()
  return opened and true or false
end

-- Whether n runs are committed within s seconds (10).
function Probe.waitRuns(n, seconds)
  local deadline = Harness.now() + (tonumber(seconds) or 10)
  while #runManager().runs < n do
    if Harness.now() >= deadline then
      return false
    end
    Harness.pump()
  end
  Probe.settle()
  return true
end

-- "session I CURRENT FILTER STOP NAME" per row of the session list, then "domain I TEXT" when one shows.
function Probe.sessions()
  Probe.settle()
  local panel = require("panels.config.ConfigurationPanel").instance
  if not panel then
    return
  end
  local list = panel.sessionListView
  local current = runManager():currentRun()
  for i, row in ipairs(list.rows) do
    list:refreshRow(row)
    line(string.format("session %d %s %s %s %s", i, flag(row.run == current), flag(row.filterOn),
      flag(row.stopEnabled), row.nameText))
    if row.domainText ~= "" then
      line(string.format("domain %d %s", i, row.domainText))
    end
  end
end

-- The root node of a tab type, or of the side panel for "Configuration".
local function tabNode(tab)
  if tab == "Configuration" then
    local panel = require("panels.config.ConfigurationPanel").instance
    return panel and panel.rootNode
  end
  local handle = require("qellua.qelWorkspace").FindFirstTabByType(tab)
  return handle and handle:GetAsNode()
end

local function walk(node, visit)
  visit(node)
  local count = node.ChildSize and node:ChildSize() or 0
  for i = 1, count do
    local child = node:ChildGet(i)
    if child then
      walk(child, visit)
    end
  end
end

-- "text ID 0|1 TEXT" per static text, hot text and button label under the tab, in tree order.
function Probe.texts(tab)
  Probe.settle()
  local root = tabNode(tab)
  if not root then
    return
  end
  walk(root, function(node)
    if node.GetLabelText then
      local id = node:UI_GetNodeID()
      line(string.format("text %s %s %s", (id and id ~= "") and id or "-", flag(node:UI_IsShown()),
        node:GetLabelText() or ""))
    end
  end)
end

-- "title TEXT": the main window's title as the panel set it last.
function Probe.title()
  Probe.settle()
  local panel = require("panels.config.ConfigurationPanel").instance
  line("title " .. (panel and panel.title or ""))
end

return Probe
