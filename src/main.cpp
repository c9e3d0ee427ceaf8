// Program entry: replaced as the launcher lands.
int main() { return 0; }
