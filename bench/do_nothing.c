/* The floor of the start-up figures: a program that exits at once, started
   in a pseudo-terminal as the viewers are. */
int main(void) {
  return 0;
}
