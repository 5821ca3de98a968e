/* Times whole processes the way a web server runs a CGI program: an
 * environment of exactly the given variables, standard input empty, standard
 * output a pipe that is read to its end, a working directory of its own.
 *
 * Usage: runner PLAN RUNS WARMUPS
 *
 * PLAN holds cases, one directive per line (fields separated by one TAB):
 *   case  NAME        starts a case
 *   dir   PATH        working directory of the process
 *   env   NAME=VALUE  one environment variable (the whole environment)
 *   copy  FROM  TO    before every run, TO becomes a copy of FROM (untimed)
 *   remove PATH       before every run, PATH is removed (untimed)
 *   arg   TEXT        the next argument; the first is the program's path
 *
 * The cases take turns, round after round, so that a change in the
 * machine's load falls on all of them alike.  After the warm-up rounds every
 * run is recorded, and for each case one line is printed:
 *   NAME wall_median_ms cpu_median_ms wall_min_ms max_rss_kb bytes_out exit_code
 * cpu is user plus system time of the process; max_rss_kb is the largest
 * peak resident set over the recorded runs; bytes_out is what the last run
 * wrote to standard output; exit_code the last run's (or 128 + signal).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_CASES 64
#define MAX_ITEMS 64

struct Case {
  char *name, *dir;
  char *env[MAX_ITEMS + 1];
  int envCount;
  char *args[MAX_ITEMS + 1];
  int argCount;
  char *copyFrom[MAX_ITEMS], *copyTo[MAX_ITEMS];
  int copyCount;
  char *remove[MAX_ITEMS];
  int removeCount;
  double *wall, *cpu;
  long maxRss;
  long long lastBytes;
  int lastExit;
};

static struct Case cases[MAX_CASES];
static int caseCount;

static void Fail(const char *what, const char *detail) {
  fprintf(stderr, "runner: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(2);
}

static void Add(char **list, int *count, char *item) {
  if (*count >= MAX_ITEMS) Fail("too many items in a case", item);
  list[(*count)++] = item;
  list[*count] = NULL;
}

static void ReadPlan(const char *path) {
  FILE *f = fopen(path, "r");
  if (!f) Fail("cannot open the plan", path);
  char *line = NULL;
  size_t size = 0;
  struct Case *c = NULL;
  while (getline(&line, &size, f) > 0) {
    line[strcspn(line, "\n")] = '\0';
    if (line[0] == '\0' || line[0] == '#') continue;
    char *tab = strchr(line, '\t');
    if (!tab) Fail("a plan line without a TAB", line);
    *tab = '\0';
    char *value = strdup(tab + 1);
    if (strcmp(line, "case") == 0) {
      if (caseCount >= MAX_CASES) Fail("too many cases", value);
      c = &cases[caseCount++];
      c->name = value;
      c->dir = ".";
      continue;
    }
    if (!c) Fail("a directive before the first case", line);
    if (strcmp(line, "dir") == 0) {
      c->dir = value;
    } else if (strcmp(line, "env") == 0) {
      Add(c->env, &c->envCount, value);
    } else if (strcmp(line, "arg") == 0) {
      Add(c->args, &c->argCount, value);
    } else if (strcmp(line, "remove") == 0) {
      Add(c->remove, &c->removeCount, value);
    } else if (strcmp(line, "copy") == 0) {
      char *to = strchr(value, '\t');
      if (!to) Fail("copy needs FROM and TO", value);
      *to++ = '\0';
      if (c->copyCount >= MAX_ITEMS) Fail("too many copies", value);
      c->copyFrom[c->copyCount] = value;
      c->copyTo[c->copyCount++] = to;
    } else {
      Fail("unknown directive", line);
    }
  }
  free(line);
  fclose(f);
  for (int i = 0; i < caseCount; ++i)
    if (cases[i].argCount == 0) Fail("a case without a program", cases[i].name);
}

static void CopyFile(const char *from, const char *to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("cannot read", from);
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail("cannot write", to);
  char buffer[65536];
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0)
    if (write(out, buffer, (size_t)n) != n) Fail("cannot write", to);
  close(in);
  close(out);
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static double Ms(struct timeval t) { return (double)t.tv_sec * 1e3 + (double)t.tv_usec / 1e3; }

/* One run of a case; answers the wall time and fills cpu, rss, bytes, exit. */
static double RunOnce(struct Case *c, double *cpu, long *rss, long long *bytes, int *exitCode) {
  for (int i = 0; i < c->copyCount; ++i) CopyFile(c->copyFrom[i], c->copyTo[i]);
  for (int i = 0; i < c->removeCount; ++i)
    if (unlink(c->remove[i]) != 0 && errno != ENOENT) Fail("cannot remove", c->remove[i]);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe", strerror(errno));
  double start = Now();
  pid_t pid = fork();
  if (pid < 0) Fail("fork", strerror(errno));
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(devNull, 2) < 0) _exit(126);
    if (chdir(c->dir) != 0) _exit(126);
    execve(c->args[0], c->args, c->env);
    _exit(127);
  }
  close(pipeFds[1]);
  static char buffer[1 << 16];
  long long total = 0;
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) Fail("wait4", strerror(errno));
  double wall = Now() - start;
  *cpu = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  *rss = usage.ru_maxrss;
  *bytes = total;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return wall;
}

static int Compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

static double Median(double *values, int count) {
  qsort(values, (size_t)count, sizeof *values, Compare);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: runner PLAN RUNS WARMUPS\n");
    return 2;
  }
  ReadPlan(argv[1]);
  int runs = atoi(argv[2]), warmups = atoi(argv[3]);
  if (runs < 1 || warmups < 0) Fail("RUNS must be at least 1 and WARMUPS at least 0", NULL);
  for (int i = 0; i < caseCount; ++i) {
    cases[i].wall = calloc((size_t)runs, sizeof(double));
    cases[i].cpu = calloc((size_t)runs, sizeof(double));
    if (!cases[i].wall || !cases[i].cpu) Fail("out of memory", NULL);
  }
  for (int round = 0; round < warmups + runs; ++round) {
    for (int i = 0; i < caseCount; ++i) {
      struct Case *c = &cases[i];
      double cpu;
      long rss;
      double wall = RunOnce(c, &cpu, &rss, &c->lastBytes, &c->lastExit);
      if (round < warmups) continue;
      c->wall[round - warmups] = wall;
      c->cpu[round - warmups] = cpu;
      if (rss > c->maxRss) c->maxRss = rss;
    }
  }
  for (int i = 0; i < caseCount; ++i) {
    struct Case *c = &cases[i];
    double fastest = c->wall[0];
    for (int r = 1; r < runs; ++r)
      if (c->wall[r] < fastest) fastest = c->wall[r];
    printf("%s %.2f %.2f %.2f %ld %lld %d\n", c->name, Median(c->wall, runs), Median(c->cpu, runs), fastest,
           c->maxRss, c->lastBytes, c->lastExit);
  }
  return 0;
}
