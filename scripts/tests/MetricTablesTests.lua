-- Friendly metric names and the tree-filter, redrawn-region, session-statistics, metric-summary and metric-value tables.
local Check = require "tests.Check"

local SessionStatsConfig = require "configuration.SessionStatsConfig"
local TreeFilterConfig = require "configuration.TreeFilterConfig"
local RedrawnRegionsConfig = require "configuration.RedrawnRegionsConfig"
local MetricSummaryConfig = require "configuration.MetricSummaryConfig"
local MetricValueConfig = require "configuration.MetricValueConfig"
local FriendlyMetricNames = require "configuration.FriendlyMetricNames"

-- The row of the session statistics that a metric feeds.
local function rowOf(metricName)
  local row = SessionStatsConfig:lookup(metricName)
  return row and row.index
end

-- The lines a session row shows for its metric values, given as {metric name, value} pairs.
local function rowText(metricName, ...)
  local data = {}
  for _, item in ipairs({...}) do
    data[#data + 1] = {functionName = item[1], value = item[2]}
  end
  return SessionStatsConfig:getValue(rowOf(metricName)).format(data)
end

local micro = "\206\188"

return {
  {
    name = "friendly names: 118 texts, some shared, localised in UTF-8",
    run = function()
      local count = 0
      for _ in pairs(FriendlyMetricNames) do
        count = count + 1
      end
      Check.equal(count, 118)
      for _, name in ipairs({".rend.gl.lock", ".rend.gl.swap", ".rend.gl.unlock", ".rend.screen.swap"}) do
        Check.equal(FriendlyMetricNames[name], "Waiting for GPU", name)
      end
      for _, name in ipairs({".rend.update.object", ".rend.update.object.scale9", ".rend.update.object.clipbracket"}) do
        Check.equal(FriendlyMetricNames[name], "Building edges from DisplayObject", name)
      end
      Check.equal(FriendlyMetricNames[".qvx.rate"], "Framerate requested by QVX (" .. micro .. "s)")
      Check.equal(FriendlyMetricNames[".zq.doframe"], 'ZQ2 Event "enterFrame"')
      Check.equal(FriendlyMetricNames[".zq.event.*"], "Event")
      Check.equal(FriendlyMetricNames[".zq.event.click"], nil)
    end,
  },
  {
    name = "the tree filter hides session metrics unless a row keeps them",
    cases = {
      {".qvx.globalobject", nil},
      {".qvx.name", true},
      {".qvx.rate", true},
      {".zq.framerate", true},
      {"NULL", true},
      {".mem.used", true},
      {".gpu.time.x", true},
      {".qvx.frame", true},
      {".qvx.framex", nil},
      {".zq.doframe", nil},
    },
    run = function(case)
      Check.equal(TreeFilterConfig:lookup(case[1]), case[2], case[1])
    end,
  },
  {
    name = "SessionStatsConfig extends the tree filter it loads after",
    run = function()
      package.loaded["configuration.TreeFilterConfig"] = nil
      package.loaded["configuration.SessionStatsConfig"] = nil
      local sessionStats = require "configuration.SessionStatsConfig"
      local treeFilter = require "configuration.TreeFilterConfig"
      package.loaded["configuration.TreeFilterConfig"] = TreeFilterConfig
      package.loaded["configuration.SessionStatsConfig"] = SessionStatsConfig
      Check.equal(sessionStats:numValues(), 45)
      Check.equal(#sessionStats.lookupTable, 52)
      Check.equal(#treeFilter.lookupTable, 20 + 51, "every session metric but .qvx.globalobject")
      Check.equal(treeFilter:numValues(), 1)
      Check.equal(treeFilter.lookupTable[21].prefix, ".tlm.date")
    end,
  },
  {
    name = "session rows: found by each of their metrics, numbered in order",
    cases = {
      {".tlm.date", 1},
      {".qvx.rate", 6},
      {".zq.framerate", 6, name = "the frame-rate row by its second name"},
      {".player.debugbuild", 20},
      {".platform.capabilities", 22},
      {"NULL", 25},
      {".player.instance", 15, name = "the first of two rows wins"},
      {".player.root", 45},
      {".qvx.ratex", nil},
    },
    run = function(case)
      Check.equal(rowOf(case[1]), case[2], case[1])
    end,
  },
  {
    name = "session row fields",
    run = function()
      local row = SessionStatsConfig:getValue(1)
      Check.same({row.name, row.metricName, row.group, row.displayLarge, row.selectionBar},
        {"Session Created", ".tlm.date", nil, true, true})
      Check.same(SessionStatsConfig:getValue(6).metricName, {".qvx.rate", ".zq.framerate"})
      Check.equal(SessionStatsConfig:getValue(13).name, "Ombrel Version")
      Check.equal(SessionStatsConfig:getValue(26).dataOffset, -4)
      Check.equal(SessionStatsConfig:getValue(43).isExpanded, true)
      Check.equal(SessionStatsConfig:getValue(44).format, nil)
    end,
  },
  {
    name = "session formats",
    cases = {
      {".qvx.rate", {{".qvx.rate", 16667}}, {{"60.0 fps"}}},
      {".qvx.rate", {{".qvx.rate", 0}}, {{"-"}}},
      {".qvx.rate", {{".zq.framerate", "fast"}}, {{"-"}}},
      {".qvx.rate", {{".qvx.rate", 0 / 0}}, {{"-"}}},
      {".qvx.rate", {{".qvx.rate", -5}}, {{"-"}}},
      {".qvx.rate", {}, {{"-"}}, name = "no values"},
      {".qvx.width", {{".qvx.width", 800}}, {{"800 pixels"}}},
      {".qvx.width", {{".qvx.width", "wide"}}, {{"-"}}},
      {".tlm.date", {{".tlm.date", "yesterday"}}, {{"-"}}},
      {".tlm.date", {{".tlm.date", 1e300}}, {{"-"}}, name = "a date os.date cannot take"},
      {".tlm.date", {{".tlm.date", -1e300}}, {{"-"}}},
      {".tlm.date", {{".tlm.date", 1e20}}, {{"-"}}, name = "a year past what localtime gives"},
      {".qvx.name", {{".qvx.name", "my%20game.qvx?level=2"}}, {{"my game.qvx"}}},
      {".qvx.name", {{".qvx.name", 42}}, {{"42"}}},
      {".qvx.globalobject", {{".qvx.globalobject", "http://www.morvane.com/vintar/settings/settingsmanager.qvx"},
        {".qvx.globalobject", "http%3A//a.example/b+c"}}, {{"http://a.example/b c"}}},
      {".qvx.size", {{".qvx.size", 2048}, {".qvx.size", 1024}}, {{"3 KB"}}},
      {".qvx.size", {{".qvx.size", "big"}}, {{"-"}}},
      {".qvx.size", {{".qvx.size", -4096}}, {{"-4 KB"}}},
      {".qvx.debug", {{".qvx.debug", true}}, {{"Debug"}}},
      {".qvx.debug", {{".qvx.debug", "true"}}, {{"Release"}}},
      {".player.type", {{".player.type", "StandAlone"}, {".player.debugger", true}, {".player.debugbuild", true}},
        {{"StandAlone Debugger (Debug Build)"}}},
      {".player.debugger", {{".player.debugger", false}}, {{"- Release"}}},
      {".tlm.detailedMetrics.start", {{".tlm.detailedMetrics.start", false}}, {{"Enabled"}}},
      {".tlm.detailedMetrics.start", {}, {{"Disabled"}}},
      {".tlm.category.start", {{".tlm.category.start", "sampler"}, {".tlm.category.enable", "cpu"},
        {".tlm.category.start", "3D"}}, {{"CPU Usage", "Disabled"}, {"Ombrel Sampler", "Enabled"},
        {"Ombrel Memory Allocations", "Disabled"}, {"DisplayList Rendering Details", "Disabled"},
        {"Quelt3D Rendering", "Enabled"}, {"Custom Metrics", "Disabled"}}},
      {".qvx.vintarvars", {{".qvx.vintarvars", "a%253D1%2526b%253D%2525202%2526flag"}},
        {{"a", "1"}, {"b", " 2"}, {"flag", ""}}, name = "a doubly encoded name=value list"},
      {".device.model", {{".device.model", "%" .. string.rep("25", 20) .. "41"}}, {{"%" .. string.rep("25", 4) .. "41", ""}},
        name = "decoding stops after 16 passes"},
      {".device.model", {{".device.model", "&&"}}, {{"-"}}},
      {".platform.os.version", {{".platform.capabilities", "OS=Linux%205&ARCH=x86&R=1920x1080"}}, {{"Linux 5"}}},
      {".platform.os.version", {{".platform.os.version", "name=Win&build=7"}, {".platform.capabilities", "OS=x"}},
        {{"name", "Win"}, {"build", "7"}}},
      {".platform.os.version", {{".platform.capabilities", "ARCH=x86"}}, {{"-"}}},
      {".platform.gpu.kind", {{".platform.gpu.kind", "d3d9"}}, {{"DirectX 9.0"}}},
      {".platform.gpu.kind", {{".platform.gpu.kind", "vulkan"}}, {{"vulkan"}}},
      {".platform.gpu.extensions", {{".platform.gpu.extensions", "GL_a  GL_b"}}, {{"GL_a"}, {"GL_b"}}},
      {".platform.gpu.extensions", {{".platform.gpu.extensions", " "}}, {{"-"}}},
      {".qvx.vm", {{".qvx.vm", 3}}, {{"3"}}},
      -- Values that are no finite number show as no value.
      {".qvx.width", {{".qvx.width", 1 / 0}}, {{"-"}}, name = "infinite pixels"},
      {".qvx.height", {{".qvx.height", -1 / 0}}, {{"-"}}, name = "minus infinite pixels"},
      {".qvx.width", {{".qvx.width", 0 / 0}}, {{"-"}}, name = "pixels not a number"},
      {".qvx.rate", {{".qvx.rate", 1 / 0}}, {{"-"}}, name = "an infinite frame interval"},
      {".qvx.vm", {{".qvx.vm", 1 / 0}}, {{"-"}}, name = "an infinite plain value"},
      {".qvx.size", {{".qvx.size", 1 / 0}}, {{"-"}}, name = "an infinite size"},
    },
    run = function(case)
      Check.same(rowText(case[1], unpack(case[2])), case[3], case[1])
    end,
  },
  {
    name = "the screen-size and CPU rows read the operating-system row's capabilities",
    run = function()
      local data = {{functionName = ".platform.capabilities", value = "OS=Linux&ARCH=x86_64&R=1920x1080"}}
      local screen, cpu = SessionStatsConfig:getValue(25), SessionStatsConfig:getValue(26)
      Check.same(screen.format(data), {{"1920x1080"}})
      Check.same(cpu.format(data), {{"x86_64"}})
      Check.equal(screen.index + screen.dataOffset, rowOf(".platform.capabilities"))
      Check.equal(cpu.index + cpu.dataOffset, rowOf(".platform.capabilities"))
    end,
  },
  {
    name = "a session date is local date and time",
    run = function()
      local text = rowText(".tlm.date", {".tlm.date", 86400000 * 365})[1][1]
      Check.isTrue(text:match("^%d%d/%d%d/%d%d %d%d:%d%d:%d%d$"), text)
    end,
  },
  {
    name = "metric summary names",
    cases = {
      {".zq.timer", ".player.timer"},
      {".tlm.anything", ".exit"},
      {".gc.Mark", ".gc"},
      {".rend.gl.lock", ".rend.screen.swap"},
      {".rend.update.object.scale9", ".rend.update.object"},
      {".rend.update.cached.surface", ".rend.update.cached.surface"},
      {".qvx.rate", ".qvx.rate"},
      {".zq.event.*", ".zq.event.*"},
      {".zq.timerx", nil},
      {"custom", nil},
    },
    run = function(case)
      Check.equal(MetricSummaryConfig:lookup(case[1]), case[2], case[1])
    end,
  },
  {
    name = "metric summary rules: names as values, true as the one parent value",
    run = function()
      Check.same(MetricSummaryConfig.values, {true})
      Check.equal(#MetricSummaryConfig.lookupTable, 2 + 18 + 8 + 118)
      Check.same(MetricSummaryConfig.lookupTable[21], {prefix = ".rend.update.object.clipbracket", match = "exact",
        value = ".rend.update.object", parentValue = 1, auxValue = -1})
    end,
  },
  {
    name = "redrawn-region categories and their table values",
    run = function()
      Check.equal(RedrawnRegionsConfig:lookup(".rend.update").id, "Regions")
      Check.equal(RedrawnRegionsConfig:lookup(".rend.update.object.text").categoryName, "Display Objects")
      Check.equal(RedrawnRegionsConfig:lookup(".rend.bitmapdata.draw").typeId, 2)
      Check.equal(RedrawnRegionsConfig:lookup(".rend.gl.swap"), nil)
      Check.equal(RedrawnRegionsConfig:lookup(".player.bitmapdata"), nil)
      Check.equal(RedrawnRegionsConfig:numValues(), 12)
      Check.same(RedrawnRegionsConfig.lookupTable[2], {prefix = ".rend.bitmapdata.draw", match = "exact", value = 3,
        parentValue = 4, auxValue = 5})
      Check.equal(RedrawnRegionsConfig.types[1].displayName, "Rendering Pass")
    end,
  },
  {
    name = "metric values",
    cases = {
      {".rend.update.surface", {symbolname = "Sprite", name = "hero"}, 'Sprite "hero"'},
      {".rend.update.surface", {name = "hero"}, '"hero"'},
      {".optimize.rend.pass", {id = 3}, "Rendering Pass 3"},
      {".optimize.rend.bitmapdata", {}, "BitmapData"},
      {".rend.update", 5, nil},
      {".qvx.globalobject", "x.qvx", "QVX: x.qvx"},
      {".starttimer", 12000, "Interval: 12,000 ms"},
      {".network.loader.close", 7, "Request ID: 7"},
      {".network.qvx.received", 2.5, "2.5 bytes"},
      {".custom", true, "true"},
      {".custom", nil, "nil"},
      {".custom", -1234567, "-1,234,567"},
      {".custom", 2 ^ 70, "1,180,591,620,717,411,303,424"},
      {".custom", math.huge, "inf"},
      {".custom", {b = 2, a = {}}, "{ a: { }, b: 2 }"},
    },
    run = function(case)
      Check.equal(MetricValueConfig.formatMetricValue(case[1], case[2]), case[3], case[1])
    end,
  },
  {
    name = "a value holding itself is written once; appendValue",
    run = function()
      local looped = {}
      looped.self = looped
      Check.equal(MetricValueConfig.formatMetricValue(".custom", looped), "{ self: { ... } }")
      Check.equal(MetricValueConfig.appendValue("Timer", "5"), "Timer: 5")
      Check.equal(MetricValueConfig.appendValue("Timer", nil), "Timer")
    end,
  },
}
