// SKIVER's core.
