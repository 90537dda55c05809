// A static library needs one source of its own; this one holds nothing.
