// Shared kit code.
