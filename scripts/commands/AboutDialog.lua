-- The About dialog's script part: the credits coloured, the version and the notice placed over the layout.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local UIColors = require "ui.UIColors"

local AboutDialog = extends(nil)

-- The static text alignment that puts the text in the bottom right corner.
local alignBottomRight = 2

local notice = "Pelisca is provided as is, without warranty of any kind. The runtime, the profiler and their " ..
  "documentation are covered by the licence agreement that came with them; read it before you profile " ..
  "applications for others. Names of other products mentioned here may be trademarks of their owners."

local function findDescendant(node, id)
  for i = 1, node:ChildSize() do
    local child = node:ChildGet(i)
    if child:UI_GetNodeID() == id then
      return child
    end
    local found = findDescendant(child, id)
    if found then
      return found
    end
  end
  return nil
end

function AboutDialog:init(rootNode)
  local credits = findDescendant(rootNode, "creditsContainer")
  if credits then
    for i = 1, credits:ChildSize() do
      credits:ChildGet(i):SetCustomTextColor(UIColors.aboutBoxText)
    end
  end
  local version = qc.NewStaticText()
  version:SetStringValue(General.getChangelistNumber())
  version:SetCustomTextColor(UIColors.aboutBoxText)
  version:SetCustomFontSize(12)
  version:SetAlignment(alignBottomRight)
  version:UI_SetLocalRectF{left = 100, top = 62, width = 200, height = 12}
  rootNode:ChildPushBack(version)
  local legal = qc.NewStaticText()
  legal:SetIsMultiline(true)
  legal:SetStringValue(notice)
  legal:SetCustomTextColor(UIColors.aboutBoxText)
  rootNode:ChildPushBack(legal)
  legal:UI_SetLocalRectF{left = 110, top = 0, width = 506, height = 0}
  local size = legal:UI_GetRecommendedSize()
  local height = size and size.y or 0
  legal:UI_SetLocalRectF{left = 110, top = 405 - height, width = 506, height = height}
end

return AboutDialog
