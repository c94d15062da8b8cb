-- The categories of a run as charts and legends see them: which are shown, their colours, and the "other" values of a frame.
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

return CategoryUtils
