// The world's body of the record, and what the model calls upward.
int High() { return 2; }
int GivenBody() { return 4; }
