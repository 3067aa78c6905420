// The script calls the scenario, which stands beside it.
int ScenarioOnly();
int Side() { return ScenarioOnly(); }
