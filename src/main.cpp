// Program entry. The window and the application shell are built on the
// runner and kit layers; until those exist the executable only starts and ends.
int main() { return 0; }
