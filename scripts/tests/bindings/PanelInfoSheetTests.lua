-- The panels' information sheet: lines and bullets from a header and entries, links, answers, height and layout.
local Check = require "tests.Check"
local PanelInfoSheet = require "panels.components.PanelInfoSheet"
local UISizes = require "ui.UISizes"
local RectF32 = require "vellam.RectF32"

local function noop() end

local tests = {}

tests[#tests + 1] = {
  name = "lines and bullets",
  cases = {
    {name = "a header and one message share the line, no bullet", header = "Nothing selected:", errors = {"pick a frame"},
     label = "Nothing selected: pick a frame"},
    {name = "without a header two messages both get bullets", errors = {"one", "two"},
     label = "\226\128\162 one\n\226\128\162 two"},
    {name = "without a header one message has its bullet too", errors = {"one"}, label = "\226\128\162 one"},
    {name = "a header and two messages: a line each after it", header = "Why:", errors = {"one", "two"},
     label = "Why: \n\226\128\162 one\n\226\128\162 two"},
    {name = "always bullets: the one message on a line of its own", header = "Why:", errors = {"one"}, always = true,
     label = "Why: \n\226\128\162 one"},
    {name = "bullets off", header = "Why:", errors = {"one", "two"}, noBullets = true, label = "Why: \none\ntwo"},
    {name = "bullets off, no header, two messages: bullets still", errors = {"one", "two"}, noBullets = true,
     label = "\226\128\162 one\n\226\128\162 two"},
    {name = "an entry of strings and links", errors = {{"Open the ", "Preferences", noop, "."}},
     label = "\226\128\162 Open the Preferences.", links = 1},
  },
  run = function(case)
    local sheet = PanelInfoSheet.new()
    sheet.showBullets = not case.noBullets
    local shown, changed = sheet:setErrors(case.header, case.errors, nil, case.always)
    Check.isTrue(shown)
    Check.isTrue(changed)
    Check.equal(sheet.label, case.label)
    local links = 0
    for _, line in ipairs(sheet.displayData) do
      for _, component in ipairs(line) do
        links = links + (component.link and 1 or 0)
      end
    end
    Check.equal(links, case.links or 0)
  end,
}

tests[#tests + 1] = {
  name = "answers: changed only when the lines differ; emptied, whether it had lines",
  run = function()
    local sheet = PanelInfoSheet.new()
    Check.equal(select(2, sheet:setErrors("Why:", {"one", "two"})), true)
    Check.equal(select(2, sheet:setErrors("Why:", {"one", "two"})), false)
    Check.equal(select(2, sheet:setErrors("Why:", {"one", "three"})), true)
    Check.equal(sheet:getErrorString(), "Why: \226\128\162 one\226\128\162 three")
    local shown, had = sheet:setErrors("Why:", {})
    Check.equal(shown, false)
    Check.equal(had, true)
    Check.equal(select(2, sheet:setErrors(nil, nil)), false)
    Check.equal(sheet:setLabel("Loading"), true)
    Check.equal(sheet:setLabel("Loading"), false)
    Check.equal(sheet.label, "Loading ")
  end,
}

tests[#tests + 1] = {
  name = "height and layout: a line each, links moved left, unused controls hidden, close at the right",
  run = function()
    local sheet = PanelInfoSheet.new(Driver.newWindow(420, 120))
    local pad, inner = UISizes.panelPadding, UISizes.internalPadding
    local called = 0
    sheet:setErrors("Why:", {"one", {"see ", "Help", function() called = called + 1 end}}, noop)
    Check.equal(sheet:getMeasuredHeight(), 22 + 2 * pad + 2 * (14 + inner) + 2)
    sheet:setDrawBorder(false)
    Check.equal(sheet:getMeasuredHeight(), 22 + 2 * pad + 2 * (14 + inner))
    sheet:UI_SetLocalRectF(RectF32.new(0, 0, 400, sheet:getMeasuredHeight()))
    local left = pad + 3 + 18 + 3 + inner
    local first = sheet.labels[1]:UI_GetLocalRectF(true)
    Check.equal(first.left, left)
    Check.equal(first.top, 8)
    Check.isTrue(first.width > 0, "measured at its text's width")
    local see = sheet.labels[3]:UI_GetLocalRectF(true)
    local help = sheet.links[1]:UI_GetLocalRectF(true)
    Check.equal(see.top, 8 + 2 * (14 + inner))
    Check.equal(help.left, see.left + see.width - 4)
    Check.isTrue(sheet.closeBtn:UI_IsShown())
    Check.equal(sheet.closeBtn:UI_GetLocalRectF(true).left, 400 - pad - 16)
    Driver.click(sheet.links[1], 3, 3)
    Check.equal(called, 1)

    sheet:setErrors(nil, {"only"})
    Check.isTrue(sheet.labels[1]:UI_IsShown())
    Check.isTrue(not sheet.labels[2]:UI_IsShown())
    Check.isTrue(not sheet.links[1]:UI_IsShown())
    Check.isTrue(not sheet.closeBtn:UI_IsShown())
  end,
}

return tests
