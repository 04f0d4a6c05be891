// HUESET's core.
