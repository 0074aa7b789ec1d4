/* A stand-in file picker for the end-to-end tests ("answer picker"): before
 * it answers, it covers the whole screen with a window of one colour and
 * takes it away again, as a dialog shown over the program's window or
 * dragged across it does; then it waits until the screen shows again what it
 * showed before (the program drew what the dialog had exposed) or gives up,
 * and says which on its standard error (the program passes that line to its
 * log): "cover-picker: repainted" or "cover-picker: not repainted: <n> of
 * <m> pixels as before". It waits at most 5 s times QD_E2E_TIME_SCALE. Its
 * answer is the name the dialog proposed ("--filename="); without one it
 * cancels. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* A colour the editor does not draw in large areas. */
static const unsigned long kCover = 0x0dfe4dUL;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void Pause(void)
{
    const struct timespec step = {0, 20 * 1000 * 1000};
    nanosleep(&step, NULL);
}

/* The pixels of two screen images of one size that are the same colour. */
static long SamePixels(XImage* a, XImage* b)
{
    long same = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            same += (XGetPixel(a, x, y) & 0xffffffUL) == (XGetPixel(b, x, y) & 0xffffffUL);
    return same;
}

int main(int argc, char** argv)
{
    const char* name = NULL;
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], "--filename=", 11) == 0)
            name = argv[i] + 11;
    double limit = 5.0;
    const char* scale = getenv("QD_E2E_TIME_SCALE");
    if (scale && atof(scale) > 0)
        limit *= atof(scale);

    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "cover-picker: no display\n");
        return 1;
    }
    const int s = DefaultScreen(d);
    const Window root = RootWindow(d, s);
    const int w = DisplayWidth(d, s), h = DisplayHeight(d, s);
    XImage* before = XGetImage(d, root, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!before) {
        fprintf(stderr, "cover-picker: the screen cannot be read\n");
        return 1;
    }

    /* Over everything, without a window manager's say. */
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = kCover;
    const Window cover = XCreateWindow(d, root, 0, 0, (unsigned)w, (unsigned)h, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    const double shown = Now();
    for (;;) {
        XImage* now = XGetImage(d, root, w / 2, h / 2, 1, 1, AllPlanes, ZPixmap);
        const int covered = now && (XGetPixel(now, 0, 0) & 0xffffffUL) == kCover;
        if (now)
            XDestroyImage(now);
        if (covered || Now() - shown > limit)
            break;
        Pause();
    }
    XDestroyWindow(d, cover);
    XSync(d, False);

    const long all = (long)w * h;
    long same = 0;
    const double gone = Now();
    int repainted = 0;
    while (!repainted && Now() - gone <= limit) {
        Pause();
        XImage* now = XGetImage(d, root, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        if (!now)
            break;
        same = SamePixels(before, now);
        XDestroyImage(now);
        /* The editor drawn again as it was (a line of text may differ). */
        repainted = same >= all - all / 50;
    }
    if (repainted)
        fprintf(stderr, "cover-picker: repainted\n");
    else
        fprintf(stderr, "cover-picker: not repainted: %ld of %ld pixels as before\n", same, all);
    XDestroyImage(before);
    XCloseDisplay(d);
    if (!name || !*name)
        return 1;
    printf("%s\n", name);
    return 0;
}
