-- Stands in for the panel until it is built: a tab of its type that shows its name.
return require("ui.PlaceholderPanel").register("MetricSummary", "Top Activities")
