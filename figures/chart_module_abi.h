#pragma once
/* The boundary between the chart module (lumbra-cli-chart.so), which holds all of the companion's Qt,
 * and the programs that load it at run time to write a figure: lumbra-cli, only for a run that
 * writes one, and the Python module's plot().
 *
 * Plain C on purpose: nothing but scalars, zero-terminated texts and pointers to arrays of doubles
 * crosses, so the two sides agree on the layout whatever C++ library or compiler settings each was
 * built with, and no object is allocated on one side and freed on the other. Arrays are borrowed for
 * the duration of the call only.
 *
 * Each kind of figure is an entry of its own, taking its own request; every entry reports through the
 * same outcome. An entry never throws and never ends the process.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The file's format; the executable decides it (from --png, or --plot's extension; an animation
 * is a GIF). */
enum LumbraFigureFormat { LumbraFigurePng = 0, LumbraFigureSvg = 1, LumbraFigurePdf = 2, LumbraFigureGif = 3 };

/* The file to write. width x height is the picture in pixels at a density of 1 (96 dots per inch);
 * a PNG holds scale times as many pixels in each direction and says so in its resolution, a vector
 * file (SVG, PDF) is drawn at width x height points of 1/96 inch. */
struct LumbraFigureFile {
    const char* path;
    int format; /* enum LumbraFigureFormat */
    int width;
    int height;
    double scale;
};

/* The grid tables of a finished computation, as the window's graph command plots them.
 * The tables u and y hold (spaceSteps + 1) * (timeSteps + 1) cells each, layer by layer:
 * the cell of node j at layer n is [n * (spaceSteps + 1) + j]. xNodes holds spaceSteps + 1 entries. */
struct LumbraGridTables {
    int32_t spaceSteps;
    int32_t timeSteps;
    const double* xNodes;
    const double* u;
    const double* y;
};

/* The chart variant: whose window description sets up the chart. */
enum LumbraChartVariant { LumbraChartLumbra = 0, LumbraChartDotrell = 1 };

/* What an entry reports. plotFailure: the message with which the plot stopped part-way (the figure
 * is still written with what it holds), empty when it completed. error: why no file was written,
 * empty when one was. Both are zero-terminated and cut to their capacity. */
struct LumbraFigureOutcome {
    char plotFailure[1024];
    char error[4096 + 256]; /* room for a file name as long as a path may be, and its reason */
};

/* The window's chart of the tables, set up as the variant's window sets it up and plotted as its
 * graph command plots, its axes labelled with decimalSeparator. Returns 1 when the file was written,
 * 0 otherwise. */
typedef int (*LumbraWriteLayerChartEntry)(const struct LumbraGridTables* tables, int variant, char decimalSeparator,
                                          const struct LumbraFigureFile* file, struct LumbraFigureOutcome* outcome);
#define LUMBRA_WRITE_LAYER_CHART_ENTRY "LumbraCliWriteLayerChart"

/* A figure of lines, drawn as given: a plain white chart with a title, a legend of the lines and
 * titled axes, each linear or logarithmic (where a value <= 0 has no place and is left out). The
 * ranges span the points, padded so that none sits on the frame, unless the figure fixes them. */
struct LumbraFigureLine {
    const char* name; /* in the legend; empty: no entry */
    uint32_t color;   /* red in the lowest byte, green in the next, blue in the third */
    int marked;       /* nonzero: a mark at every point besides the line through them */
    int dashed;       /* nonzero: a dashed line */
    int width;        /* of the line, in pixels */
    int32_t count;    /* 0: an entry of the legend alone, a key to the line's style */
    const double* x;  /* count values each; the line runs through the points in ascending x */
    const double* y;
};

struct LumbraFigure {
    const char* title; /* one line above the plot; empty: none */
    const char* xTitle;
    const char* yTitle;
    int xLogarithmic;
    int yLogarithmic;
    char decimalSeparator; /* of the axes' labels */
    int32_t lineCount;
    const struct LumbraFigureLine* lines;
    int xFixed; /* nonzero: the x axis spans xMin..xMax (before its padding), not the points */
    double xMin;
    double xMax;
    int yFixed; /* likewise for the y axis */
    double yMin;
    double yMax;
    int xWholeNumbers; /* nonzero: the x values are counts, ticked at whole numbers only */
};

/* The figure drawn and written to the file. Returns 1 when the file was written, 0 otherwise
 * (outcome.error says why; outcome.plotFailure stays empty). */
typedef int (*LumbraWriteFigureEntry)(const struct LumbraFigure* figure, const struct LumbraFigureFile* file,
                                      struct LumbraFigureOutcome* outcome);
#define LUMBRA_WRITE_FIGURE_ENTRY "LumbraCliWriteFigure"

/* The frames, each a figure as above, drawn in order into an animated GIF (file.format
 * LumbraFigureGif) that shows each for 1/framesPerSecond seconds and loops. The frames should fix
 * their axes, so that they do not jump from frame to frame. Returns 1 when the file was written,
 * 0 otherwise (outcome.error says why). */
typedef int (*LumbraWriteAnimationEntry)(const struct LumbraFigure* frames, int32_t frameCount, int framesPerSecond,
                                         const struct LumbraFigureFile* file, struct LumbraFigureOutcome* outcome);
#define LUMBRA_WRITE_ANIMATION_ENTRY "LumbraCliWriteAnimation"

#ifdef __cplusplus
}
#endif
