// Downward to the platform; upward to the rules, once named in the known list.
int Base();
int High();
int Known();
int Low() { return Base() + High() + Known(); }
