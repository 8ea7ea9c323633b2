/* A small X11 probe for scripts/measure-app.sh: starts a program and reports when its
 * window first shows content (a pixel probe, not the map event), clicks into a window as a
 * player would (XTest), and finds coloured blobs (balls, bricks) in a window's picture.
 * `launch` prints "PID MAPPED_MS CONTENT_MS", both from just before the exec. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* Milliseconds from the monotonic clock, which does not jump when the system time is set; only
   differences between two readings mean anything. 2 s and 500000000 ns give 2500. */
static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long window_pid(Display *d, Window w) {
    /* True asks for an existing atom only. If no client has created it, no window can carry the
       property, and -1 is returned. */
    Atom prop = XInternAtom(d, "_NET_WM_PID", True), type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    long pid = -1;
    if (prop == None) return -1;
    /* Xlib hands 32-bit properties back as an array of C longs, so the value is read as an
       unsigned long even where that is 64 bits wide. */
    if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1)
        pid = (long)*(unsigned long *)data;
    if (data) XFree(data);
    return pid;
}

/* The largest viewable window of `pid` (GTK and SDL both set _NET_WM_PID). */
static Window find_window(Display *d, Window at, long pid, int depth, int *bestArea) {
    Window root, parent, *kids = NULL, best = 0;
    unsigned int n = 0;
    XWindowAttributes a;
    /* `bestArea` is shared by the whole recursion, and a window is returned only if it beats the
       best so far. With areas 100, 300 and 200 in turn, the third call returns 0 and the second
       window is kept; on a tie the first stays. */
    if (window_pid(d, at) == pid && XGetWindowAttributes(d, at, &a) && a.map_state == IsViewable &&
        a.width * a.height > *bestArea) {
        *bestArea = a.width * a.height;
        best = at;
    }
    if (depth > 0 && XQueryTree(d, at, &root, &parent, &kids, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            Window w = find_window(d, kids[i], pid, depth - 1, bestArea);
            if (w) best = w;
        }
        if (kids) XFree(kids);
    }
    return best;
}

static Window window_of(Display *d, long pid) {
    int area = 0;
    /* Searches three levels below the root, as window managers often wrap a program's window in
       frames of their own. Gives 0 while nothing of the process is viewable. */
    return find_window(d, DefaultRootWindow(d), pid, 3, &area);
}

/* Xlib's default handler ends the process on a protocol error. A window can vanish between being
   listed and being queried, and with this handler the query just fails and probing goes on. */
static int ignore_errors(Display *d, XErrorEvent *e) {
    (void)d, (void)e;
    return 0;
}

/* Content: at least 8 distinct colours among every 4th pixel (blank or one-colour windows
 * have one or two). */
static int has_content(Display *d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
    XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    /* A failed capture counts as no content, so launch simply tries again on its next round. */
    if (!img) return 0;
    unsigned long seen[16];
    int n = 0;
    /* Both loops stop at the eighth colour, so a busy window is settled after few pixels and
       `seen` is filled no further than index 7. */
    for (int y = 0; y < a.height && n < 8; y += 4)
        for (int x = 0; x < a.width && n < 8; x += 4) {
            unsigned long p = XGetPixel(img, x, y);
            int known = 0;
            for (int i = 0; i < n; ++i) known |= seen[i] == p;
            if (!known) seen[n++] = p;
        }
    XDestroyImage(img);
    return n >= 8;
}

static int launch(char **argv) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return fprintf(stderr, "xprobe: no display\n"), 1;
    XSetErrorHandler(ignore_errors);
    /* Read before the fork, so both reported times include starting the process. */
    const double t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        /* main ignores SIGCHLD and an ignored signal stays ignored across exec, which would upset
           a program that waits for its own children. */
        signal(SIGCHLD, SIG_DFL);
        /* Our answer goes to stdout; the program's chatter must not hold that pipe open. */
        freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv);
        /* Reached only if exec fails; 127 is the shell's code for a command not found. _exit
           leaves the parent's copied stdio buffers unflushed. */
        _exit(127);
    }
    double mapped = -1;
    /* Polls for up to 20 seconds, noting the first time a window is viewable and ending once it
       has content. On a timeout the content time is -1, and the mapped time too if no window
       appeared; the exit code is still 0, so callers must check the numbers. */
    while (now_ms() - t0 < 20000) {
        Window w = window_of(d, pid);
        if (w && mapped < 0) mapped = now_ms() - t0;
        if (w && has_content(d, w)) {
            printf("%d %.0f %.0f\n", (int)pid, mapped, now_ms() - t0);
            fflush(stdout);
            return 0;
        }
        usleep(1000);
    }
    printf("%d %.0f -1\n", (int)pid, mapped);
    return 0;
}

/* Types for the two XTest calls, which are loaded at run time so that only `click` needs the
   library. */
typedef int (*FakeButton)(Display *, unsigned int, Bool, unsigned long);
typedef int (*FakeMotion)(Display *, int, int, int, unsigned long);

static int click(long pid, int x, int y) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);
    Window w = window_of(d, pid), child;
    if (!w) return fprintf(stderr, "xprobe: no window for %ld\n", pid), 1;
    int rx, ry;
    /* XTest moves the pointer in screen coordinates: with the window at 100, 50, the point 30, 20
       becomes 130, 70. */
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    FakeButton button = xtst ? (FakeButton)dlsym(xtst, "XTestFakeButtonEvent") : NULL;
    FakeMotion motion = xtst ? (FakeMotion)dlsym(xtst, "XTestFakeMotionEvent") : NULL;
    if (!button || !motion) return fprintf(stderr, "xprobe: libXtst.so.6 is missing\n"), 1;
    motion(d, DefaultScreen(d), rx, ry, 0);
    /* XSync sends the request before the pause; otherwise motion, press and release could sit in
       the buffer and arrive together. The pauses give the program time to notice the pointer and a
       press of about 40 ms. */
    XSync(d, False);
    usleep(20000);
    button(d, 1, True, 0);
    XSync(d, False);
    usleep(40000);
    button(d, 1, False, 0);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}

static int geometry(long pid) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = window_of(d, pid);
    XWindowAttributes a;
    if (!w || !XGetWindowAttributes(d, w, &a)) return 1;
    printf("%d %d\n", a.width, a.height);
    return 0;
}

/* Vivid blobs: connected pixels whose channels spread widely. Prints "x y w h" per blob. */
static int blobs(long pid) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = window_of(d, pid);
    XWindowAttributes a;
    if (!w || !XGetWindowAttributes(d, w, &a)) return 1;
    XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 1;
    const int W = a.width, H = a.height;
    /* 0 is a dull pixel, 1 a vivid one not yet visited, 2 one already assigned to a blob. */
    unsigned char *mark = calloc((size_t)W * H, 1);
    /* One slot per pixel is enough, since a pixel is marked 2 as it is pushed and so enters the
       stack once. */
    int *stack = malloc(sizeof(int) * (size_t)W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            /* Reads the pixel as 8-bit red, green and blue from high to low. 220, 60, 40 spreads
               by 180 and is vivid; 200, 190, 180 spreads by 20 and is not. */
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            int hi = r > g ? (r > b ? r : b) : (g > b ? g : b), lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
            mark[y * W + x] = hi - lo > 90 && hi > 90;
        }
    for (int i = 0; i < W * H; ++i) {
        if (mark[i] != 1) continue;
        int top = 0, n = 0, x0 = W, y0 = H, x1 = 0, y1 = 0;
        stack[top++] = i;
        mark[i] = 2;
        while (top) {
            int j = stack[--top], x = j % W, y = j / W;
            ++n;
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
            /* Neighbours beyond an edge become -1, so the last pixel of a row is not joined to the
               first of the next. Diagonal contact does not connect. */
            int nb[4] = {x > 0 ? j - 1 : -1, x + 1 < W ? j + 1 : -1, y > 0 ? j - W : -1, y + 1 < H ? j + W : -1};
            for (int k = 0; k < 4; ++k)
                if (nb[k] >= 0 && mark[nb[k]] == 1) mark[nb[k]] = 2, stack[top++] = nb[k];
        }
        /* Blobs under 60 pixels are dropped as specks. The centre is that of the bounding box, in
           the window coordinates `click` takes: columns 10 to 29 give x 19 and width 20. */
        if (n >= 60) printf("%d %d %d %d\n", (x0 + x1) / 2, (y0 + y1) / 2, x1 - x0 + 1, y1 - y0 + 1);
    }
    return 0;
}

int main(int argc, char **argv) {
    signal(SIGCHLD, SIG_IGN); /* the launched program is not waited for */
    /* The rest of argv is passed on as it is, with the closing null pointer that execvp needs. */
    if (argc >= 3 && !strcmp(argv[1], "launch")) return launch(argv + 2);
    if (argc == 5 && !strcmp(argv[1], "click")) return click(atol(argv[2]), atoi(argv[3]), atoi(argv[4]));
    if (argc == 3 && !strcmp(argv[1], "geometry")) return geometry(atol(argv[2]));
    if (argc == 3 && !strcmp(argv[1], "blobs")) return blobs(atol(argv[2]));
    fprintf(stderr, "usage: xprobe launch CMD... | click PID X Y | geometry PID | blobs PID\n");
    return 2;
}
