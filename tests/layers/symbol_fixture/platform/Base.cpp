// The bottom layer: anything above may call it.
int Base() { return 1; }
