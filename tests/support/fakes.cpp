// Test fakes.
