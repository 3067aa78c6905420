// The view calls the record's body: the neutral one is no body of the world's, so only the
// rules define it.
int GivenBody();
int Drawing() { return GivenBody(); }
