-- What the per-frame passes keep of a classification table, and its renewal as the table changes.
local Check = require "tests.Check"
local CategoryLayout = require "model.CategoryLayout"
local PrefixTable = require "configuration.PrefixTable"

return {
  {
    name = "a layout follows its table as it gains values and is reordered",
    run = function()
      local parent = {name = "parent", dynamicData = "packages"}
      local child = {name = "child", parent = parent}
      local t = PrefixTable:new()
      t:addEntry(".a", child, parent)
      local layout = CategoryLayout.of(t)
      Check.same({layout.count, layout.otherIndex[2], layout.parentOtherIndex[1]}, {2, false, false})
      Check.same({layout.topLevel[1], layout.topLevel[2], layout.dynamic[2]}, {false, true, "packages"})
      Check.equal(CategoryLayout.of(t), layout, "kept while the table stays as it is")

      local other = {name = "other", parent = parent, isOther = true}
      t:addEntry(".b", other)
      layout = CategoryLayout.of(t)
      Check.same({layout.count, layout.otherIndex[2], layout.parentOtherIndex[1], layout.parentOtherIndex[3]},
        {3, 3, 3, false}, "an isOther child added later")

      t:orderValues({other, parent, child})
      layout = CategoryLayout.of(t)
      Check.same({layout.otherIndex[2], layout.parentOtherIndex[3], layout.topLevel[2], layout.dynamic[2]},
        {1, 1, true, "packages"}, "renumbered by orderValues")
    end,
  },
}
