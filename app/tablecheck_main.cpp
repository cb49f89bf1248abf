// tablecheck: placeholder until the table check lands.
int main() { return 0; }
