// ED's core.
