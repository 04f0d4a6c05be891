// RANKIX's core.
