// quarlex: the menu system.
int main() {
  return 0;
}
