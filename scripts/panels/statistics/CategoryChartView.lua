-- One data type's categories as rows of a summary: triangle, name in its colour, value and a bar against the total;
-- clicking a row focuses every chart of the data type on it.
local qc = require "qellua.qelcontrols"
local ColorRGBA = require "vellam.ColorRGBA"
local RectF32 = require "vellam.RectF32"
local PointF32 = require "vellam.PointF32"
local MouseEvent = require "qelui.MouseEvent"
local UINodeManager = require "qellua.UINodeManager"
local CategoryUtils = require "util.CategoryUtils"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"

local CategoryChartView = {}
CategoryChartView.__index = CategoryChartView

CategoryChartView.categoryLabel = "Category"

local localizer = PeliscaApp.localizer
local inactiveText = localizer:localString("$$$/tavrel/app/CategoryView/Inactive=Inactive")
local sampleWarning = localizer:localString(
  "$$$/tavrel/app/CategoryView/SampleWarning=Ombrel package times are approximate, since they are calculated by " ..
  "statistical sampling.")

local kinds = {"labelBackground", "category", "label", "expander", "bar"}
local longestName, cutName = 30, 27
local approximately = "\226\137\136 "
local alignRight = 2

local function runData()
  local run = PeliscaApp.runManager:currentRun()
  return run and run.runData
end

-- The name a dynamic row shows and its tooltip: past 30 characters the first 27 and "...", the whole as tooltip.
function CategoryChartView.shortName(name)
  local cut = FormatUtils.utf8sub(name, 1, cutName)
  if #cut < #name and #FormatUtils.utf8sub(name, 1, longestName) < #name then
    return cut .. "...", name
  end
  return name, nil
end

function CategoryChartView.create(dataType, tabPanel, parent, parentNode)
  local view = setmetatable({
    dataType = dataType, tabPanel = tabPanel, parent = parent, screenDisplay = parentNode,
    indentSpace = 16, labelHeight = 16, verticalSpace = 4, horizontalSpace = 5, chartDimension = 150,
    data = {}, categoryMap = {}, dataTotal = 1, drawingAtHeight = {}, left1 = 0, left2 = 0, left3 = 0, top = 0,
  }, CategoryChartView)
  for _, kind in ipairs(kinds) do
    view[kind] = {}
  end
  local categories = CategoryUtils.getCategories(dataType)
  for index = (dataType == "time") and 0 or 1, categories:numValues() do
    view:createIndexedControl(index, alignRight, CategoryChartView.categoryLabel .. " " .. index)
  end
  return view
end

-- The table of one kind of control holding the row: by category number, or by position under the dynamic name.
function CategoryChartView:controlTable(kind, dynamicDataType)
  local controls = self[kind]
  if dynamicDataType then
    controls[dynamicDataType] = controls[dynamicDataType] or {}
    return controls[dynamicDataType]
  end
  return controls
end

function CategoryChartView:control(kind, index, dynamicDataType)
  return self:controlTable(kind, dynamicDataType)[index]
end

local function nodeID(kind, index, dynamicDataType)
  return kind .. "." .. (dynamicDataType and (dynamicDataType .. ".") or "") .. index
end

function CategoryChartView:createIndexedControl(index, alignment, labelText, dynamicDataType)
  local node = self.screenDisplay
  local function mouse(event)
    return self:handleBarMouseEvent(event, index, dynamicDataType)
  end
  local background = qc.NewSubView()
  background:BindQelOperation("uiDraw", function(context) self:drawLabelBackground(context, index, dynamicDataType) end)
  background:BindQelOperation("uiMouseEvent", mouse)
  background:BindQelOperation("uiPreMouseEvent", function(_, event)
    self:checkHoverLeft(event, index, dynamicDataType)
    return false
  end)
  local value = qc.NewStaticText()
  value:SetLabelText("-")
  value:SetAlignment(alignment)
  value:BindQelOperation("uiMouseEvent", mouse)
  local label = qc.NewStaticText()
  label:SetLabelText(labelText)
  label:BindQelOperation("uiMouseEvent", mouse)
  local expander = qc.NewDisclosureTriangleButton()
  expander:SetNotificationOnMouseDown(true)
  expander:NotifyWhenChanged(function() self:handleExpanderClick(index, dynamicDataType) end)
  expander:BindQelOperation("uiPreMouseEvent", function(_, event)
    if event.button == MouseEvent.kMouseButton_Left then
      if event.action == MouseEvent.kMouseAction_Down then
        self.parent.isInteractivelyResizing = true
      elseif event.action == MouseEvent.kMouseAction_Up then
        self.parent.isInteractivelyResizing = false
      end
    end
    return false
  end)
  local bar = qc.NewSubView()
  bar:BindQelOperation("uiDraw", function(context) self:drawBar(context, index, dynamicDataType) end)
  local controls = {labelBackground = background, category = value, label = label, expander = expander, bar = bar}
  for _, kind in ipairs(kinds) do
    local control = controls[kind]
    control:UI_SetNodeID(nodeID(kind, index, dynamicDataType))
    control:UI_Show(false)
    node:ChildPushBack(control)
    self:controlTable(kind, dynamicDataType)[index] = control
  end
end

function CategoryChartView:ensureControls(index, dynamicDataType)
  if not self:control("label", index, dynamicDataType) then
    self:createIndexedControl(index, alignRight, CategoryChartView.categoryLabel .. " " .. index, dynamicDataType)
  end
end

local function showRow(view, index, dynamicDataType, shown)
  for _, kind in ipairs(kinds) do
    local control = view:control(kind, index, dynamicDataType)
    if control then
      control:UI_Show(shown)
    end
  end
end

function CategoryChartView:hide()
  for _, kind in ipairs(kinds) do
    for key, control in pairs(self[kind]) do
      if type(key) == "number" then
        control:UI_Show(false)
      else
        for _, dynamicControl in pairs(control) do
          dynamicControl:UI_Show(false)
        end
      end
    end
  end
end

-- The run's dynamic list of a category when it is expanded, visible and the run has it.
local function expandedDynamicList(category, dataType)
  local data = runData()
  local list = data and category.dynamicData and data[category.dynamicData]
  if type(list) == "table" and #list > 0 and category.isExpanded and CategoryUtils.isCategoryVisible(category, dataType) then
    return list
  end
end

-- Ancestors of a row, nearest first, each {index, dynamicDataType}.
function CategoryChartView:ancestors(index, dynamicDataType)
  local found = {}
  local categories = CategoryUtils.getCategories(self.dataType)
  local category
  if dynamicDataType then
    local data = runData()
    local list = data and data[dynamicDataType] or {}
    local position = {}
    for i, entry in ipairs(list) do
      position[entry] = i
    end
    local entry = list[index]
    local parent = entry and entry.parent
    while parent do
      found[#found + 1] = {index = position[parent], dynamicDataType = dynamicDataType}
      parent = parent.parent
    end
    category = CategoryUtils.getDynamicParentCategory(dynamicDataType, self.dataType)
    if category then
      found[#found + 1] = {index = category.index}
    end
  elseif index > 0 then
    category = categories:getValue(index)
    if type(category) == "table" and category.group == "inactive" and not category.parent then
      found[#found + 1] = {index = 0}
    end
  end
  local parent = category and category.parent
  while parent do
    found[#found + 1] = {index = parent.index}
    parent = parent.parent
  end
  return found
end

-- "self" when the state names the row, "parent" when it names one of its ancestors, else "none".
function CategoryChartView:testState(state, index, dynamicDataType)
  if not state then
    return "none"
  end
  if state.index == index and state.dynamicDataType == dynamicDataType then
    return "self"
  end
  for _, ancestor in ipairs(self:ancestors(index, dynamicDataType)) do
    if state.index == ancestor.index and state.dynamicDataType == ancestor.dynamicDataType then
      return "parent"
    end
  end
  return "none"
end

function CategoryChartView:focusedState()
  local data = runData()
  return data and data.focusedCategory[self.dataType]
end

function CategoryChartView:entryOf(index, dynamicDataType)
  local key = dynamicDataType and (dynamicDataType .. "." .. index) or index
  local position = self.categoryMap[key]
  return position and self.data[position]
end

-- The row's colour and drawing entry.
function CategoryChartView:getDataAndColor(index, dynamicDataType, topLevelColor)
  local entry = self:entryOf(index, dynamicDataType)
  local hovered = self:testState(self.mouseBarState, index, dynamicDataType) ~= "none"
  local categories = CategoryUtils.getCategories(self.dataType)
  local color
  if dynamicDataType then
    local data = runData()
    local dynamic = data and data[dynamicDataType] and data[dynamicDataType][index]
    local holder = CategoryUtils.getDynamicParentCategory(dynamicDataType, self.dataType)
    local hoverOnDynamic = self.mouseBarState and self.mouseBarState.dynamicDataType ~= nil
    if dynamic and holder and not (topLevelColor and not hoverOnDynamic) then
      if holder.isExpanded and CategoryUtils.isCategoryVisible(holder, self.dataType) then
        local parent = dynamic.parent
        if hovered or (dynamic.isShown and (not parent or parent.isExpanded)) then
          color = dynamic.color
        elseif parent and (hovered or parent.isShown) then
          color = parent.color
        end
      end
    end
    if not color and holder then
      color = CategoryUtils.getCategoryColor(holder, self.dataType)
    end
  elseif index == 0 then
    color = UIColors.outsideVintar
  else
    local category = categories:getValue(index)
    if type(category) == "table" then
      color = self:categoryColor(category, hovered, topLevelColor)
    end
  end
  return color or UIColors.categoryDisabled, entry
end

-- A category row's own colour when hovered or shown; else its nearest shown ancestor's, or with topLevelColor its
-- top-level ancestor's when that is shown.
function CategoryChartView:categoryColor(category, hovered, topLevelColor)
  local function shown(c)
    return c.isShown and CategoryUtils.isCategoryVisible(c, self.dataType)
  end
  if not topLevelColor and (hovered or shown(category)) then
    return category.color
  end
  if topLevelColor then
    local top = category
    while top.parent do
      top = top.parent
    end
    return (hovered or shown(top)) and top.color or nil
  end
  local ancestor = category.parent
  while ancestor and not shown(ancestor) do
    ancestor = ancestor.parent
  end
  return ancestor and ancestor.color
end

-- Sets a triangle without taking the change for a click.
function CategoryChartView:setExpander(expander, value)
  if expander:GetValue() ~= value then
    self.settingExpander = true
    expander:SetValue(value)
    self.settingExpander = false
  end
end

-- Lays the rows of one group out (or only measures them); the new top and the widths needed.
function CategoryChartView:layoutGroup(group, state)
  local categories = CategoryUtils.getCategories(self.dataType)
  local data = runData()
  for index = categories:numValues(), 1, -1 do
    local category = categories:getValue(index)
    if type(category) == "table" and category.group == group then
      self:ensureControls(index)
      local visible = CategoryUtils.isCategoryVisible(category, self.dataType)
      if visible then
        self:layoutRow(state, index, nil, category.indentLevel * self.indentSpace, category.name, nil,
          CategoryUtils.categoryHasVisibleChildren(category, self.dataType), category.isExpanded, group == "inactive")
        local list = data and category.dynamicData and data[category.dynamicData]
        local shownList = expandedDynamicList(category, self.dataType)
        for position, dynamic in ipairs(type(list) == "table" and list or {}) do
          self:ensureControls(position, category.dynamicData)
          if shownList and CategoryUtils.isDynamicCategoryVisible(category.dynamicData, position) then
            local indent = (category.indentLevel + 1) * self.indentSpace
            local parent = dynamic.parent
            while parent do
              indent = indent + self.indentSpace
              parent = parent.parent
            end
            local name, tooltip = CategoryChartView.shortName(dynamic.name or "")
            self:layoutRow(state, position, category.dynamicData, indent, name, tooltip, dynamic.hasChildren,
              dynamic.isExpanded, false)
          elseif state.place then
            showRow(self, position, category.dynamicData, false)
          end
        end
        self:hideSurplusDynamicRows(state, category.dynamicData, type(list) == "table" and #list or 0)
      elseif state.place then
        showRow(self, index, nil, false)
        if category.dynamicData then
          self:hideSurplusDynamicRows(state, category.dynamicData, 0)
        end
      end
    end
  end
end

function CategoryChartView:hideSurplusDynamicRows(state, dynamicDataType, count)
  if not state.place or not dynamicDataType then
    return
  end
  for position in pairs(self:controlTable("label", dynamicDataType)) do
    if position > count then
      showRow(self, position, dynamicDataType, false)
    end
  end
end

function CategoryChartView:layoutRow(state, index, dynamicDataType, indent, name, tooltip, hasChildren, isExpanded,
    inactive)
  local label = self:control("label", index, dynamicDataType)
  local value = self:control("category", index, dynamicDataType)
  local color = self:getDataAndColor(index, dynamicDataType)
  if inactive then
    color = CategoryUtils.getCategoryColor(CategoryUtils.getCategories(self.dataType):getValue(index), self.dataType)
  end
  -- A row's face stays dark at every brightness: its label reads in its colour made readable on the lightest of the
  -- faces, its value in the colour of text on dark faces. An inactive row has no face: it reads on the panel's field.
  local fill = inactive and UIColors.panelBackground or UIColors.barBackground
  label:SetCustomTextColor(UIColors.readable(FormatUtils.fixContrast(color), fill))
  value:SetCustomTextColor(inactive and UIColors.sessionInfoValue or UIColors.textOnDark)
  if state.place then
    local expander = self:control("expander", index, dynamicDataType)
    local top, left1 = state.top, self.left1
    expander:UI_SetLocalRectF(RectF32.new(left1 + indent - 17, top, 16, 16))
    expander:UI_Show(hasChildren == true)
    self:setExpander(expander, isExpanded == true)
    label:SetLabelText(name)
    label:UI_SetToolTip(FormatUtils.toolTipText(tooltip or ""))
    label:UI_SetLocalRectF(RectF32.new(left1 + indent, top, state.width1, self.labelHeight))
    label:UI_Show(true)
    value:UI_SetLocalRectF(RectF32.new(self.left2, top, state.width2, self.labelHeight))
    value:UI_Show(true)
    local background = self:control("labelBackground", index, dynamicDataType)
    background:UI_SetLocalRectF(RectF32.new(left1 - 32, top - 2, self.left3 - left1 + 32, 21))
    background:UI_Show(not inactive)
    local bar = self:control("bar", index, dynamicDataType)
    if state.barWidth then
      bar:UI_SetLocalRectF(RectF32.new(self.left3, top - 2, state.barWidth, 20))
    end
    bar:UI_Show(state.barWidth ~= nil and not inactive)
  else
    state.labelWidth = math.max(state.labelWidth, indent + FormatUtils.staticTextWidth(name))
    state.valueWidth = math.max(state.valueWidth, FormatUtils.staticTextWidth(value:GetLabelText() or ""))
  end
  state.top = state.top + 20
end

-- The y below the last row, the label width and the value width the rows need.
function CategoryChartView:layout(left1, left2, left3, top, layoutControls, remainingWidth)
  local state = {place = layoutControls == true, top = top, labelWidth = 0, valueWidth = 0,
    width1 = left2 - left1 - 5, width2 = left3 - left2 - 5,
    barWidth = remainingWidth and math.max(self.chartDimension, remainingWidth) or nil}
  if state.place then
    self.left1, self.left2, self.left3, self.top = left1, left2, left3, top
    self.barWidth = state.barWidth
  end
  self:layoutGroup(nil, state)
  if self.dataType == "time" then
    local categories = CategoryUtils.getCategories("time")
    local label = self:control("label", 0)
    label:SetCustomTextColor(UIColors.readable(categories.showInactive and UIColors.outsideVintar
      or UIColors.categoryDisabledText))
    if state.place then
      local expander = self:control("expander", 0)
      expander:UI_SetLocalRectF(RectF32.new(left1 - 32, state.top, 16, 16))
      expander:UI_Show(categories.expandInactive ~= nil)
      self:setExpander(expander, categories.expandInactive == true)
      label:SetLabelText(inactiveText)
      label:UI_SetLocalRectF(RectF32.new(left1 - 16, state.top, state.width1 + 16, self.labelHeight))
      label:UI_Show(true)
      local value = self:control("category", 0)
      value:UI_SetLocalRectF(RectF32.new(left2, state.top, state.width2, self.labelHeight))
      value:UI_Show(true)
      self:control("labelBackground", 0):UI_Show(false)
      self:control("bar", 0):UI_Show(false)
    else
      state.labelWidth = math.max(state.labelWidth, FormatUtils.staticTextWidth(inactiveText) - 16)
    end
    state.top = state.top + 20
    self:layoutGroup("inactive", state)
  end
  if state.place then
    local count = CategoryUtils.getCategories(self.dataType):numValues()
    for index in pairs(self.label) do
      if type(index) == "number" and index > count then
        showRow(self, index, nil, false)
      end
    end
  end
  return state.top, state.labelWidth, state.valueWidth
end

function CategoryChartView:reloadData()
  self:updateData(self.lastUpdatedData)
end

local function setValue(view, index, dynamicDataType, text, tooltip)
  local field = view:control("category", index, dynamicDataType)
  if field then
    field:SetLabelText(text)
    field:UI_SetToolTip(tooltip or "")
  end
end

function CategoryChartView:clearValues()
  for key, field in pairs(self.category) do
    if type(key) == "number" then
      field:SetLabelText("-")
    else
      for _, dynamicField in pairs(field) do
        dynamicField:SetLabelText("-")
        dynamicField:UI_SetToolTip("")
      end
    end
  end
end

local function unitText(view, value)
  return FormatUtils.numberToUnitString(value, false, view.dataType)
end

-- Values and drawing entries of a category's dynamic rows.
function CategoryChartView:addDynamicEntries(category, data)
  local name = category.dynamicData
  local list = expandedDynamicList(category, self.dataType)
  local values = data[name]
  if not list or type(values) ~= "table" then
    return
  end
  local totalCount = 0
  for _, dynamic in ipairs(list) do
    local entry = values[dynamic.index]
    if entry and not dynamic.parent then
      totalCount = totalCount + (tonumber(entry.count) or 0)
    end
  end
  local own = category.childOtherValue and data[category.childOtherValue.index] or data[category.index] or 0
  for position, dynamic in ipairs(list) do
    self:ensureControls(position, name)
    local entry = values[dynamic.index]
    local duration = entry and tonumber(entry.duration) or 0
    local text = unitText(self, duration)
    if not dynamic.parent then
      setValue(self, position, name, approximately .. text, sampleWarning)
    else
      setValue(self, position, name, text)
    end
    local count = entry and tonumber(entry.count) or 0
    self.data[#self.data + 1] = {name = dynamic.name, color = dynamic.color,
      shown = dynamic.isShown and CategoryUtils.isDynamicCategoryVisible(name, position),
      value = totalCount > 0 and own * count / totalCount or 0, group = category.group}
    self.categoryMap[name .. "." .. position] = #self.data
  end
end

function CategoryChartView:updateData(data)
  self.lastUpdatedData = data
  self:clearValues()
  self.data, self.categoryMap = {}, {}
  if type(data) == "table" then
    local sum = tonumber(data.sum)
    self.dataTotal = (sum and sum > 0) and sum or 1
    local categories = CategoryUtils.getCategories(self.dataType)
    for index = categories:numValues(), 1, -1 do
      local category = categories:getValue(index)
      if type(category) == "table" then
        self:ensureControls(index)
        setValue(self, index, nil, unitText(self, data[index]))
        local visible = CategoryUtils.isCategoryVisible(category, self.dataType)
        self.data[#self.data + 1] = {name = category.name, color = category.color,
          shown = category.isShown and visible, value = tonumber(data[index]) or 0, group = category.group}
        self.categoryMap[index] = #self.data
        if category.dynamicData then
          self:addDynamicEntries(category, data)
        end
      end
    end
    if self.dataType == "time" then
      setValue(self, 0, nil, unitText(self, data[0]))
      self.data[#self.data + 1] = {name = inactiveText, color = UIColors.outsideVintar,
        shown = categories.showInactive == true, value = tonumber(data[0]) or 0, group = "inactive"}
      self.categoryMap[0] = #self.data
    end
  else
    self.dataTotal = 1
    self:setHover(nil)
  end
  self:enableExpanders()
  self:invalidateBars()
end

local function transparent(color, alpha)
  return ColorRGBA.new(color.red, color.green, color.blue, alpha)
end

-- The pixel width of a value's bar: the whole bar width stands for the total.
function CategoryChartView.barLength(barWidth, value, total)
  if not value or not (value > 0) or not (total > 0) then
    return 0
  end
  return math.min(barWidth, math.ceil(barWidth * value / total))
end

function CategoryChartView:drawBar(context, index, dynamicDataType)
  local surface = context:GetSurface()
  local bar = self:control("bar", index, dynamicDataType)
  if surface and bar then
    local bounds = bar:UI_GetLocalRectF()
    self:recursiveDrawBar(surface, RectF32.new(0, 0, bounds.width, bounds.height), index, dynamicDataType, true)
  end
end

function CategoryChartView:hasExpandedVisibleChildren(index, dynamicDataType)
  if dynamicDataType then
    local data = runData()
    local dynamic = data and data[dynamicDataType] and data[dynamicDataType][index]
    return dynamic ~= nil and dynamic.hasChildren and dynamic.isExpanded
  end
  local category = index > 0 and CategoryUtils.getCategories(self.dataType):getValue(index)
  return type(category) == "table" and category.isExpanded == true
    and CategoryUtils.categoryHasVisibleChildren(category, self.dataType)
end

function CategoryChartView:recursiveDrawBar(surface, bounds, index, dynamicDataType, isSelf)
  local ancestor = self:ancestors(index, dynamicDataType)[1]
  if ancestor then
    self:recursiveDrawBar(surface, bounds, ancestor.index, ancestor.dynamicDataType, false)
  end
  local color, entry = self:getDataAndColor(index, dynamicDataType)
  local width = entry and CategoryChartView.barLength(bounds.width, entry.value, self.dataTotal) or 0
  local top = isSelf and 1 or 0
  if width > 0 then
    local fill = color
    if not isSelf or self:hasExpandedVisibleChildren(index, dynamicDataType) then
      fill = transparent(color, 0.2)
    end
    surface:PaintRect(RectF32.new(0, top, width, bounds.height - top), fill)
  end
  if not ancestor and width < bounds.width then
    surface:PaintRect(RectF32.new(width, top, bounds.width - width, bounds.height - top), UIColors.barBackground)
  end
end

local backgrounds = {
  focusedHovered = {UIColors.barSelectedHovering, UIColors.barBevelQuiteDark, UIColors.barBevelLight},
  focused = {UIColors.barSelected, UIColors.barBevelDark, UIColors.barBevelQuiteLight},
  hovered = {UIColors.barHovering, UIColors.barBevelLight, UIColors.barBevelQuiteDark},
  none = {UIColors.barBackground},
}

function CategoryChartView:drawLabelBackground(context, index, dynamicDataType)
  local surface = context:GetSurface()
  local node = self:control("labelBackground", index, dynamicDataType)
  if not surface or not node then
    return
  end
  local bounds = node:UI_GetLocalRectF()
  local width, height = bounds.width, bounds.height
  local hover = self:testState(self.mouseBarState, index, dynamicDataType)
  local focus = self:testState(self:focusedState(), index, dynamicDataType)
  local kind = (focus ~= "none" and hover ~= "none") and "focusedHovered" or (focus ~= "none" and "focused")
    or (hover ~= "none" and "hovered") or "none"
  local fill, topColor, bottomColor = unpack(backgrounds[kind])
  local color = self:getDataAndColor(index, dynamicDataType, hover ~= "self")
  local globalTop = node:UI_LocalToGlobalPointF(PointF32.new(0, 0)).y
  local topLevel = not dynamicDataType and #self:ancestors(index) == 0
  local gap = (topLevel or self.drawingAtHeight[globalTop]) and 1 or 0
  surface:PaintRect(RectF32.new(4, gap, 6, height - gap - 1), color)
  surface:PaintRect(RectF32.new(10, gap, width - 10, height - gap - 1), fill)
  if topColor then
    surface:PaintRect(RectF32.new(4, 0, 6, 1), color)
    surface:PaintRect(RectF32.new(10, 0, width - 10, 1), topColor)
    surface:PaintRect(RectF32.new(4, height - 1, 6, 1), color)
    surface:PaintRect(RectF32.new(10, height - 1, width - 10, 1), bottomColor)
    surface:PaintRect(RectF32.new(width - 1, 1, 1, height - 1), bottomColor)
  end
  self.drawingAtHeight[globalTop + height - 1] = true
end

local function eachControl(view, kind, visit)
  for key, control in pairs(view[kind]) do
    if type(key) == "number" then
      visit(control, key)
    else
      for position, dynamicControl in pairs(control) do
        visit(dynamicControl, position, key)
      end
    end
  end
end

function CategoryChartView:invalidateBars()
  self.drawingAtHeight = {}
  eachControl(self, "bar", function(control) control:UI_Invalidate() end)
  eachControl(self, "labelBackground", function(control) control:UI_Invalidate() end)
  self:layout(0, 0, 0, 0, false)
end

function CategoryChartView:enableExpanders()
  eachControl(self, "expander", function(control) control:UI_SetEnabled(true) end)
  local focus = self:focusedState()
  if focus then
    for _, ancestor in ipairs(self:ancestors(focus.index, focus.dynamicDataType)) do
      local expander = self:control("expander", ancestor.index, ancestor.dynamicDataType)
      if expander then
        expander:UI_SetEnabled(false)
      end
    end
  end
end

-- Whether a category of the group "inactive" (or row 0): those take no mouse.
function CategoryChartView:isInactiveRow(index, dynamicDataType)
  if dynamicDataType then
    return false
  end
  if index == 0 then
    return true
  end
  local category = CategoryUtils.getCategories(self.dataType):getValue(index)
  return type(category) == "table" and category.group == "inactive"
end

function CategoryChartView:handleBarMouseEvent(event, index, dynamicDataType)
  if not PeliscaApp.runManager:currentRun() or self:isInactiveRow(index, dynamicDataType) then
    return false
  end
  if event.action == MouseEvent.kMouseAction_Move then
    local hover = self.mouseBarState
    if not hover or hover.index ~= index or hover.dynamicDataType ~= dynamicDataType then
      self:setHover({index = index, dynamicDataType = dynamicDataType})
    end
  elseif event.action == MouseEvent.kMouseAction_Down and event.button == MouseEvent.kMouseButton_Left then
    self:toggleFocus(index, dynamicDataType)
    return true
  end
  return false
end

-- The hovered row (nil: none). A node is told nothing when the mouse leaves it: while a row is hovered, its
-- background filters every mouse event of the window, and a move off the row clears the hover.
function CategoryChartView:setHover(state)
  local old = self.mouseBarState
  if old then
    UINodeManager.RemoveMouseEventFilterNode(self:control("labelBackground", old.index, old.dynamicDataType))
  end
  self.mouseBarState = state
  if state then
    UINodeManager.AddMouseEventFilterNode(self:control("labelBackground", state.index, state.dynamicDataType))
  end
  if old or state then
    self:invalidateBars()
  end
end

-- Whether the mouse is over the row's background, name or value.
function CategoryChartView:isMouseOverRow(index, dynamicDataType)
  for _, kind in ipairs({"labelBackground", "category", "label"}) do
    local control = self:control(kind, index, dynamicDataType)
    if control and control:UI_IsMouseOver(true) then
      return true
    end
  end
  return false
end

-- A move seen by the hovered row's background as the window's filter: off the row, the hover ends.
function CategoryChartView:checkHoverLeft(event, index, dynamicDataType)
  local hover = self.mouseBarState
  if event.action == MouseEvent.kMouseAction_Move and hover and hover.index == index
      and hover.dynamicDataType == dynamicDataType and not self:isMouseOverRow(index, dynamicDataType) then
    self:setHover(nil)
  end
end

local function isBelow(category, ancestor)
  local parent = category
  while parent do
    if parent == ancestor then
      return true
    end
    parent = parent.parent
  end
  return false
end

function CategoryChartView:toggleFocus(index, dynamicDataType)
  local data = runData()
  if not data then
    return
  end
  local focus = data.focusedCategory[self.dataType]
  if focus and focus.index == index and focus.dynamicDataType == dynamicDataType then
    focus = nil
  else
    focus = {index = index, dynamicDataType = dynamicDataType}
  end
  data.focusedCategory[self.dataType] = focus
  self:enableExpanders()
  local categories = CategoryUtils.getCategories(self.dataType)
  local focused = focus and not focus.dynamicDataType and categories:getValue(focus.index)
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if type(category) == "table" then
      if not focus then
        category.isShown = true
      elseif focus.dynamicDataType then
        category.isShown = false
      else
        category.isShown = isBelow(category, focused)
      end
      if category.group == "inactive" then
        category.isShown = false
      end
      local list = category.dynamicData and data[category.dynamicData]
      for _, dynamic in ipairs(type(list) == "table" and list or {}) do
        dynamic.isShown = category.isShown
      end
    end
  end
  if focus and focus.dynamicDataType then
    local list = data[focus.dynamicDataType] or {}
    for position, dynamic in ipairs(list) do
      if position == focus.index or (dynamic.parent and dynamic.parent.isShown) then
        dynamic.isShown = true
      end
    end
  end
  self:reloadData()
  PeliscaApp.runManager.listeners:notify("configChange", self.dataType)
end

function CategoryChartView:handleExpanderClick(index, dynamicDataType)
  if self.settingExpander then
    return
  end
  local expander = self:control("expander", index, dynamicDataType)
  local value = expander:GetValue() == true
  if dynamicDataType then
    local data = runData()
    local dynamic = data and data[dynamicDataType] and data[dynamicDataType][index]
    if dynamic then
      dynamic.isExpanded = value
    end
  elseif index == 0 then
    CategoryUtils.getCategories(self.dataType).expandInactive = value
  else
    CategoryUtils.getCategories(self.dataType):getValue(index).isExpanded = value
  end
  self:reloadData()
  self.parent:handleResize()
  PeliscaApp.runManager.listeners:notify("configChange", self.dataType)
end

return CategoryChartView
