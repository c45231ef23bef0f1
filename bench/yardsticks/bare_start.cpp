// A program that only starts and exits, with the C and C++ libraries the
// editor has: the floor of any start of ours.
int main() { return 0; }
