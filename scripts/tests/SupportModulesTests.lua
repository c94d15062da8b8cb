-- Classes, link texts, table helpers, graph walks, the object dump and the logger.
local Check = require "tests.Check"
local GraphUtils = require "util.GraphUtils"
local ObjectDumper = require "util.ObjectDumper"
local TableUtils = require "util.TableUtils"
local logger = require "util.logger"
require "util.InheritanceUtils"

-- A graph from a list of "a>b" edges; nodes by name.
local function graph(edges)
  local nodes = {}
  local function node(name)
    nodes[name] = nodes[name] or {data = name, edges = {}}
    return nodes[name]
  end
  for _, edge in ipairs(edges) do
    local from, to = string.match(edge, "^(%w+)>(%w+)$")
    table.insert(node(from).edges, {data = edge, to = node(to)})
  end
  return nodes
end

local function names(nodeList)
  local list = {}
  for i, node in ipairs(nodeList) do
    list[i] = node.data
  end
  return list
end

-- The edges of a copied graph as "a>b" texts, sorted, each node walked once.
local function edgeTexts(root)
  local texts, seen, stack = {}, {[root] = true}, {root}
  while #stack > 0 do
    local node = table.remove(stack)
    for _, edge in ipairs(node.edges) do
      texts[#texts + 1] = node.data .. ">" .. edge.to.data
      if not seen[edge.to] then
        seen[edge.to] = true
        stack[#stack + 1] = edge.to
      end
    end
  end
  table.sort(texts)
  return table.concat(texts, " ")
end

return {
  {
    name = "extends: new runs init along the chain, super calls the superclass",
    run = function()
      local Shape = extends(nil)
      function Shape:init(name) self.name = name end
      function Shape:describe() return "shape " .. self.name end
      local Square = extends(Shape)
      function Square:init(name, side)
        self:super("init", name)
        self.side = side
      end
      function Square:describe() return self:super("describe") .. " of side " .. self.side end
      local square = Square:new("tile", 3)
      Check.equal(square:describe(), "shape tile of side 3")
      Check.equal(getmetatable(square), Square)
      Check.equal(Shape:new("x"):super("describe"), nil, "no superclass")
      Check.equal(rawget(square, "describe"), nil, "methods stay on the class")
    end,
  },
  {
    name = "expandLinkString splits at link markers, arguments from the last marker",
    cases = {
      {"plain text", {}, {"plain text"}},
      {"See @{the guide} now", {}, {"See ", "the guide", " now"}},
      {"@{a}-@{b}.", {"B", "A"}, {"", "a", "A", "-", "b", "B", "."}},
      {"x @{a} y @{b}", {"only"}, {"x ", "a", " y ", "b", "only", ""}},
      {"100% @{open %d}", {}, {"100% ", "open %d", ""}, name = "pattern characters stay text"},
    },
    run = function(case)
      Check.same(PeliscaApp.localizer:expandLinkString(case[1], unpack(case[2])), case[3])
    end,
  },
  {
    name = "go URLs for the three pages only",
    run = function()
      for _, kind in ipairs({"pelisca_forum", "pelisca_getting_started", "pelisca_help"}) do
        Check.isTrue(string.find(PeliscaApp.localizer:getLocalizedGoURL(kind), "^https://") ~= nil, kind)
      end
      Check.equal(PeliscaApp.localizer:getLocalizedGoURL("other"), nil)
    end,
  },
  {
    name = "table_slice",
    cases = {
      {nil, nil, {1, 2, 3, 4, 5}}, {2, 4, {2, 3, 4}}, {2, -2, {2, 3, 4}}, {4, 99, {4, 5}},
      {0, 3, {}}, {6, nil, {}}, {3, 2, {}}, {1, -1, {1, 2, 3, 4, 5}},
    },
    run = function(case)
      Check.same(TableUtils.table_slice({1, 2, 3, 4, 5}, case[1], case[2]), case[3])
    end,
  },
  {
    name = "stableSort keeps the order of equal elements",
    run = function()
      local items = {}
      for i = 1, 37 do
        items[i] = {key = (i * 7) % 5, order = i}
      end
      TableUtils.stableSort(items, function(a, b)
        return a.key < b.key and 1 or a.key > b.key and -1 or 0
      end)
      for i = 2, #items do
        local a, b = items[i - 1], items[i]
        Check.isTrue(a.key < b.key or (a.key == b.key and a.order < b.order), "position " .. i)
      end
      local one = {"x"}
      TableUtils.stableSort(one, function() return 1 end)
      Check.same(one, {"x"})
    end,
  },
  {
    name = "binary search finds the range of equal keys",
    cases = {
      {{1, 2, 2, 2, 5}, 2, nil, {2, 4}}, {{1, 2, 2, 2, 5}, 3, nil, nil}, {{1, 2, 5}, 6, nil, nil},
      {{}, 1, nil, nil}, {{9, 7, 7, 1}, 7, true, {2, 3}}, {{5}, 5, nil, {1, 1}},
    },
    run = function(case)
      Check.same(TableUtils.table_binsearch(case[1], case[2], nil, case[3]), case[4])
    end,
  },
  {
    name = "table helpers: find, join, map, copies, deep equality",
    run = function()
      local odd = function(v) return v % 2 == 1 end
      Check.equal(TableUtils.findFrom({2, 4, 5, 7}, 1, odd), 3)
      Check.equal(TableUtils.findFrom({1, 4, 6}, 3, odd, true), 1)
      Check.equal(TableUtils.findFrom({2, 4}, 0, odd), nil)
      Check.equal(TableUtils.join({1, "a", true}, ", "), "1, a, true")
      Check.same(TableUtils.map({3}, function(v, k) return v * 10 + k end), {31})
      local cyclic = {list = {1, 2}}
      cyclic.self = cyclic
      local copy = TableUtils.table_deepCopy(cyclic)
      Check.isTrue(copy ~= cyclic and copy.self == copy and copy.list ~= cyclic.list, "copied cycle")
      Check.isTrue(TableUtils.tablesEqualDeep(copy, cyclic), "equal across a cycle")
      copy.list[2] = 3
      Check.isTrue(not TableUtils.tablesEqualDeep(copy, cyclic), "nested difference")
      Check.isTrue(not TableUtils.tablesEqualDeep({1}, {1, 2}), "extra key")
      local t = {1, 2, 3, 4}
      TableUtils.table_removeTail(t, 3)
      Check.same(t, {1, 2})
    end,
  },
  {
    name = "graph walks stop at cycles and shared nodes",
    run = function()
      local nodes = graph({"r>a", "r>b", "a>c", "b>c", "c>a", "c>d", "b>e"})
      Check.same(names(GraphUtils.find({nodes.r}, function(data) return data ~= "b" end)), {"a", "c", "d", "e"})
      local keepD = GraphUtils.subgraphWithNode({nodes.r, nodes.e}, function(data) return data == "d" end)
      Check.equal(#keepD, 1, "the root e keeps nothing")
      Check.equal(edgeTexts(keepD[1]), "a>c b>c c>a c>d r>a r>b")
      GraphUtils.addBackPointers({nodes.r})
      local parentsOfC = names(TableUtils.map(nodes.c.backEdges, function(e) return e.to end))
      table.sort(parentsOfC)
      Check.same(parentsOfC, {"a", "b"})
      Check.equal(#nodes.a.backEdges, 2, "from r and from c")
      Check.equal(#nodes.r.backEdges, 0)
    end,
  },
  {
    name = "dumpLuaObjects lists a cyclic table once",
    run = function()
      local cyclic = {name = "loop"}
      cyclic.again = cyclic
      cyclic.run = function() return cyclic end
      rawset(_G, "dumpTestObject", cyclic)
      local lines = {}
      ObjectDumper:dumpLuaObjects(function(line) lines[#lines + 1] = line end)
      rawset(_G, "dumpTestObject", nil)
      Check.equal(lines[1], "----------")
      Check.equal(lines[2], "global: " .. lines[2]:match(": (.*)$"))
      local own, again = 0, 0
      for _, line in ipairs(lines) do
        if line:match("^%.   dumpTestObject: _again_name_run_$") then
          own = own + 1
        elseif line:match("again: %[_again_name_run_%]$") or line:match("cyclic: %[_again_name_run_%]$") then
          again = again + 1
        end
      end
      Check.equal(own, 1, "the table itself")
      Check.equal(again, 2, "met again through the field and the function's upvalue")
    end,
  },
  {
    name = "the test command collects garbage",
    run = function()
      local weak = setmetatable({}, {__mode = "k"})
      weak[{}] = true
      require "util.TestCommand"()
      Check.equal(next(weak), nil)
    end,
  },
  {
    name = "logger levels",
    run = function()
      local written = {}
      local sink = logger.write
      logger.write = function(text) written[#written + 1] = text end
      local log = logger.obtain("views")
      Check.equal(logger.obtain("views"), log, "one logger a name")
      log:trace("at %d%%", 5)
      log:setLevel(logger.LOG_LEVEL_WARN)
      log:info("hidden")
      log:warn("100% plain")
      log:setLevel(logger.LOG_LEVEL_OFF)
      log:fatal("hidden")
      Check.equal(logger.obtain(nil), nil)
      logger.write = sink
      Check.same(written, {"TRACE (views) at 5%", "WARN  (views) 100% plain",
        "FATAL (log) log:obtain must be called with a non-nil name"})
    end,
  },
}
