// BRANCHX's core.
