-- The probe runs' view of the program beside Harness: each call returns, yielding like Harness.pump, once pending
-- panel updates ran and the windows repainted; what it reports goes to stdout as lines.
local Workspace = require "qellua.qelWorkspace"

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
  local handle = Workspace.FindFirstTabByType(tab)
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

-- Under the tab: "text ID 0|1 TEXT" per static text, hot text and button label in tree order, "drawn ID TEXT" per
-- string its views drew through DrawString in their last paint in paint order, "line ID N TEXT" per line of each code
-- editor. ID is the node's or its nearest ancestor's id, "-" when none.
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
  for _, drawn in ipairs(Harness.drawnStrings(root)) do
    line(string.format("drawn %s %s", drawn.id, drawn.text))
  end
  for _, editor in ipairs(Harness.editorLines(root)) do
    for n, text in ipairs(editor.lines) do
      line(string.format("line %s %d %s", editor.id, n, text))
    end
  end
end

-- The first node with the id in tree order (the main window's, then the panels'), as a control for Harness input;
-- nil when none has it.
function Probe.node(id)
  return Harness.findNode(id)
end

-- Frames FIRST to LAST of the current run selected, LAST scrolled into view.
function Probe.select(first, last)
  local run = runManager():currentRun()
  if run then
    local navigation = run.navigationState
    navigation:setSelection(first, last)
    if navigation.selectionEnd then
      navigation:scrollFrameIntoView(navigation:clampFrame(last or first))
    end
  end
  Probe.settle()
end

-- A tab type, or the border element "Configuration", brought to the front.
function Probe.show(tab)
  if tab == "Configuration" then
    require("panels.config.ConfigurationPanel").show(true)
  else
    local shown, front = Workspace.TabIsShown(tab)
    if not (shown and front) then
      Workspace.ToggleTabState(tab, true)
    end
  end
  Probe.settle()
end

-- The main window's client area resized to w x h.
function Probe.window(w, h)
  local resized = Harness.resizeClient(w, h)
  Probe.settle()
  return resized
end

-- "tooltip ID TEXT": a mouse move to the node's local point, then the tooltip there.
function Probe.hover(id, x, y)
  local node = Probe.node(id)
  local text = ""
  if node then
    Harness.move(node, x, y)
    Probe.settle()
    text = Harness.toolTipAt(node, x, y)
  end
  line(string.format("tooltip %s %s", id, text))
end

-- "rect ID L T W H" in the main window's client coordinates, or "rect ID none".
function Probe.rect(id)
  Probe.settle()
  local node = Probe.node(id)
  local left, top, width, height
  if node then
    left, top, width, height = Harness.clientRect(node)
  end
  if left then
    line(string.format("rect %s %g %g %g %g", id, left, top, width, height))
  else
    line(string.format("rect %s none", id))
  end
end

-- "title TEXT": the main window's title as the panel set it last.
function Probe.title()
  Probe.settle()
  local panel = require("panels.config.ConfigurationPanel").instance
  line("title " .. (panel and panel.title or ""))
end

-- The tree of a tab type, tab-separated: "columns" and the header's names (none for a tree without a header), then
-- per displayed row "row DEPTH ID" (its text id, else its number) and its cells as the panel gives them (numeric
-- cells: value, a tab, percentage).
function Probe.rows(tab)
  Probe.settle()
  local class = require("managers.ClipboardManager").panelFromPanelType(tab)
  local panel = class and class.instance
  local tree = panel and (panel.copyTree or panel.treeDisplay)
  if not tree then
    return
  end
  local header = panel.copyTreeHeader or panel.headerDisplay
  local count = header and header:GetCountOfColumns() or tree:GetNumberOfColumns()
  local names = {"columns"}
  for position = 1, count do
    names[#names + 1] = header and header:GetColumnName(header:GetColumnAt(position)) or ""
  end
  line(table.concat(names, "\t"))
  local function visit(rows, depth)
    for _, row in ipairs(rows or {}) do
      local id = row:GetID()
      local fields = {"row", tostring(depth), id ~= "" and id or string.format("%d", row:GetNumericID())}
      for position = 1, count do
        fields[#fields + 1] = (panel:getCellTextAndColor(row, position)) or ""
      end
      line(table.concat(fields, "\t"))
      if tree:IsRowOpen(row) then
        visit(row:GetChildRowsInDisplayedOrder(), depth + 1)
      end
    end
  end
  visit(tree:GetTopLevelRows(), 1)
end

return Probe
