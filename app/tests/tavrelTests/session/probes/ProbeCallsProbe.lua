-- The probe's own calls on a tab of its making: strings drawn by its views in paint order under the id of the drawing
-- node or its nearest ancestor, a code editor's lines, a tooltip under a point, rectangles in the client area and the
-- client area's size.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"
local Workspace = require "qellua.qelWorkspace"
local TabPanel = require "qellua.qelTabPanel"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"
local Theme = require "qellua.qelTheme"

local made
Workspace.RegisterTabCreator("probeCalls", "Probe Calls", function(handle)
  local colour = Theme.GetColor(Theme.Color_StaticTextNormalText)
  local function drawing(...)
    local texts = {...}
    return function(context)
      local surface = context:GetSurface()
      for i, text in ipairs(texts) do
        surface:DrawString(text, 2, 12 * i, colour)
      end
    end
  end
  handle:bindQelOperation(TabPanel.uiDraw, drawing("panel first"))
  local child = qc.NewSubView()
  child:UI_SetNodeID("probeChild")
  child:UI_SetToolTip("child tip")
  child:BindQelOperation("uiDraw", drawing("child one", "child two"))
  handle:ChildPushBack(child)
  child:UI_SetLocalRectF(RectF32.new(10, 10, 60, 30))
  local grandchild = qc.NewSubView()
  grandchild:BindQelOperation("uiDraw", drawing("grandchild"))
  child:ChildPushBack(grandchild)
  grandchild:UI_SetLocalRectF(RectF32.new(30, 0, 30, 30))
  local editor = require("qellua.qelTextEditor").newTextEditor()
  local host = editor:GetAsNode()
  host:UI_SetNodeID("probeEditor")
  handle:ChildPushBack(host)
  editor:UI_SetLocalRectF(RectF32.new(10, 50, 200, 60))
  editor:SetText("alpha\nbeta\n")
  made = {handle = handle, editor = editor}
end)

Check.isTrue(Probe.window(1000, 700), "the window was resized")
local bounds = Workspace.GetMainTLWBounds()
Check.equal(bounds.width, 1000)
Check.equal(bounds.height, 700)

Probe.show("probeCalls")
Session.waitFor("the probe's tab", function() return made ~= nil end)
local shown, front = Workspace.TabIsShown("probeCalls")
Check.isTrue(shown and front, "the tab is in front")

local texts = Session.printed(Probe.texts, "probeCalls")
local drawn, lines = {}, {}
for text in texts:gmatch("[^\n]+") do
  if text:match("^drawn ") then
    drawn[#drawn + 1] = text
  elseif text:match("^line ") then
    lines[#lines + 1] = text
  end
end
Check.same(drawn, {"drawn - panel first", "drawn probeChild child one", "drawn probeChild child two",
  "drawn probeChild grandchild"})
Check.same(lines, {"line probeEditor 1 alpha", "line probeEditor 2 beta", "line probeEditor 3 "})

-- A repaint replaces what a view drew before.
Probe.settle()
Check.equal(Session.printed(Probe.texts, "probeCalls"), texts)


Check.equal(Session.printed(Probe.hover, "probeChild", 5, 5), "tooltip probeChild child tip")
Check.equal(Session.printed(Probe.hover, "probeChild", 40, 5), "tooltip probeChild child tip", "from the ancestor")
Check.equal(Session.printed(Probe.hover, "noSuchNode", 5, 5), "tooltip noSuchNode ")

local left, top = Harness.clientRect(made.handle:GetAsNode())
Check.isTrue(left ~= nil, "the tab is in the client area")
Check.equal(Session.printed(Probe.rect, "probeChild"),
  string.format("rect probeChild %g %g 60 30", left + 10, top + 10))
Check.equal(Session.printed(Probe.rect, "noSuchNode"), "rect noSuchNode none")
Check.isTrue(Harness.click(Probe.node("probeChild"), 5, 5), "the node takes input")
print("probe done")
