/* Starts a program on an X display and measures it from outside: the time from start to its
 * window being mapped, to its first painted frame, its CPU share over a window of time once it
 * has settled, and its resident memory at the end. One line of key=value figures on stdout.
 *
 *   window_watch SETTLE_S MEASURE_S -- program args...
 *
 * Damage on the root window reports drawing in every top-level window, so the first paint is
 * seen even when it lands before we could learn the window's id. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* utime + stime of a process, in seconds; -1 when it is gone. */
static double CpuSeconds(pid_t pid) {
  char path[64], buf[4096];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char* p = strrchr(buf, ')');
  if (!p) return -1;
  unsigned long ut = 0, st = 0;
  /* fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt
   * cmajflt utime stime */
  if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) != 2) return -1;
  return (double)(ut + st) / (double)sysconf(_SC_CLK_TCK);
}

static long RssKb(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
  fclose(f);
  return kb;
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[3], "--") != 0) {
    fprintf(stderr, "usage: window_watch SETTLE_S MEASURE_S -- program args...\n");
    return 2;
  }
  double settle = atof(argv[1]), measure = atof(argv[2]);
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "window_watch: cannot open display\n");
    return 2;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    fprintf(stderr, "window_watch: the display has no DAMAGE extension\n");
    return 2;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XDamageCreate(dpy, root, XDamageReportRawRectangles);
  XSync(dpy, True);

  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    /* Its own output would mix with the figures. */
    FILE* sink = freopen("/dev/null", "w", stdout);
    (void)sink;
    execvp(argv[4], argv + 4);
    perror("window_watch: exec");
    _exit(127);
  }
  double mapped = -1, painted = -1;
  int fd = ConnectionNumber(dpy);
  while (painted < 0 && Now() - start < 30) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      double t = Now() - start;
      if (e.type == MapNotify && mapped < 0) mapped = t;
      if (e.type == damageEvent + XDamageNotify && mapped >= 0 && painted < 0) painted = t;
    }
    if (painted >= 0) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(stderr, "window_watch: %s ended before painting\n", argv[4]);
      return 1;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    struct timeval tv = {0, 2000};
    select(fd + 1, &set, NULL, NULL, &tv);
  }
  XCloseDisplay(dpy);

  double wait = start + settle - Now();
  if (wait > 0) usleep((useconds_t)(wait * 1e6));
  double cpu0 = CpuSeconds(pid), t0 = Now();
  usleep((useconds_t)(measure * 1e6));
  double cpu1 = CpuSeconds(pid), t1 = Now();
  long rss = RssKb(pid);
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) != pid; ++i) usleep(10000);
  if (kill(pid, 0) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  printf("mapped_ms=%.1f painted_ms=%.1f cpu_pct=%.1f rss_mb=%.1f\n", mapped * 1000, painted * 1000,
         cpu0 >= 0 && cpu1 >= 0 ? (cpu1 - cpu0) / (t1 - t0) * 100 : -1, rss / 1024.0);
  return 0;
}
