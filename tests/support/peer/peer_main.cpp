// The peer process of the two-process tests (filled in with the lock tests).
int main() { return 0; }
