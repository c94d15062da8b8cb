// Captures replayed by quelt3d-replay beside the same scenes drawn on llvmpipe.
