-- The recent-files list: its length, order and storage, and the Open Recent menu built from it.
local Check = require "tests.Check"
local RecentFilesManager = require "managers.RecentFilesManager"

local folder = (os.getenv("TMPDIR") or "/tmp") .. "/recent-files-test-"

-- The files 1 to count, made on disk.
local function makeFiles(count)
  local paths = {}
  for i = 1, count do
    paths[i] = folder .. i .. ".kvl"
    assert(io.open(paths[i], "w")):close()
  end
  return paths
end

local function propertyList()
  local list = {sublists = {}, values = {}}
  function list:GetSubList(name) return self.sublists[name] end
  function list:NewSubList(name)
    self.sublists[name] = propertyList()
    return self.sublists[name]
  end
  function list:GetStringListValue(name) return self.values[name] end
  function list:SetStringListValue(name, value)
    local copy = {}
    for i, v in ipairs(value) do
      copy[i] = v
    end
    self.values[name] = copy
  end
  return list
end

-- An Open Recent menu recording its items.
local function recentMenu()
  local menu = {items = {}}
  function menu:Size() return #self.items end
  function menu:RemoveItem(i) table.remove(self.items, i + 1) end
  function menu:AppendItem(text, id) self.items[#self.items + 1] = {text, id} end
  return menu
end

-- Runs f(settings, menu) with an application whose settings are settings and whose main menu holds
-- menu under File (none when menu is nil).
local function withApp(settings, menu, f)
  local mainMenu = menu and {GetItemSubMenu = function(_, i)
    Check.equal(i, 0, "the File menu")
    return {GetItemSubMenu = function(_, j) return j == 1 and menu or nil end}
  end}
  local app = {GetAppSettings = function() return settings end, GetMainMenu = function() return mainMenu end}
  local saved = package.loaded["qellua.kirn.app"]
  package.loaded["qellua.kirn.app"] = {GetApp = function() return app end}
  local ok, problem = pcall(f)
  package.loaded["qellua.kirn.app"] = saved
  if not ok then
    error(problem, 0)
  end
end

return {
  {
    name = "nine files keep eight; reopening moves to the top; the list survives a restart",
    run = function()
      local paths = makeFiles(9)
      local settings = propertyList()
      withApp(settings, nil, function()
        local recent = RecentFilesManager:new()
        for i = 1, 9 do
          recent:addRecentFile(paths[i])
        end
        Check.same(recent.recentFiles, {paths[9], paths[8], paths[7], paths[6], paths[5], paths[4], paths[3], paths[2]})
        recent:addRecentFile(paths[5])
        Check.same(recent.recentFiles, {paths[5], paths[9], paths[8], paths[7], paths[6], paths[4], paths[3], paths[2]})
        local restarted = RecentFilesManager:new()
        restarted:loadRecentFiles()
        Check.same(restarted.recentFiles, recent.recentFiles)
      end)
      for _, path in ipairs(paths) do
        os.remove(path)
      end
    end,
  },
  {
    name = "the menu lists the files still on disk; opening one by its id",
    run = function()
      local paths = makeFiles(3)
      local menu = recentMenu()
      menu.items = {{"stale", 1}}
      withApp(propertyList(), menu, function()
        local recent = RecentFilesManager:new()
        for i = 1, 3 do
          recent:addRecentFile(paths[i])
        end
        os.remove(paths[2])
        recent:refreshMenu()
        local min = RecentFilesManager.FILE_OPENRECENT_MIN
        Check.same(menu.items, {{paths[3], min + 1}, {paths[1], min + 2}})
        Check.same(recent.recentFiles, {paths[3], paths[1]})
        local FileCommands = require "commands.FileCommands"
        local opened = {}
        local savedOpen = FileCommands.openFile
        FileCommands.openFile = function(path) opened[#opened + 1] = path end
        recent:openRecentFile(min + 2)
        recent:openRecentFile(min + 7)
        FileCommands.openFile = savedOpen
        Check.same(opened, {paths[1]})
      end)
      os.remove(paths[1])
      os.remove(paths[3])
    end,
  },
  {
    name = "without a main menu or settings nothing fails",
    run = function()
      withApp(nil, nil, function()
        local recent = RecentFilesManager:new()
        recent:loadRecentFiles()
        recent:addRecentFile("/nonexistent/run.kvl")
        recent:refreshMenu()
        Check.same(recent.recentFiles, {"/nonexistent/run.kvl"}, "no menu: refreshMenu leaves the list")
      end)
    end,
  },
}
