// Keeps a layer library non-empty until it has sources of its own.
