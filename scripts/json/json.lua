-- The JSON module under its second name.
return require "json"
