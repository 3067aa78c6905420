// Downward to the platform; upward to the rules.
int Base();
int High();
int Low() { return Base() + High(); }
