-- The main window's menu bar as the program built it, and the About dialog Help opens: its credits, the program's
-- version and the notice.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"

local function texts(menu)
  local list = {}
  for i = 0, menu:Size() - 1 do
    list[#list + 1] = menu:GetText(i)
  end
  return list
end

local function find(node, id)
  for i = 1, node:ChildSize() do
    local child = node:ChildGet(i)
    if child:UI_GetNodeID() == id then
      return child
    end
    local found = find(child, id)
    if found then
      return found
    end
  end
end

return {
  {
    name = "six menus without --debugmenu, Open Recent second in File and Exit last",
    run = function()
      local bar = require("qellua.kirn.app").GetApp():GetMainMenu()
      Check.same(texts(bar), {"File", "Edit", "View", "Search", "Window", "Help"})
      local file = texts(bar:GetItemSubMenu(0))
      Check.equal(file[2], "Open Recent")
      Check.equal(file[#file], "Exit")
      local help = texts(bar:GetItemSubMenu(5))
      Check.equal(help[#help], "About Pelisca...")
    end,
  },
  {
    name = "About shows the credits, the version and the notice",
    run = function()
      local About = require "commands.AboutDialog"
      local init, root = About.init, nil
      About.init = function(self, node)
        root = node
        return init(self, node)
      end
      Support.post(35004)
      local opened = Waiting.on(function() return root end)
      About.init = init
      Check.isTrue(opened, "the dialog was made")
      local credits = find(root, "creditsContainer")
      local version, notice
      for i = 1, root:ChildSize() do
        local child = root:ChildGet(i)
        local text = child.GetStringValue and child:GetStringValue() or ""
        if text == General.getChangelistNumber() then
          version = child
        elseif text:find("^Pelisca is provided as is") then
          notice = child
        end
      end
      local picture = os.getenv("MAINWINDOW_PICTURES")
      if picture then
        Harness.grab(picture .. "/about.png")
      end
      -- Where the notice lies in the dialog while it is shown.
      local rect, rootRect = {}, {}
      if notice then
        rect = root:UI_GlobalToLocalRectF(notice:UI_LocalToGlobalRectF(notice:UI_GetLocalRectF()))
        rootRect = root:UI_GetLocalRectF()
      end
      Check.isTrue(Harness.key("Escape"), "Escape ends the dialog")
      Check.isTrue(credits ~= nil and credits:ChildSize() > 0, "credits")
      Check.equal(General.getChangelistNumber(), "1.1.1.354079")
      Check.isTrue(version ~= nil, "the version is shown")
      Check.isTrue(notice ~= nil and notice:UI_GetLocalRectF().height > 0, "the notice is shown")
      -- Its last line ends at 405 whatever its length: the height is what its lines need at its width.
      Check.same({rect.left, rect.width, rect.top + rect.height}, {110, 506, 405})
      Check.equal(rect.height, notice:UI_GetRecommendedSize().y)
      Check.isTrue(rect.height > 24, "the notice takes more than a line")
      Check.isTrue(rootRect.height >= 405, "inside the dialog")
    end,
  },
}
