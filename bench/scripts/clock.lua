-- Prints the processor seconds the process used before its script began.
io.write(string.format("%.6f\n", os.clock()))
