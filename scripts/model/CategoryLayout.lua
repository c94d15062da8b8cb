-- What the per-frame passes read of each category of a classification table, gathered once per table.
local CategoryLayout = {}

-- By table; a layout is rebuilt when its table gains values or is reordered.
local layouts = setmetatable({}, {__mode = "k"})

local function indexOf(descriptor)
  return descriptor and (descriptor.index or error("a category's \"other\" value has no index", 3)) or false
end

local function build(categories, count)
  local layout = {count = count, revision = categories.revision, otherIndex = {}, parentOtherIndex = {},
    topLevel = {}, dynamic = {}}
  for i = 1, count do
    local category = categories:getValue(i)
    local isTable = type(category) == "table"
    layout.otherIndex[i] = indexOf(isTable and category.childOtherValue)
    layout.parentOtherIndex[i] = indexOf(isTable and not category.isOther and category.parent
      and category.parent.childOtherValue)
    layout.topLevel[i] = not isTable or not category.parent
    layout.dynamic[i] = isTable and category.dynamicData or false
  end
  return layout
end

-- For each category index: otherIndex (its "other" child's index) and parentOtherIndex (its parent's
-- "other" child's index, for a category that is not itself "other"), false for none; topLevel (no
-- parent); dynamic (its dynamicData, or false). count is the number of categories.
function CategoryLayout.of(categories)
  local count = categories:numValues()
  local layout = layouts[categories]
  if not layout or layout.count ~= count or layout.revision ~= categories.revision then
    layout = build(categories, count)
    layouts[categories] = layout
  end
  return layout
end

return CategoryLayout
