/* Runs a program and writes its peak resident set (ru_maxrss, KiB) to a
   file: peak_of OUT PROGRAM [ARG...]. A child's ru_maxrss counts the pages
   it shared with its parent before its exec, so the program is started
   from this small process rather than from the benchmark itself. The exit
   status is the program's. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 125;
  FILE* out = fopen(argv[1], "w");
  if (out == NULL || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || fclose(out) != 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
