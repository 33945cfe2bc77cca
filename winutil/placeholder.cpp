// Filled by the process, window and instance utilities.
