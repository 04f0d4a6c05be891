// BROWZ's core.
