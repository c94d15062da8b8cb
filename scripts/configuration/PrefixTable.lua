-- A classification of metric names by ordered prefix and exact rules, with the value descriptors the rules name.
require "util.InheritanceUtils"

local PrefixTable = extends(nil)

local noValue = -1

function PrefixTable:init()
  self.values = {}
  self.lookupTable = {}
  self.matchMethod = "prefix"
  self.matchIgnore = nil
end

-- The match ("prefix" or "exact") and ignore flag of the rules added from now on.
function PrefixTable:setMatchMethod(method, ignore)
  self.matchMethod = method
  self.matchIgnore = ignore
end

function PrefixTable:numValues()
  return #self.values
end

function PrefixTable:getValue(i)
  return self.values[i]
end

-- Sets a descriptor's nesting and defaults once; an isOther descriptor becomes its parent's
-- childOtherValue, of which a parent has one.
local function configure(descriptor)
  if descriptor.indentLevel then
    return
  end
  local parent = descriptor.parent
  if parent then
    configure(parent)
    descriptor.indentLevel = parent.indentLevel + 1
    parent.hasChildren = true
    if descriptor.isOther then
      assert(parent.childOtherValue == nil, "a category has one isOther child at most")
      parent.childOtherValue = descriptor
    end
  else
    descriptor.indentLevel = 0
  end
  if descriptor.hasChildren == nil then
    descriptor.hasChildren = false
  end
  if descriptor.isExpanded == nil then
    descriptor.isExpanded = false
  end
  if descriptor.isShown == nil then
    descriptor.isShown = true
  end
end

-- The value's number; a value not registered yet is appended.
function PrefixTable:lookupValueIndex(value)
  for i, registered in ipairs(self.values) do
    if rawequal(registered, value) then
      return i
    end
  end
  local index = #self.values + 1
  if type(value) == "table" then
    configure(value)
    value.index = index
  end
  self.values[index] = value
  return index
end

-- What a rule stores for a value: -1 for none, a metric name as it is, else the value's number.
function PrefixTable:getValueToStore(value)
  if value == nil then
    return noValue
  elseif type(value) == "string" then
    return value
  end
  return self:lookupValueIndex(value)
end

function PrefixTable:addEntry(prefix, value, parentValue, auxValue)
  local rule = {prefix = prefix, match = self.matchMethod, ignore = self.matchIgnore}
  rule.value = self:getValueToStore(value)
  rule.parentValue = self:getValueToStore(parentValue)
  rule.auxValue = self:getValueToStore(auxValue)
  self.lookupTable[#self.lookupTable + 1] = rule
end

local function matches(rule, name)
  if rule.match == "exact" then
    return name == rule.prefix
  end
  return string.sub(name, 1, #rule.prefix) == rule.prefix
end

-- The descriptor of the first rule that matches the name (its childOtherValue when it has one), a
-- metric name for a rule that names one, or nil: for no match, an ignore rule or a rule without
-- value. Rules without a prefix only register values and match nothing.
function PrefixTable:lookup(name)
  for _, rule in ipairs(self.lookupTable) do
    if type(rule.prefix) == "string" and matches(rule, name) then
      if rule.ignore or rule.value == noValue then
        return nil
      end
      if type(rule.value) == "string" then
        return rule.value
      end
      local descriptor = self.values[rule.value]
      return type(descriptor) == "table" and descriptor.childOtherValue or descriptor
    end
  end
  return nil
end

-- Hands the rules to a run's store: setFunction(runId, rules).
function PrefixTable:loadTable(setFunction, runId)
  setFunction(runId, self.lookupTable)
end

local function swapIn(rule, field, i, j)
  if rule[field] == i then
    rule[field] = j
  elseif rule[field] == j then
    rule[field] = i
  end
end

-- Renumbers the values so that the i-th descriptor of the list has number i, in the rules too; the
-- revision tells those who keep what they read of the values.
function PrefixTable:orderValues(list)
  self.revision = (self.revision or 0) + 1
  for i, descriptor in ipairs(list) do
    local j = self:lookupValueIndex(descriptor)
    if j ~= i then
      self.values[i], self.values[j] = self.values[j], self.values[i]
      for _, rule in ipairs(self.lookupTable) do
        swapIn(rule, "value", i, j)
        swapIn(rule, "parentValue", i, j)
        swapIn(rule, "auxValue", i, j)
      end
    end
  end
  for i, value in ipairs(self.values) do
    if type(value) == "table" then
      value.index = i
    end
  end
end

-- Forgets the display state: nothing expanded, everything shown.
function PrefixTable:clearState()
  self.expandInactive = nil
  for _, value in ipairs(self.values) do
    if type(value) == "table" then
      value.isExpanded = false
      value.isShown = true
    end
  end
end

return PrefixTable
