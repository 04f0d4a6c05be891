// NUMBRA's core.
