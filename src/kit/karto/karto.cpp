// KARTO's core.
