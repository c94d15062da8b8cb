// Holds the precompiled header of the test programs, compiled as their own files are.
int main() { return 0; }
