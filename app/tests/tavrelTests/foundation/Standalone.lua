-- What the program gives these tests and qellua-run does not: the application table with its localizer and
-- preferences, and the host's functions the modules call. Set only where missing.
if not rawget(_G, "General") then
  General = {
    getNumberSeparators = function() return ",", "." end,
    encodeXMLCharacters = function(text)
      return (text:gsub("[&<>\"]", {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ["\""] = "&quot;"}))
    end,
  }
end
if not rawget(_G, "PeliscaApp") then
  PeliscaApp = {localizer = require("util.Localizer"):new()}
  PeliscaApp.preferences = require("configuration.OptimizePreferences"):new()
end
