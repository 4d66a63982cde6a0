// Adds one to n, which must be below INT_MAX because signed overflow is undefined.
int Tidy(int n) {
  return n + 1;
}
