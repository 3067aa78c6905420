// The neutral body of the record, for programs without the world.
int GivenBody() { return 0; }
