// ORDNA's core.
