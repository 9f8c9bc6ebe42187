#!/usr/bin/python3
"""The yardstick for lumbra-cli --png: the window's job in plain Python with matplotlib.

Computes the same scheme as the compute command (sum-power conductivity, Picard iterations with a
tridiagonal sweep, the self-similar reference), prints the graph command's report on stdout and
draws the chart (numerical layers 0..10 and the reference at layer 10, each point in its own
colour, on a blue-to-aqua background) into a PNG file with matplotlib.

    tools/reference_plot.py --sigma 2 --png chart.png [--size 465x337]

Only '.' is read as the decimal point. scripts/measure-cli.sh times it against lumbra-cli.
"""

import argparse
import math
import sys

START_TIME = 1.0


def power(a, b):
    return math.exp(b * math.log(a))


def self_similar(sigma, x, t):
    p = power(t, 2.0 / (sigma + 2.0))
    q = 1.0 - (x * x) / p
    if not q > 0.0:
        return 0.0
    a = power(t, -1.0 / (sigma + 2.0))
    b = power(sigma / ((sigma + 2.0) * 2.0), 1.0 / sigma)
    c = power(q, 1.0 / sigma)
    return (a * b) * c


def conductivity(sigma, a, b):
    s = a + b
    if not s > 0.0:
        return 0.0
    return math.exp(math.log(s) * (1.0 / sigma) / 2.0)


def compute(sigma, n=10, m=10, eps=0.01):
    time_span = 1.0
    x_left = -power(time_span + START_TIME, 1.0 / (sigma + 2.0)) - 1.0
    x_right = -x_left
    tau = time_span / m
    h = (x_right - x_left) / n
    xs = [j * h + x_left for j in range(n + 1)]
    ts = [k * tau for k in range(m + 1)]
    u = [[0.0] * (m + 1) for _ in range(n + 1)]
    y = [[0.0] * (m + 1) for _ in range(n + 1)]
    for j in range(n + 1):
        u[j][0] = self_similar(sigma, xs[j], START_TIME)
    factor = tau / (h * h)
    a = [0.0] * (n + 1)
    b = [0.0] * (n + 1)
    c = [0.0] * (n + 1)
    f = [0.0] * (n + 1)
    alpha = [0.0] * (n + 1)
    beta = [0.0] * (n + 1)
    for i in range(1, m + 1):
        u[0][i] = 0.0
        u[n][i] = 0.0
        it = [u[j][i - 1] for j in range(n + 1)]
        change = 1.0
        while change > eps:
            for j in range(1, n):
                a[j] = factor * conductivity(sigma, it[j], it[j - 1])
                b[j] = factor * conductivity(sigma, it[j], it[j + 1])
                c[j] = a[j] + b[j] + 1.0
                f[j] = u[j][i - 1]
            alpha[1] = 0.0
            beta[1] = 0.0
            for k in range(1, n):
                d = c[k] - a[k] * alpha[k]
                alpha[k + 1] = b[k] / d
                beta[k + 1] = (beta[k] * a[k] + f[k]) / d
            for l in range(n - 1, 0, -1):
                u[l][i] = alpha[l + 1] * u[l + 1][i] + beta[l + 1]
            change = max(abs(u[l][i] - it[l]) for l in range(n + 1))
            if change > eps:
                it = [u[j][i] for j in range(n + 1)]
    for k in range(m + 1):
        for j in range(n + 1):
            y[j][k] = self_similar(sigma, xs[j], START_TIME + ts[k])
    return xs, u, y


def format_value(v, sep="."):
    """Four decimals, at most four significant digits, half up from the 18-digit expansion."""
    if v == 0.0:
        return "0" + sep + "0000"
    text = "%.17e" % abs(v)
    digits = [int(ch) for ch in text[0] + text[2:19]]
    e = int(text[20:]) + 1
    k = min(4, e + 4)
    if k < 0:
        return "0" + sep + "0000"
    count = k
    if digits[k] >= 5:
        i = k - 1
        while i >= 0 and digits[i] == 9:
            digits[i] = 0
            i -= 1
        if i >= 0:
            digits[i] += 1
        else:
            digits[0] = 1
            count = 1
            e += 1
    while count > 0 and digits[count - 1] == 0:
        count -= 1
    if count == 0:
        return "0" + sep + "0000"
    sign = "-" if v < 0 else ""
    digit_at = lambda p: str(digits[p]) if 0 <= p < count else "0"
    if e <= 4:
        whole = "".join(digit_at(p) for p in range(e)) if e >= 1 else "0"
        return sign + whole + sep + "".join(digit_at(p) for p in range(e, e + 4))
    mantissa = str(digits[0]) + (sep + "".join(map(str, digits[1:count])) if count > 1 else "")
    return sign + mantissa + "E" + "%04d" % (e - 1)


def report(u, y, n=10, m=10):
    lines = []
    for k in range(m + 1):
        lines.append("layer  %d" % k)
        lines.append(" ")
        for i in range(1, n + 1):
            lines.append("u[%d,%d]= %s   y[%d,%d]= %s" % (i, k, format_value(u[i][k]), i, k, format_value(y[i][k])))
    return "".join(line + "\n" for line in lines)


def plot(xs, u, y, path, width, height):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.collections import LineCollection

    red, lime, yellow, green = "#ff0000", "#00ff00", "#ffff00", "#008000"
    design = ["#ff0000", "#008000", "#ffff00", "#0000ff", "#ffffff", "#808080", "#ff00ff", "#ff0000",
              "#008080", "#000080", "#800000"]
    # The series as the graph command fills them: each keeps its points in ascending x, points
    # with equal x in the order they were added.
    series = [[] for _ in range(11)]
    for layer in range(11):
        colour = red if layer == 0 else yellow if layer == 10 else lime
        for i in range(1, 11):
            series[layer].append((xs[i], u[i][layer], colour))
    for i in range(1, 11):
        series[10].append((xs[i], y[i][10], green))
    dpi = 100
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    fig.patch.set_facecolor("#0000ff")
    ax = fig.add_axes([0.08, 0.08, 0.68, 0.86])
    ax.set_facecolor("none")
    gradient = fig.add_axes([0, 0, 1, 1], zorder=-1)
    gradient.imshow([[k / 255.0] for k in range(256)], cmap=matplotlib.colors.LinearSegmentedColormap.from_list("g", ["#0000ff", "#00ffff"]),
                    aspect="auto", extent=(0, 1, 0, 1), origin="upper",
                    interpolation="bilinear")
    gradient.axis("off")
    for index, points in enumerate(series):
        points = sorted(points, key=lambda p: p[0])  # stable: equal x keep their order
        segments = [[points[k - 1][:2], points[k][:2]] for k in range(1, len(points))]
        ax.add_collection(LineCollection(segments, colors=[p[2] for p in points[1:]], linewidths=1))
        ax.plot([], [], color=design[index], label="Series%d" % (index + 1 if index < 7 else {7: 20}.get(index, index)))
    ax.autoscale()
    ax.grid(True, linestyle=":", color="#808080")
    ax.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize=7)
    fig.savefig(path, dpi=dpi)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sigma", required=True, type=float)
    parser.add_argument("--png", required=True)
    parser.add_argument("--size", default="465x337")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    xs, u, y = compute(args.sigma)
    text = report(u, y)
    plot(xs, u, y, args.png, width, height)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
