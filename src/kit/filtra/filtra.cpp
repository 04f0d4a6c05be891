// FILTRA's core.
