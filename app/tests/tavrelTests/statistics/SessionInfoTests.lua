-- The Session Info tab in the program: rows beside the configuration's formatters over the run's session
-- statistics, rows shown only with data, the telemetry section below the fixed top, folded rows and dividers.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local StatsFixture = dofile(here .. "StatsFixture.lua")

local function fields()
  return PeliscaApp.runManager.categories.sessionStats
end

-- The index of the first field with that metric name.
local function fieldOf(metricName)
  for i = 1, fields():numValues() do
    local field = fields():getValue(i)
    local names = type(field.metricName) == "table" and field.metricName or {field.metricName}
    for _, name in ipairs(names) do
      if name == metricName then
        return i, field
      end
    end
  end
end

local function setSection(id, on)
  PeliscaApp.preferences:set("SessionInfo.Sections." .. id, on)
  Harness.pump()
end

local values = {
  {frame = 2, type = "char", name = ".qvx.name", value = "gallery.qvx"},
  {frame = 2, type = "double", name = ".qvx.rate", value = 24},
  {frame = 2, type = "char", name = ".player.version", value = "12,3,0,1"},
  {frame = 2, type = "char", name = ".tlm.version", value = "3,2"},
  {frame = 2, type = "char", name = ".tlm.category.enable", value = "sampler"},
}

return {
  {
    name = "each shown row draws the configuration's text of the run's values, under its node ids",
    run = function()
      Harness.recordDrawing(true)
      local run = StatsFixture.current({1000, 1000, 1000, 1000}, values)
      local panel = StatsFixture.open("SessionStatsPanel")
      setSection("qvx", true)
      setSection("player", true)
      Check.isTrue(Waiting.on(function() return #(panel.data[fieldOf(".qvx.name")] or {}) > 0 end), "rows read")
      local stats = run.runData:getSessionStats()
      for _, metric in ipairs({".qvx.name", ".qvx.rate", ".player.version"}) do
        local i, field = fieldOf(metric)
        local expected = field.format(stats[i + (field.dataOffset or 0)])
        Check.same(panel:getText(i), expected, metric)
        Check.isTrue(expected[1][1] ~= "-", metric .. " has a value")
        Check.equal(panel.textFields[i]:UI_GetNodeID(), "sessionStats/text." .. i)
        Check.equal(panel.labels[i]:UI_GetNodeID(), "sessionStats/label." .. i)
        Check.isTrue(panel.textFields[i]:UI_IsShown(), metric .. " shown")
      end
      local name = fieldOf(".qvx.name")
      panel.textFields[name]:UI_Invalidate()
      local drawn = {}
      Check.isTrue(Waiting.on(function()
        drawn = {}
        for _, string in ipairs(Harness.drawnStrings(panel.node)) do
          drawn[string.id] = (drawn[string.id] or "") .. string.text
        end
        return drawn["sessionStats/text." .. name] ~= nil
      end), "the name row was drawn")
      Check.equal(drawn["sessionStats/text." .. name], panel:getText(name)[1][1])
    end,
  },
  {
    name = "without values rows show a dash, rows shown only with data disappear",
    run = function()
      StatsFixture.current({1000, 1000})
      local panel = StatsFixture.open("SessionStatsPanel")
      setSection("qvx", true)
      local size = fieldOf(".qvx.size")
      Check.same(panel:getText(size), {{"-"}})
      Check.isTrue(panel.labels[size]:UI_IsShown(), "an always-shown row")
      local url = fieldOf(".qvx.globalobject")
      Check.isTrue(not panel.labels[url]:UI_IsShown(), "a row shown only with data")
    end,
  },
  {
    name = "the telemetry section shows its rows below the others, the fixed top staying put",
    run = function()
      StatsFixture.current({1000, 1000, 1000}, values)
      local panel = StatsFixture.open("SessionStatsPanel")
      setSection("telemetry", false)
      local version = fieldOf(".tlm.version")
      Check.isTrue(not panel.labels[version]:UI_IsShown(), "hidden while off")
      local top = panel.topHeight
      setSection("telemetry", true)
      Check.isTrue(Waiting.on(function() return panel.labels[version]:UI_IsShown() end), "shown when on")
      Check.equal(panel.topHeight, top)
      local name = fieldOf(".qvx.name")
      Check.isTrue(StatsFixture.origin(panel.labels[version]).y > StatsFixture.origin(panel.labels[name]).y, "below")
      -- No divider ends the list, and none follows another.
      local last
      for i = 1, panel.numFields do
        local divider = panel.dividers[i]
        if divider and divider:UI_IsShown() then
          Check.isTrue(last == nil or last < i - 1, "dividers apart")
          last = i
        end
      end
      local bottom = 0
      for i = 1, panel.numFields do
        if panel.labels[i]:UI_IsShown() and i > fieldOf(".tlm.date") then
          bottom = math.max(bottom, StatsFixture.origin(panel.labels[i]).y)
        end
      end
      for i = 1, panel.numFields do
        local divider = panel.dividers[i]
        if divider and divider:UI_IsShown() then
          Check.isTrue(StatsFixture.origin(divider).y < bottom, "a divider above the last row")
        end
      end
      setSection("telemetry", false)
    end,
  },
  {
    name = "a folded row shows its label and triangle only; unfolded, its lines indented, kept across runs",
    run = function()
      StatsFixture.current({1000, 1000, 1000}, values)
      local panel = StatsFixture.open("SessionStatsPanel")
      setSection("telemetry", true)
      local settings, field = fieldOf(".tlm.category.enable")
      Check.isTrue(field.displayIndented, "an indented row")
      field.isExpanded = false
      panel:handleResize()
      Check.isTrue(panel.expanders[settings]:UI_IsShown() and not panel.textFields[settings]:UI_IsShown(), "folded")
      field.isExpanded = true
      panel:handleResize()
      Check.isTrue(panel:hasData(settings), "the run reported a setting")
      Check.isTrue(panel.textFields[settings]:UI_IsShown(), "unfolded")
      Check.equal(StatsFixture.origin(panel.textFields[settings]).x, StatsFixture.origin(panel.labels[settings]).x + 16)
      StatsFixture.current({1000, 1000})
      Check.isTrue(field.isExpanded, "kept on the field")
      setSection("telemetry", false)
    end,
  },
}
