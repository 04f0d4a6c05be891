// The command processor's core.
