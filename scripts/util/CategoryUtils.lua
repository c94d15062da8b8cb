-- The categories of a run as charts and legends see them: which are shown, their colours, their visible children, and a frame's values as charts stack them.
local CategoryLayout = require "model.CategoryLayout"
local UIColors = require "ui.UIColors"

local CategoryUtils = {}

local function currentRun()
  local runManager = PeliscaApp.runManager
  return runManager and runManager:currentRun()
end

-- The current run's category collection of the data type, else the run manager's.
function CategoryUtils.getCategories(dataType)
  local run = currentRun()
  if run then
    return run.categories[dataType]
  end
  return PeliscaApp.runManager.categories[dataType]
end

local function hasData(run, dataType, category)
  local byType = run.runData.categoryHasData[dataType]
  return byType ~= nil and byType[category.index] == true
end

-- An only-if-data category needs a current run with data for it; an "other" child of a category
-- with dynamic data is displayable only while that data is missing or empty.
function CategoryUtils.isCategoryDisplayable(category, dataType)
  if not category.onlyDisplayIfData then
    return true
  end
  local run = currentRun()
  if not run or (dataType and not hasData(run, dataType, category)) then
    return false
  end
  local parent = category.parent
  if category.isOther and parent and parent.dynamicData then
    local dynamic = run.runData[parent.dynamicData]
    return dynamic == nil or #dynamic == 0
  end
  return true
end

function CategoryUtils.isCategoryVisible(category, dataType)
  if not CategoryUtils.isCategoryDisplayable(category, dataType) then
    return false
  end
  local parent = category.parent
  if parent then
    return parent.isExpanded == true and CategoryUtils.isCategoryVisible(parent, dataType)
  end
  if category.group == "inactive" then
    return CategoryUtils.getCategories(dataType).expandInactive == true
  end
  return true
end

-- Whether the first category of the collection with that dynamic data is expanded and visible.
function CategoryUtils.isDynamicDataVisible(dynamicDataType, categories, dataType)
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if type(category) == "table" and category.dynamicData == dynamicDataType then
      return category.isExpanded == true and CategoryUtils.isCategoryVisible(category, dataType)
    end
  end
  return false
end

-- Whether the dynamic category at index shows: its parent is expanded, or it has none.
function CategoryUtils.isDynamicCategoryVisible(dynamicDataType, index)
  local run = currentRun()
  local list = run and run.runData[dynamicDataType]
  local dynamic = list and list[index]
  if not dynamic then
    return false
  end
  return not dynamic.parent or dynamic.parent.isExpanded == true
end

local function dynamicList(category)
  local run = currentRun()
  local list = run and category.dynamicData and run.runData[category.dynamicData]
  return type(list) == "table" and list or nil
end

local function childrenOf(category, dataType)
  local children = {}
  local categories = CategoryUtils.getCategories(dataType)
  for i = 1, categories:numValues() do
    local child = categories:getValue(i)
    if type(child) == "table" and child.parent == category then
      children[#children + 1] = child
    end
  end
  return children
end

function CategoryUtils.categoryHasVisibleChildren(category, dataType)
  local dynamic = dynamicList(category)
  if dynamic and #dynamic > 0 then
    return true
  end
  if not category.hasChildren then
    return false
  end
  local run = currentRun()
  for _, child in ipairs(childrenOf(category, dataType)) do
    if not (child.isOther and child.onlyDisplayIfData) then
      if not child.onlyDisplayIfData or (run and hasData(run, dataType, child)) then
        return true
      end
    end
  end
  return false
end

-- Whether category lies below ancestor with every parent on the way, ancestor included, expanded.
local function shownBelow(category, ancestor)
  local parent = category.parent
  while parent do
    if not parent.isExpanded then
      return false
    end
    if parent == ancestor then
      return true
    end
    parent = parent.parent
  end
  return false
end

-- The rows an expanded category opens: the displayable categories below it through expanded
-- parents, and the dynamic categories of those with dynamic data.
function CategoryUtils.numVisibleChildren(category, dataType)
  if not category.isExpanded then
    return 0
  end
  local count = 0
  local categories = CategoryUtils.getCategories(dataType)
  for i = 1, categories:numValues() do
    local child = categories:getValue(i)
    if type(child) == "table" and shownBelow(child, category) and CategoryUtils.isCategoryDisplayable(child, dataType) then
      count = count + 1
      local dynamic = dynamicList(child)
      count = count + (dynamic and #dynamic or 0)
    end
  end
  return count
end

-- Its own colour when shown and visible, else its parent's; a hidden inactive category is drawn
-- outside the runtime's colour when the collection shows inactive time.
function CategoryUtils.getCategoryColor(category, dataType)
  if category.isShown and CategoryUtils.isCategoryVisible(category, dataType) then
    return category.color
  end
  if category.parent then
    return CategoryUtils.getCategoryColor(category.parent, dataType)
  end
  if category.group == "inactive" and CategoryUtils.getCategories(dataType).inactiveShown then
    return UIColors.outsideVintar
  end
  return UIColors.categoryDisabled
end

-- The first category whose dynamic data has that name, or nil.
function CategoryUtils.getDynamicParentCategory(dynamicData, dataType)
  local categories = CategoryUtils.getCategories(dataType)
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if type(category) == "table" and category.dynamicData == dynamicData then
      return category
    end
  end
  return nil
end

function CategoryUtils.getDynamicCategoryColor(dynamicData, dynamicCategory, dataType)
  if not dynamicCategory then
    return UIColors.categoryDisabled
  end
  local parentCategory = CategoryUtils.getDynamicParentCategory(dynamicData, dataType)
  if not parentCategory then
    return UIColors.categoryDisabled
  end
  if parentCategory.isExpanded and CategoryUtils.isCategoryVisible(parentCategory, dataType) then
    local parent = dynamicCategory.parent
    if dynamicCategory.isShown and (not parent or parent.isExpanded) then
      return dynamicCategory.color
    elseif parent and parent.isShown then
      return parent.color
    end
  end
  return CategoryUtils.getCategoryColor(parentCategory, dataType)
end

-- In place, over the values by category index: each "other" child takes what its parent's children
-- leave of the parent (or the value data.other gives it, which is then removed); nothing stays below 0.
function CategoryUtils.fixOtherData(data, dataType)
  if type(data) ~= "table" then
    return
  end
  local layout = CategoryLayout.of(CategoryUtils.getCategories(dataType))
  local count, otherIndex, parentOtherIndex = layout.count, layout.otherIndex, layout.parentOtherIndex
  local given = data.other
  for i = 1, count do
    local other = otherIndex[i]
    if given then
      if other then
        data[other] = given[i]
      end
    else
      if other then
        data[other] = (data[other] or 0) + (data[i] or 0)
      end
      local parentOther = parentOtherIndex[i]
      if parentOther then
        data[parentOther] = (data[parentOther] or 0) - (data[i] or 0)
      end
    end
  end
  data.other = nil
  for i = 1, count do
    local value = data[i]
    if value ~= nil and type(value) == "number" and value < 0 then
      data[i] = 0
    end
  end
end

local function nearestShownAncestor(category)
  local parent = category.parent
  while parent and not parent.isShown do
    parent = parent.parent
  end
  return parent
end

-- Shares of a category's self time for its dynamic categories, in proportion to their counts.
local function splitDynamic(chart, data, category, dataType)
  local name = category.dynamicData
  local list = dynamicList(category)
  local values = data[name]
  if not list or type(values) ~= "table" then
    return
  end
  local shares = {}
  for index = 1, #list do
    shares[index] = 0
  end
  chart[name] = shares
  local totalCount = 0
  for index, dynamic in ipairs(list) do
    local entry = values[index]
    if entry and not dynamic.parent then
      totalCount = totalCount + (entry.count or 0)
    end
  end
  if totalCount <= 0 then
    return
  end
  local other = category.childOtherValue
  local selfTime = other and chart[other.index] or chart[category.index] or 0
  local shownAncestor = category.isShown and category or nearestShownAncestor(category)
  for index, dynamic in ipairs(list) do
    local entry = values[index]
    if entry and dynamic.isShown and CategoryUtils.isDynamicCategoryVisible(name, index) then
      local share = selfTime * (entry.count or 0) / totalCount
      shares[index] = shares[index] + share
      local parent = dynamic.parent
      if parent and parent.isShown and parent.index and shares[parent.index] then
        shares[parent.index] = shares[parent.index] - share
      elseif shownAncestor then
        chart[shownAncestor.index] = (chart[shownAncestor.index] or 0) - share
      end
    end
  end
end

-- The values a stacked chart draws: parents keep only their own part, and an expanded category
-- with dynamic data shares its self time among its dynamic categories. A value below the
-- tolerance fails an assertion (in normal runs assertions are off and it is clamped to 0).
function CategoryUtils.computeChartData(data, dataType)
  local categories = CategoryUtils.getCategories(dataType)
  local count = categories:numValues()
  local tolerance = dataType == "memory" and -3072.00001 or -0.00001
  local chart = {}
  for i = 1, count do
    local value = data[i]
    if type(value) == "number" then
      if value <= tolerance then
        print("Found a negative data value at " .. i .. ": " .. value)
        assert(false, "Found a negative data value at " .. i .. ": " .. value)
      end
      chart[i] = value < 0 and 0 or value
    end
  end
  for i = 1, count do
    local category = categories:getValue(i)
    if type(category) == "table" and chart[i] and category.isShown and CategoryUtils.isCategoryVisible(category, dataType) then
      local ancestor = nearestShownAncestor(category)
      if ancestor and ancestor.index then
        chart[ancestor.index] = (chart[ancestor.index] or 0) - chart[i]
      end
    end
  end
  for i = 1, count do
    local category = categories:getValue(i)
    if type(category) == "table" and category.dynamicData and data[category.dynamicData] ~= nil
      and category.isExpanded and CategoryUtils.isCategoryVisible(category, dataType) and currentRun() then
      splitDynamic(chart, data, category, dataType)
    end
  end
  chart.total = data.total
  return chart
end

return CategoryUtils
