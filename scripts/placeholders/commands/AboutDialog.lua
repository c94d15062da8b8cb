-- Stands in for the About dialog until it is built.
require "util.InheritanceUtils"

return extends(nil)
