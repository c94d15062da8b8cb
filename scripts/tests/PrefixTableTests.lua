-- Prefix tables and the time, memory, event and GPU classifications.
local Check = require "tests.Check"
local PrefixTable = require "configuration.PrefixTable"

local tables = {
  time = require "configuration.CategoryConfig",
  memory = require "configuration.MemoryConfig",
  events = require "configuration.EventConfig",
  gpu = require "configuration.GPUStatsConfig",
}

-- The number of the descriptor a name is classified under, or nil.
local function classify(kind, name)
  local descriptor = tables[kind]:lookup(name)
  return descriptor and descriptor.index
end

return {
  {
    name = "names are classified by the first matching rule",
    cases = {
      {"time", ".rend.gl.swap", 17},
      {"time", ".player.condition.wait", 18},
      {"time", ".zq.doframe", 13},
      {"time", ".zq.other", 14, name = "category 15 answers through its isOther child"},
      {"time", ".player.timer", 2},
      {"time", ".player.timerx", 1, name = "an exact rule misses a longer name"},
      {"time", ".player.mouse.down", 2},
      {"time", ".network.loader", 6},
      {"time", ".rend.text.draw", 9},
      {"time", ".rend.update.object.text", 9},
      {"time", ".rend.calc", 7, name = "category 11 answers through its isOther child"},
      {"time", ".gc.Mark", 4},
      {"time", ".player.unknown", 1},
      {"time", "custom", 12, name = "the empty prefix takes custom metrics"},
      {"time", "", 12},
      {"memory", ".mem.used", 1, name = "category 5 answers through its isOther child"},
      {"memory", ".mem.bitmap", 10},
      {"memory", ".mem.bitmap.display", 11},
      {"memory", ".mem.bytearray.brisal", 8},
      {"memory", ".mem.managed.used", 18},
      {"memory", ".mem.managed", nil, name = "a rule without value gives none"},
      {"memory", ".mem.total", nil},
      {"events", ".player.mouse.down", 1},
      {"events", ".player.key.up", 2},
      {"events", ".network.request.id", nil, name = "an ignore rule stops before .network."},
      {"events", ".network.request.idx", 3},
      {"events", ".network.loader.receive", 3},
      {"events", ".player.timer", 4},
      {"events", ".rend.screen", 5},
      {"events", ".rend.screen.swap", nil},
      {"events", ".trace", 6},
      {"events", ".zq.mouse.up", 1},
      {"events", ".zq.key.down", 2},
      {"gpu", ".3d.resource.mem.texture", 8},
      {"gpu", ".3d.resource.mem.rectangletexture.compressed", 3},
      {"gpu", ".3d.resource.mem.vertexbuffer", 1},
      {"gpu", ".3d.resource.mem", nil},
    },
    run = function(case)
      Check.equal(classify(case[1], case[2]), case[3], case[1] .. " " .. case[2])
    end,
  },
  {
    name = "rules carry the value numbers of the table order",
    cases = {
      {"time", 1, {prefix = ".rend.gl.lock", match = "exact", value = 17, parentValue = -1, auxValue = 17}},
      {"time", 12, {prefix = ".zq.doframe", match = "exact", value = 13, parentValue = 15, auxValue = -1}},
      {"time", 37, {prefix = "", match = "prefix", value = 12, parentValue = 15, auxValue = -1}},
      {"time", 41, {prefix = "", match = "prefix", value = 7, parentValue = -1, auxValue = -1}},
      {"memory", 1, {prefix = ".mem.bitmap", match = "exact", value = 17, parentValue = -1, auxValue = 5}},
      {"memory", 8, {prefix = ".mem.managed", match = "exact", value = -1, parentValue = -1, auxValue = 5}},
      {"memory", 13, {prefix = ".mem.used", match = "exact", value = 5, parentValue = -1, auxValue = -1}},
      {"memory", 17, {match = "exact", value = 10, parentValue = 17, auxValue = -1}},
      {"events", 6, {prefix = ".network.request.id", match = "exact", ignore = true, value = -1, parentValue = -1,
        auxValue = -1}},
      {"gpu", 4, {prefix = ".3d.resource.mem.texture.compressed", match = "exact", value = 7, parentValue = 9,
        auxValue = 8}},
    },
    run = function(case)
      Check.same(tables[case[1]].lookupTable[case[2]], case[3], case[1] .. " rule " .. case[2])
    end,
  },
  {
    name = "descriptors are numbered, nested and counted",
    run = function()
      local time, memory = tables.time, tables.memory
      Check.equal(time:numValues(), 18)
      Check.equal(#time.lookupTable, 41)
      Check.equal(memory:numValues(), 18)
      Check.equal(tables.events:numValues(), 6)
      Check.equal(tables.gpu:numValues(), 10)
      for kind, t in pairs(tables) do
        for i, descriptor in ipairs(t.values) do
          Check.equal(descriptor.index, i, kind .. " index")
        end
      end
      Check.equal(time:getValue(5).name, "Other")
      Check.equal(time:getValue(2).parent, time:getValue(5))
      Check.equal(time:getValue(2).indentLevel, 1)
      Check.equal(time:getValue(5).hasChildren, true)
      Check.equal(time:getValue(6).hasChildren, false)
      Check.equal(time:getValue(15).childOtherValue, time:getValue(14))
      Check.equal(time:getValue(16).isShown, false)
      Check.equal(time:getValue(16).addInactive, true)
      Check.equal(time:getValue(15).dynamicDataHeader, "Package Breakdown")
      Check.equal(time.showInactive, false)
      Check.equal(memory:getValue(17).childOtherValue, memory:getValue(10))
      Check.same(memory:getValue(10).displayDataSource, {14, 15, 12, 13, 11, 16})
      Check.equal(memory:getValue(11).onlyDisplayIfData, true)
      Check.equal(memory:getValue(17).onlyDisplayIfData, nil)
      Check.same(tables.events:getValue(3), {track = "Network Events", icon = "world", eType = "standalone",
        index = 3, indentLevel = 0, hasChildren = false, isExpanded = false, isShown = true})
    end,
  },
  {
    name = "orderValues renumbers values and rules; clearState resets the display state",
    run = function()
      local parent, child, other = {name = "parent"}, {name = "child"}, {name = "other", isShown = false}
      child.parent = parent
      local t = PrefixTable:new()
      t:addEntry(".a", child, parent, other)
      t:addEntry(nil, other)
      t:addEntry(".b", "named", nil, child)
      Check.same({t.values[1], t.values[2], t.values[3]}, {child, parent, other})
      t:orderValues({other, parent, child})
      Check.same(t.lookupTable[1], {prefix = ".a", match = "prefix", value = 3, parentValue = 2, auxValue = 1})
      Check.same(t.lookupTable[2], {match = "prefix", value = 1, parentValue = -1, auxValue = -1})
      Check.same(t.lookupTable[3], {prefix = ".b", match = "prefix", value = "named", parentValue = -1, auxValue = 3})
      Check.equal(child.index, 3)
      Check.equal(t:lookup(".a.x"), child)
      Check.equal(t:lookup(".b"), "named", "a rule naming a metric gives the name")
      Check.equal(t:lookup(""), nil, "a rule without prefix matches nothing")
      parent.isExpanded, t.expandInactive = true, true
      t:clearState()
      Check.same({parent.isExpanded, other.isShown, t.expandInactive}, {false, true, nil})
    end,
  },
  {
    name = "a second isOther child of one parent fails its assertion",
    run = function()
      local parent = {name = "parent"}
      local t = PrefixTable:new()
      t:addEntry(".a", {parent = parent, isOther = true})
      Check.fails(function()
        t:addEntry(".b", {parent = parent, isOther = true})
      end, "one isOther child")
    end,
  },
}
