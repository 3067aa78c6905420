// A record whose body the program gives: the neutral one here, or the world's.
int GivenBody();
int Record() { return GivenBody(); }
int ScenarioOnly() { return 5; }
