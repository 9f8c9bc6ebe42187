// The page's figures, drawn as SVG text by the page itself: a plot frame with ticks, axis titles,
// a title and a legend, and lines in it. No library: a figure is a few hundred lines of SVG.
//
//   LumbraFigures.lineFigure(layout) -> SVG text, layout:
//     {width, height, title, xTitle, yTitle, logY,
//      lines: [{xs, ys, color | colors (one per point: the segment to a point takes its colour),
//               dash, label, marks}]}
// A line with more points than the plot has columns is drawn through each column's lowest and
// highest point; the data are never changed. On a logarithmic axis points at or below 0 are left out.
"use strict";

(function (global) {
  let figureCount = 0;  // clip paths need ids unique in the page
  const escapeText = (s) => String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

  // Ticks at 1, 2 or 5 times a power of ten, about `count` of them across lo..hi.
  function niceTicks(lo, hi, count) {
    if (!(hi > lo)) { hi = lo + 1; lo -= 1; }
    const raw = (hi - lo) / count;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((f) => f * power).find((s) => s >= raw);
    const ticks = [];
    for (let t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) ticks.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    return ticks;
  }

  // Ticks of a logarithmic axis spanning 10^lo..10^hi: the decades, and 2 and 5 times each while
  // fewer than three decades are in view.
  function logTicks(lo, hi) {
    const ticks = [];
    const factors = hi - lo < 2 ? [1, 2, 5] : [1];
    const step = Math.max(1, Math.ceil((hi - lo) / 8));
    for (let d = Math.floor(lo); d <= Math.ceil(hi); d += step)
      for (const f of factors) {
        const v = f * Math.pow(10, d);
        if (Math.log10(v) >= lo && Math.log10(v) <= hi) ticks.push(v);
      }
    return ticks;
  }

  function tickText(v) {
    if (v === 0) return "0";
    const a = Math.abs(v);
    if (a >= 1e5 || a < 1e-3) return v.toExponential(0).replace("e+", "e");
    return String(parseFloat(v.toPrecision(6)));
  }

  // Each pixel column keeps its lowest and highest point, in the order they come.
  function thinned(px, py, columns) {
    if (px.length <= 2 * columns) return [px, py];
    const ox = [], oy = [];
    let column = null, lo = 0, hi = 0;
    const flush = () => {
      if (column === null) return;
      const a = Math.min(lo, hi), b = Math.max(lo, hi);
      ox.push(column, column); oy.push(py[a], py[b]);
    };
    for (let i = 0; i < px.length; ++i) {
      const c = Math.round(px[i]);
      if (c !== column) { flush(); column = c; lo = hi = i; continue; }
      if (py[i] < py[lo]) lo = i;
      if (py[i] > py[hi]) hi = i;
    }
    flush();
    return [ox, oy];
  }

  function lineFigure(layout) {
    const W = layout.width || 640, H = layout.height || 480;
    const legendRows = layout.lines.filter((l) => l.label).length;
    const left = 70, right = 20, top = layout.title ? 40 : 16;
    const bottom = 50 + (legendRows ? 18 * Math.ceil(legendRows / 3) + 6 : 0);
    const pw = W - left - right, ph = H - top - bottom;
    const usable = (y) => Number.isFinite(y) && (!layout.logY || y > 0);
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (const l of layout.lines) for (let i = 0; i < l.xs.length; ++i) {
      if (!usable(l.ys[i])) continue;
      x0 = Math.min(x0, l.xs[i]); x1 = Math.max(x1, l.xs[i]);
      const y = layout.logY ? Math.log10(l.ys[i]) : l.ys[i];
      y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    }
    if (!Number.isFinite(x0)) { x0 = 0; x1 = 1; y0 = 0; y1 = 1; }
    if (x1 === x0) { x0 -= 0.5; x1 += 0.5; }
    if (y1 === y0) { y0 -= layout.logY ? 1 : 0.5; y1 += layout.logY ? 1 : 0.5; }
    const padY = (y1 - y0) * 0.05; y0 -= padY; y1 += padY;
    const X = (x) => left + (x - x0) / (x1 - x0) * pw;
    const Y = (y) => top + ph - ((layout.logY ? Math.log10(y) : y) - y0) / (y1 - y0) * ph;
    const clip = `lumbra-plot-${++figureCount}`;
    const out = [];
    out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="sans-serif" font-size="12">`);
    out.push(`<rect width="${W}" height="${H}" fill="#ffffff"/>`);
    if (layout.title) out.push(`<text x="${W / 2}" y="22" text-anchor="middle" font-size="13">${escapeText(layout.title)}</text>`);
    // Ticks and grid lines.
    for (const t of niceTicks(x0, x1, 6).filter((t) => !layout.xWhole || Number.isInteger(t))) {
      const x = X(t).toFixed(1);
      out.push(`<line x1="${x}" y1="${top}" x2="${x}" y2="${top + ph}" stroke="#e4e4e4"/>`);
      out.push(`<text x="${x}" y="${top + ph + 16}" text-anchor="middle">${tickText(t)}</text>`);
    }
    const yTicks = layout.logY ? logTicks(y0, y1) : niceTicks(y0, y1, 6);
    for (const t of yTicks) {
      const y = Y(t).toFixed(1);
      out.push(`<line x1="${left}" y1="${y}" x2="${left + pw}" y2="${y}" stroke="#e4e4e4"/>`);
      out.push(`<text x="${left - 6}" y="${(+y + 4).toFixed(1)}" text-anchor="end">${tickText(t)}</text>`);
    }
    out.push(`<rect x="${left}" y="${top}" width="${pw}" height="${ph}" fill="none" stroke="#000000"/>`);
    if (layout.xTitle) out.push(`<text x="${left + pw / 2}" y="${top + ph + 34}" text-anchor="middle">${escapeText(layout.xTitle)}</text>`);
    if (layout.yTitle) out.push(`<text transform="translate(16 ${top + ph / 2}) rotate(-90)" text-anchor="middle">${escapeText(layout.yTitle)}</text>`);
    out.push(`<clipPath id="${clip}"><rect x="${left}" y="${top}" width="${pw}" height="${ph}"/></clipPath><g clip-path="url(#${clip})" fill="none" stroke-width="1.5">`);
    for (const l of layout.lines) {
      const px = [], py = [], pc = [];
      for (let i = 0; i < l.xs.length; ++i) {
        if (!usable(l.ys[i])) continue;
        px.push(X(l.xs[i])); py.push(Y(l.ys[i])); pc.push(l.colors ? l.colors[i] : l.color);
      }
      const dash = l.dash ? ` stroke-dasharray="6 4"` : "";
      if (l.colors) {
        // Runs of segments that lead to points of one colour make one path each.
        let d = "", colour = null;
        for (let i = 1; i < px.length; ++i) {
          if (pc[i] !== colour) {
            if (d) out.push(`<path d="${d}" stroke="${colour}"${dash}/>`);
            colour = pc[i]; d = `M${px[i - 1].toFixed(1)} ${py[i - 1].toFixed(1)}`;
          }
          d += `L${px[i].toFixed(1)} ${py[i].toFixed(1)}`;
        }
        if (d) out.push(`<path d="${d}" stroke="${colour}"${dash}/>`);
      } else {
        const [tx, ty] = thinned(px, py, pw);
        if (tx.length) out.push(`<path d="M${tx.map((x, i) => `${x.toFixed(1)} ${ty[i].toFixed(1)}`).join("L")}" stroke="${l.color}"${dash}/>`);
        if (l.marks && px.length <= 60) for (let i = 0; i < px.length; ++i)
          out.push(`<circle cx="${px[i].toFixed(1)}" cy="${py[i].toFixed(1)}" r="2.5" fill="${l.color}" stroke="none"/>`);
      }
    }
    out.push(`</g>`);
    // The legend under the plot, three entries a row, each a short stretch of its line.
    let k = 0;
    for (const l of layout.lines) {
      if (!l.label) continue;
      const x = left + (k % 3) * (pw / 3), y = top + ph + 52 + 18 * Math.floor(k / 3);
      const colour = l.color || (l.colors && l.colors[l.colors.length - 1]) || "#000000";
      out.push(`<line x1="${x}" y1="${y - 4}" x2="${x + 28}" y2="${y - 4}" stroke="${colour}" stroke-width="2"${l.dash ? ` stroke-dasharray="6 4"` : ""}/>`);
      out.push(`<text x="${x + 34}" y="${y}">${escapeText(l.label)}</text>`);
      ++k;
    }
    out.push(`</svg>`);
    return out.join("\n");
  }

  global.LumbraFigures = {lineFigure, niceTicks};
})(typeof window !== "undefined" ? window : globalThis);
