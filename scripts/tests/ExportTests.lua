-- The export of a run's frames: the page over the template (its placeholders, escaped names, frame rows of the
-- selection) and the CSV table (quoted fields, rounded times), the file names and the failures told to the user.
local Alert = require "qellua.uisupport.Alert"
local Check = require "tests.Check"
local Export = require "util.Export"
local Runs = require "tests.Runs"
local ColorRGBA = require "vellam.ColorRGBA"
local UIColors = require "ui.UIColors"

-- The stand-in colours are names: the page wants real ones.
rawset(UIColors, "cpuUsage", ColorRGBA.new(0.8, 0.3, 0.3, 1))

local testFolder = string.match(debug.getinfo(1, "S").source, "^@(.*)/[^/]*$")
local resources = testFolder .. "/../../resources/"
local output = os.getenv("TMPDIR") or "/tmp"

local function readFile(path)
  local file = io.open(path, "rb")
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  return text
end

-- A committed run of 30 frames of 1000 us with a 400 us span each, frames 10 to 20 selected; its first included time
-- category renamed to hold a comma and quotes.
local function exportedRun()
  local runManager = Runs.clear()
  local run = runManager:addRun(Runs.make(30, {{frame = 2, type = "char", name = ".qvx.name", value = "game.qvx"}}))
  runManager:updatePendingRuns()
  run.navigationState:setSelection(10, 20)
  for _, dataType in ipairs({"time", "memory"}) do
    local categories = run.categories[dataType]
    for i = 1, categories:numValues() do
      local category = categories:getValue(i)
      if type(category) == "table" then
        category.color = ColorRGBA.new(i / categories:numValues(), 0.5, 0, 1)
      end
    end
  end
  return run
end

local function firstIncluded(run, dataType)
  local categories = run.categories[dataType]
  for i = categories:numValues(), 1, -1 do
    local category = categories:getValue(i)
    if Export.shouldIncludeConfig(run.runData, category, dataType) then
      return category
    end
  end
end

local function withRenamed(category, name, f)
  local old = category.name
  category.name = name
  local ok, problem = pcall(f)
  category.name = old
  assert(ok, problem)
end

local function withTemplateRoot(root, f)
  local old = PROJECT_ROOT
  PROJECT_ROOT = root
  local ok, problem = pcall(f)
  PROJECT_ROOT = old
  assert(ok, problem)
end

return {
  {
    name = "times in milliseconds rounded, below one as < 1; colours as hex; CSV names from the chosen name",
    run = function()
      for _, case in ipairs({{400, "< 1"}, {1600, "2"}, {0, "0"}, {499, "< 1"}, {500, "1"}, {2500000, "2500"}}) do
        Check.equal(Export.formatTimeValue(case[1]), case[2], tostring(case[1]))
      end
      Check.equal(Export.colorToHex({red = 1, green = 0.5, blue = 0}), "#ff7f00")
      for _, case in ipairs({{"/a/b.html", "/a/b.csv"}, {"/a.html/b.html", "/a.html/b.csv"}, {"/a.html/b", "/a.html/b.csv"},
        {"/a/b.csv", "/a/b.csv"}, {"/a/b.htmlx", "/a/b.htmlx.csv"}}) do
        Check.equal(Export.csvPath(case[1]), case[2], case[1])
      end
    end,
  },
  {
    name = "the page holds the selected frames, the legend with escaped names and every placeholder replaced",
    run = function()
      local run = exportedRun()
      local category = firstIncluded(run, "time")
      Check.isTrue(category ~= nil, "a time category with data")
      local path = output .. "/export.html"
      withRenamed(category, "<b>it's</b>", function()
        withTemplateRoot(resources, function()
          Check.equal(Export.exportToHTML(path), true)
        end)
      end)
      local page = readFile(path)
      Check.isTrue(page:find("var startFrameIndex = 9;", 1, true) ~= nil, "the first frame less one")
      Check.equal(page:find("_[A-Z_]+_"), nil, "no placeholder left: " .. tostring(page:match("_[A-Z_]+_")))
      local frames = page:match("var frameData = %[(.-)\n%];")
      local rows = 0
      for _ in string.gmatch(frames, "\n%[[^\n]*%],") do
        rows = rows + 1
      end
      Check.equal(rows, 11, "frames 10 to 20")
      Check.isTrue(page:find("<font color='#", 1, true) and page:find("&lt;b&gt;it&#39;s&lt;/b&gt;", 1, true) ~= nil,
        "the legend's name escaped for HTML")
      Check.isTrue(page:find("['\\u003cb\\u003eit\\u0027s\\u003c/b\\u003e','#", 1, true) ~= nil,
        "the name escaped for its script string")
      Check.equal(page:find("<b>it", 1, true), nil, "no markup from a name")
      local checker = io.popen("xmllint --html --noout '" .. path .. "' 2>&1")
      Check.equal(checker:read("*a"), "", "xmllint finds no fault")
      checker:close()
    end,
  },
  {
    name = "a browser shows the legend and the rows of the selected frames",
    run = function()
      if os.execute("command -v chromium > /dev/null 2>&1") ~= 0 then
        Check.skip("no chromium")
      end
      exportedRun()
      local path = output .. "/export-dom.html"
      withTemplateRoot(resources, function()
        Check.equal(Export.exportToHTML(path), true)
      end)
      local browser = io.popen("chromium --headless --no-sandbox --disable-gpu --dump-dom 'file://" .. path ..
        "' 2>/dev/null")
      local dom = browser:read("*a")
      browser:close()
      Check.isTrue(dom:find("<table id=\"legend\">", 1, true) and dom:find("<font color=\"#", 1, true) ~= nil,
        "the legend")
      local frames = {}
      for frame in string.gmatch(dom, "<tr id=\"frame(%d+)\"") do
        frames[#frames + 1] = tonumber(frame)
      end
      Check.same(frames, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
    end,
  },
  {
    name = "the CSV quotes fields that need it and writes the selected frames",
    run = function()
      local run = exportedRun()
      local category = firstIncluded(run, "time")
      local path = output .. "/export.html"
      withRenamed(category, 'a,"b"', function()
        Check.equal(Export.exportToCSV(path), true)
      end)
      local text = readFile(output .. "/export.csv")
      local lines = {}
      for line in string.gmatch(text .. "\n", "([^\n]*)\n") do
        lines[#lines + 1] = line
      end
      Check.equal(#lines, 12, "the header and frames 10 to 20")
      Check.isTrue(lines[1]:find(',"a,""b""",', 1, true) ~= nil, lines[1])
      Check.equal(lines[2]:match("^(%d+),"), "10")
      Check.equal(lines[12]:match("^(%d+),"), "20")
      Check.equal(text:sub(-1), lines[12]:sub(-1), "no final line feed")
      local reader = io.popen("python3 -c 'import csv, sys\n" ..
        "rows = list(csv.reader(open(sys.argv[1], newline=\"\")))\n" ..
        "print(len(rows), len(set(len(row) for row in rows)), [row for row in rows[0] if \"b\" in row][0])' '" ..
        output .. "/export.csv'")
      Check.equal(reader:read("*l"), '12 1 a,"b"', "Python reads the same fields on every line")
      reader:close()
      local totals = {}
      for line in string.gmatch(text, "\n([^\n]*)") do
        totals[#totals + 1] = line:match("^%d+,[^,]*,([^,]*),")
      end
      Check.equal(totals[1], "1", "frames of 1000 us")
      Check.isTrue(lines[2]:find(",< 1,", 1, true) ~= nil, "the 400 us span below a millisecond: " .. lines[2])
    end,
  },
  {
    name = "without a template nothing is written and the user is told; a failed write is told too",
    run = function()
      exportedRun()
      local path = output .. "/none.html"
      os.remove(path)
      Alert.reset()
      withTemplateRoot(output .. "/no-such-folder/", function()
        Check.equal(Export.exportToHTML(path), false)
      end)
      Check.equal(readFile(path), nil)
      Check.equal(#Alert.shown, 1)
      Check.isTrue(Alert.shown[1].message:find("no-such-folder", 1, true) ~= nil, Alert.shown[1].message)
      Alert.reset()
      Check.equal(Export.exportToCSV(output .. "/no-such-folder/table.csv"), false)
      Check.equal(#Alert.shown, 1)
    end,
  },
}
