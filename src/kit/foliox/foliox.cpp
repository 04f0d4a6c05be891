// FOLIOX's core.
