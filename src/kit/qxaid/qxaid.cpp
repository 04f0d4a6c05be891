// QXAID's core.
