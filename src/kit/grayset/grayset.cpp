// GRAYSET's core.
