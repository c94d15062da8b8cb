-- The File menu's Export item in the program: there while "HTMLExport.enabled" is true, gone after it turns false.
local Check = require "tests.Check"
local Export = require "util.Export"

local function exportItems()
  local fileMenu = require("qellua.kirn.app").GetApp():GetMainMenu():GetItemSubMenu(0)
  local found = 0
  for i = 0, fileMenu:Size() - 1 do
    if fileMenu:GetText(i) == "Export..." then
      found = found + 1
    end
  end
  return found
end

return {
  {
    name = "the File menu's Export item follows the preference",
    run = function()
      local preferences = PeliscaApp.preferences
      local before = preferences:get("HTMLExport.enabled")
      Check.equal(exportItems(), before and 1 or 0, "as the start left it")
      preferences:set("HTMLExport.enabled", true)
      Export.refreshMenu()
      Export.refreshMenu()
      Check.equal(exportItems(), 1, "once after two refreshes")
      preferences:set("HTMLExport.enabled", false)
      Export.refreshMenu()
      Check.equal(exportItems(), 0)
      preferences:set("HTMLExport.enabled", before)
      Export.refreshMenu()
    end,
  },
}
