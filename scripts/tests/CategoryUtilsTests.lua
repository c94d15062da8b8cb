-- Which categories show, how many rows an expanded one opens, and the values a stacked chart draws.
local CategoryUtils = require "util.CategoryUtils"
local Check = require "tests.Check"

-- A collection over a list of categories, each given its index.
local function collection(list, flags)
  local categories = flags or {}
  for i, category in ipairs(list) do
    category.index = i
  end
  function categories.numValues() return #list end
  function categories.getValue(_, i) return list[i] end
  return categories
end

-- time: 1 active (expanded, "other" child 3), 2 script (packages), 3 other, 4 render (only with data,
-- collapsed, child 6), 5 idle (inactive group), 6 gc. memory: 1 used.
local function fixture()
  local active = {name = "active", color = "c1", isShown = true, isExpanded = true, hasChildren = true}
  local script = {name = "script", color = "c2", parent = active, isShown = true, isExpanded = true,
    dynamicData = "packages"}
  local other = {name = "other", color = "c3", parent = active, isShown = true, isOther = true, onlyDisplayIfData = true}
  local render = {name = "render", color = "c4", parent = active, isShown = true, onlyDisplayIfData = true,
    hasChildren = true}
  local idle = {name = "idle", color = "c5", isShown = true, group = "inactive"}
  local gc = {name = "gc", color = "c6", parent = render, isShown = true}
  active.childOtherValue = other
  local packages = {
    {index = 1, isShown = true, color = "p1"},
    {index = 2, isShown = true, color = "p2"},
    {index = 3, isShown = true, color = "p3"},
  }
  local run = {
    categories = {
      time = collection({active, script, other, render, idle, gc}),
      memory = collection({{name = "used", color = "m1", isShown = true}}),
    },
    runData = {categoryHasData = {time = {[4] = true}, memory = {}}, packages = packages},
  }
  return run, {active = active, script = script, other = other, render = render, idle = idle, gc = gc,
    packages = packages}
end

-- Runs f(run, categories) with the fixture's run as the current run.
local function withRun(f, noRun)
  local run, categories = fixture()
  local saved = PeliscaApp.runManager
  PeliscaApp.runManager = {
    currentRun = function() return not noRun and run or nil end,
    categories = run.categories,
  }
  local ok, problem = pcall(f, run, categories)
  PeliscaApp.runManager = saved
  if not ok then
    error(problem, 0)
  end
end

return {
  {
    name = "visibility and colours follow parents, data and the inactive flags",
    run = function()
      withRun(function(run, c)
        Check.isTrue(CategoryUtils.isCategoryVisible(c.render, "time"), "shown with data")
        Check.isTrue(not CategoryUtils.isCategoryVisible(c.gc, "time"), "parent collapsed")
        Check.equal(CategoryUtils.getCategoryColor(c.gc, "time"), "c4", "the parent's colour")
        Check.isTrue(not CategoryUtils.isCategoryVisible(c.other, "time"), "other without data")
        Check.isTrue(not CategoryUtils.isCategoryVisible(c.idle, "time"), "inactive while not expanded")
        Check.equal(CategoryUtils.getCategoryColor(c.idle, "time"), "categoryDisabled")
        run.categories.time.inactiveShown = true
        Check.equal(CategoryUtils.getCategoryColor(c.idle, "time"), "outsideVintar")
        run.categories.time.expandInactive = true
        Check.equal(CategoryUtils.getCategoryColor(c.idle, "time"), "c5")
        Check.isTrue(CategoryUtils.isDynamicDataVisible("packages", run.categories.time, "time"), "packages")
        c.active.isExpanded = false
        Check.isTrue(not CategoryUtils.isDynamicDataVisible("packages", run.categories.time, "time"), "collapsed")
        Check.isTrue(not CategoryUtils.isDynamicDataVisible("none", run.categories.time, "time"), "no such data")
      end)
      withRun(function(_, c)
        Check.isTrue(not CategoryUtils.isCategoryVisible(c.render, "time"), "only with data, and no run")
      end, true)
    end,
  },
  {
    name = "dynamic categories show under expanded parents only, and need a run",
    run = function()
      withRun(function(_, c)
        Check.isTrue(CategoryUtils.isDynamicCategoryVisible("packages", 1), "no parent")
        c.packages[2].parent = {isExpanded = false}
        Check.isTrue(not CategoryUtils.isDynamicCategoryVisible("packages", 2), "collapsed parent")
        Check.isTrue(not CategoryUtils.isDynamicCategoryVisible("packages", 9), "no such index")
      end)
      withRun(function()
        Check.isTrue(not CategoryUtils.isDynamicCategoryVisible("packages", 1), "no run")
      end, true)
    end,
  },
  {
    name = "visible children and the rows an expanded category opens",
    run = function()
      withRun(function(run, c)
        Check.isTrue(CategoryUtils.categoryHasVisibleChildren(c.script, "time"), "dynamic data")
        Check.isTrue(CategoryUtils.categoryHasVisibleChildren(c.render, "time"), "a plain child")
        Check.isTrue(not CategoryUtils.categoryHasVisibleChildren(c.gc, "time"), "no children")
        -- script with its three packages, and render; other has no data, gc sits under collapsed render
        Check.equal(CategoryUtils.numVisibleChildren(c.active, "time"), 5)
        c.render.isExpanded = true
        Check.equal(CategoryUtils.numVisibleChildren(c.active, "time"), 6, "gc through expanded render")
        c.active.isExpanded = false
        Check.equal(CategoryUtils.numVisibleChildren(c.active, "time"), 0, "collapsed")
        run.runData.packages = {}
        c.gc.onlyDisplayIfData = true
        Check.isTrue(not CategoryUtils.categoryHasVisibleChildren(c.script, "time"), "empty dynamic data")
        Check.isTrue(not CategoryUtils.categoryHasVisibleChildren(c.render, "time"), "child without data")
      end)
    end,
  },
  {
    name = "chart data: parents keep their own part, self time split by counts",
    run = function()
      withRun(function()
        local data = {20, 9, 0, 5, 1, 2, total = 37,
          packages = {{count = 1, duration = 4}, {count = 1, duration = 4}, {count = 1, duration = 1}}}
        local chart = CategoryUtils.computeChartData(data, "time")
        Check.same(chart, {6, 0, 0, 5, 1, 2, total = 37, packages = {3, 3, 3}})
        Check.equal(data[1], 20, "the input is left alone")
      end)
    end,
  },
  {
    name = "chart data: a hidden dynamic category gets no share, a parent dynamic category gives one",
    run = function()
      withRun(function(_, c)
        c.packages[1].isShown = false
        c.packages[3].parent = c.packages[2]
        c.packages[2].isExpanded = true
        local data = {9, 9, nil, nil, nil, nil,
          packages = {{count = 2, duration = 1}, {count = 2, duration = 1}, {count = 1, duration = 1}}}
        local chart = CategoryUtils.computeChartData(data, "time")
        -- total count 4 over the parentless ones: package 2 takes 4.5 of the category and gives 2.25
        -- to package 3
        Check.same(chart.packages, {0, 2.25, 2.25})
        Check.equal(chart[2], 4.5)
      end)
    end,
  },
  {
    name = "negative values: clamped within the tolerance, an assertion beyond it",
    run = function()
      withRun(function()
        Check.same(CategoryUtils.computeChartData({-2000}, "memory"), {0})
        Check.same(CategoryUtils.computeChartData({-0.000001}, "time"), {0})
        Check.fails(function() CategoryUtils.computeChartData({-4000}, "memory") end,
          "Found a negative data value at 1: -4000")
        Check.fails(function() CategoryUtils.computeChartData({-0.5}, "time") end, "negative data value")
        local savedAssert = assert
        assert = function() end
        local ok, chart = pcall(CategoryUtils.computeChartData, {-4000}, "memory")
        assert = savedAssert
        Check.isTrue(ok, "no error with assertions off")
        Check.same(chart, {0}, "clamped")
      end)
    end,
  },
}
