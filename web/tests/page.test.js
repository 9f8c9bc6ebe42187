// The page in Debian's chromium: compute and graph, the window's message for a bad field, a long
// run's progress and Cancel, the figures' colours read from a screenshot, the downloads, the
// study, from a file and from a server, and never an error on the console.
// Run: node --test web/tests/page.test.js (after scripts/web.sh --build)
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const {launch, openPage, serve, fileUrl} = require("./browser");
const {readPng, countColour} = require("./png");

const Timeout = 60000;
let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

async function computeAndGraph(page, sigma) {
  await page.fill("#sigma", sigma);
  await page.click("#compute");
  await page.waitForFunction(() => !document.getElementById("compute").disabled && !document.getElementById("progress").hidden === false, null, {timeout: Timeout});
  await page.waitForFunction(() => /^Computed|\n/.test(document.getElementById("status").textContent), null, {timeout: Timeout});
  await page.click("#graph");
}

test("sigma typed, computed and graphed: the report and the chart", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  await computeAndGraph(page, "3");
  const report = await page.inputValue("#report");
  assert.match(report, /^layer  0\n \nu\[1,0\]= /);
  assert.strictEqual(report.split("\n").length, 11 * 12 + 1);
  assert.match(await page.textContent("#layer-chart svg"), /sigma = 3/);
  // The chart's lines in the window's colours: layer 0 red, 1..9 lime, 10 yellow, the reference green.
  const strokes = await page.$$eval("#layer-chart path", (ps) => ps.map((p) => p.getAttribute("stroke")));
  for (const colour of ["#ff0000", "#00ff00", "#ffff00", "#008000"]) assert.ok(strokes.includes(colour), colour);
  // The solution figure: five layers and their references, dashed.
  assert.strictEqual(await page.$$eval("#solution-figure path[stroke-dasharray]", (ps) => ps.length), 5);
  // Chosen times: the nearest layers, taken from the worker's state without computing again.
  await page.fill("#times", "1.5, 2");
  await page.dispatchEvent("#times", "change");
  await page.waitForFunction(() => document.querySelectorAll("#solution-figure path[stroke-dasharray]").length === 2, null, {timeout: Timeout});
  const legend = await page.$$eval("#solution-figure text", (ts) => ts.map((t) => t.textContent));
  assert.ok(legend.includes("t = 1.5") && legend.includes("t = 2") && !legend.includes("t = 1"), legend.join("|"));
  // The iterations of the same two layers: each one's change solid and its residual dashed in its
  // colour, eps dashed grey, on whole-number iterations.
  await page.click("#draw-iterations");
  await page.waitForSelector("#iterations-figure svg", {timeout: Timeout});
  const lines = await page.$$eval("#iterations-figure g path", (ps) => ps.map((p) => [p.getAttribute("stroke"), p.hasAttribute("stroke-dasharray")]));
  assert.deepStrictEqual(lines, [["#1f77b4", true], ["#1f77b4", false], ["#d62728", true], ["#d62728", false], ["#808080", true]]);
  const texts = await page.$$eval("#iterations-figure text", (ts) => ts.map((t) => t.textContent));
  for (const label of ["t = 1.5", "t = 2", "eps", "largest change", "residual", "iteration"]) assert.ok(texts.includes(label), texts.join("|"));
  const xLabels = await page.$$eval("#iterations-figure text[text-anchor=middle]", (ts) => ts.map((t) => t.textContent));
  assert.ok(xLabels.filter((t) => /^[0-9.]+$/.test(t)).every((t) => /^[0-9]+$/.test(t)), xLabels.join("|"));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("a bad sigma shows the window's message and keeps the last good result", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  const report = await page.inputValue("#report");
  await page.fill("#sigma", "abc");
  await page.click("#compute");
  await page.waitForFunction(() => document.getElementById("status").classList.contains("failure"), null, {timeout: Timeout});
  assert.match(await page.textContent("#status"), /^'abc' is not a valid floating point value\.\n.*last good result/);
  assert.strictEqual(await page.inputValue("#report"), report);
  await page.fill("#sigma", "0");
  await page.click("#compute");
  await page.waitForFunction(() => /division/.test(document.getElementById("status").textContent), null, {timeout: Timeout});
  assert.match(await page.textContent("#status"), /^Floating point division by zero\./);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("a long run shows its progress and can be cancelled", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  const solution = await page.innerHTML("#solution-figure");
  await page.fill("#space-steps", "20000");
  await page.fill("#time-steps", "2000");
  await page.click("#compute");
  await page.waitForFunction(() => document.getElementById("progress").value > 0, null, {timeout: Timeout});
  assert.strictEqual(await page.isVisible("#cancel"), true);
  assert.match(await page.textContent("#status"), /layer \d+ of 2000/);
  await page.click("#cancel");
  assert.match(await page.textContent("#status"), /^Cancelled\.\n.*last good result stays/);
  assert.strictEqual(await page.isVisible("#progress"), false);
  assert.strictEqual(await page.innerHTML("#solution-figure"), solution);
  // The fresh worker computes again, and the csv of the last good run is still to be had.
  await page.fill("#space-steps", "10");
  await page.fill("#time-steps", "10");
  await computeAndGraph(page, "2");
  assert.match(await page.textContent("#status"), /^Computed 10 x 10/);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("the screenshot shows the curves in their colours", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  await page.click("#graph");
  const chart = readPng(await page.locator("#layer-chart").screenshot());
  const counts = Object.fromEntries(["#ff0000", "#00ff00", "#ffff00", "#008000"].map((c) => [c, countColour(chart, c)]));
  for (const [colour, n] of Object.entries(counts)) assert.ok(n >= 40, `${colour}: ${n} pixels`);
  const solution = readPng(await page.locator("#solution-figure").screenshot());
  // t = 1 and t = 2 (the first and the fifth colour) drawn, the reference in each.
  for (const colour of ["#1f77b4", "#ff7f0e"]) assert.ok(countColour(solution, colour, 30) >= 100, colour);
  fs.writeFileSync(process.env.LUMBRA_WEB_SCREENSHOT || "/tmp/lumbra-page.png", await page.screenshot({fullPage: true}));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("served over HTTP: the downloads and the grid study", async () => {
  const server = await serve();
  try {
    const page = await openPage(browser.context, server.url);
    await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
    const read = async (button) => {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
      return fs.readFileSync(await download.path(), "utf8");
    };
    const json = JSON.parse(await read("#download-json"));
    assert.strictEqual(json.program, "lumbra-cli");
    assert.strictEqual(json.parameters.sigma_text, "2");
    assert.strictEqual(json.layers.length, 11);
    const csv = await read("#download-csv");
    assert.strictEqual(csv.split("\n")[0], "layer,node,t,x,u,y");
    assert.strictEqual(csv.split("\n").length, 11 * 11 + 2);
    assert.match(await read("#download-svg"), /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    await page.click("#run-study");
    await page.waitForFunction(() => document.querySelectorAll("#study-table tr").length === 5, null, {timeout: Timeout});
    const rows = await page.$$eval("#study-table tr", (trs) => trs.map((tr) => Array.from(tr.children, (c) => c.textContent)));
    assert.deepStrictEqual(rows.map((r) => r[0]), ["N", "10", "20", "40", "80"]);
    assert.strictEqual(rows[1][5], "-");
    assert.match(rows[2][5], /^-?\d+\.\d\d$/);
    const study = JSON.parse(await read("#download-study-json"));
    assert.strictEqual(study.rows.length, 4);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  } finally {
    server.stop();
  }
});

// ---- The user's own problem ----------------------------------------------------------------------

async function computeProblem(page) {
  await page.click("#p-compute");
  await page.waitForFunction(() => !document.getElementById("p-compute").disabled &&
                                   /^Computed|\./.test(document.getElementById("p-status").textContent), null, {timeout: Timeout});
}

// The solution figure's lines as drawn: [stroke, dashed, points of the path].
const figureLines = (page, id) => page.$$eval(`#${id} g path`, (ps) => ps.map((p) => [p.getAttribute("stroke"), p.hasAttribute("stroke-dasharray"),
                                                                                     p.getAttribute("d").split("L").length]));

test("a problem typed and computed: its curves, the exact solution dashed, the errors and the study", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  await page.fill("#p-k", "1 + u^2");
  await page.fill("#p-initial", "");
  await page.fill("#p-exact", "exp(-t)*sin(pi*x) + x");
  await page.selectOption("#p-left-kind", "flux");
  await page.fill("#p-left", "");
  await page.selectOption("#p-right-kind", "cooling");
  await page.fill("#p-right", "h");
  await page.fill("#p-set", "h=2");
  await page.fill("#p-end-time", "0.5");
  await page.fill("#p-space-steps", "16");
  await page.fill("#p-time-steps", "10");
  await page.fill("#p-times", "0, 0.25, 0.5");
  await page.selectOption("#p-solver", "newton");
  await computeProblem(page);
  assert.match(await page.textContent("#p-status"), /^Computed 16 x 10/);
  assert.strictEqual(await page.isVisible("#p-error"), false);
  // Three chosen times: each the exact solution dashed and u solid in one colour, 17 nodes a line.
  assert.deepStrictEqual(await figureLines(page, "p-solution-figure"),
                         [["#1f77b4", true, 17], ["#1f77b4", false, 17], ["#d62728", true, 17], ["#d62728", false, 17],
                          ["#2ca02c", true, 17], ["#2ca02c", false, 17]]);
  const legend = await page.$$eval("#p-solution-figure text", (ts) => ts.map((t) => t.textContent));
  for (const label of ["t = 0", "t = 0.25", "t = 0.5", "exact"]) assert.ok(legend.includes(label), legend.join("|"));
  // The curve is the data: the first layer's marks sit where u0 = sin(pi x) + x puts them, the
  // highest at the node nearest the maximum of sin(pi x) + x (x = 0.6 -> node 10 of 16, x = 0.625).
  const marks = await page.$$eval("#p-solution-figure circle", (cs) => cs.map((c) => [+c.getAttribute("cx"), +c.getAttribute("cy"), c.getAttribute("fill")]));
  const first = marks.filter((m) => m[2] === "#1f77b4");
  assert.strictEqual(first.length, 17);
  const highest = first.reduce((best, m, i) => (m[1] < first[best][1] ? i : best), 0);
  assert.strictEqual(highest, 10);
  assert.ok(first[16][1] < first[0][1], "u0(1) = 1 above u0(0) = 0");
  // The errors against t: three norms, one point per layer.
  assert.deepStrictEqual((await figureLines(page, "p-errors-figure")).map((l) => [l[0], l[2]]),
                         [["#1f77b4", 10], ["#d62728", 10], ["#2ca02c", 10]]);
  // The downloads: the JSON's problem is what was typed, and its layers carry the errors.
  const read = async (button) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
    return fs.readFileSync(await download.path(), "utf8");
  };
  const json = JSON.parse(await read("#p-download-json"));
  assert.strictEqual(json.problem.exact, "exp(-t)*sin(pi*x) + x");
  assert.deepStrictEqual(json.problem.right, {cooling: ["h"]});
  assert.strictEqual(json.layers.length, 11);
  assert.ok(json.layers[10].max_error > 0 && json.layers[10].max_error < 0.05);
  const csv = (await read("#p-download-csv")).split("\n");
  assert.strictEqual(csv[0], "layer,node,t,x,u,exact");
  assert.strictEqual(csv.length, 11 * 17 + 2);
  // The study: orders near 2 in h with tau ~ h^2.
  await page.fill("#p-refinements", "3");
  await page.click("#p-run-study");
  await page.waitForFunction(() => document.querySelectorAll("#p-study-table tr").length === 4, null, {timeout: Timeout});
  const rows = await page.$$eval("#p-study-table tr", (trs) => trs.map((tr) => Array.from(tr.children, (c) => c.textContent)));
  assert.deepStrictEqual(rows.map((r) => r[0]), ["N", "16", "32", "64"]);
  assert.ok(Math.abs(Number(rows[3][5]) - 2) < 0.2, rows[3].join(" "));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("a problem's bad expression shows the caret message and keeps the last good result", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  await computeProblem(page);
  const figure = await page.innerHTML("#p-solution-figure");
  await page.fill("#p-k", "1+u^");
  await computeProblem(page);
  assert.strictEqual(await page.isVisible("#p-error"), true);
  const message = await page.textContent("#p-error");
  assert.match(message, /^k: at column 5: a number, a name or '\(' expected\n/);
  const lines = message.split("\n");
  assert.strictEqual(lines[lines.length - 1].indexOf("^"), lines[lines.length - 2].indexOf("1+u^") + 4);
  assert.strictEqual(await page.$eval("#p-error", (e) => getComputedStyle(e).fontFamily), "monospace");
  assert.match(await page.textContent("#p-status"), /last good result stays/);
  assert.strictEqual(await page.innerHTML("#p-solution-figure"), figure);
  // A fault during the run says why, and the figure stays.
  await page.fill("#p-k", "u - 0.5");
  await computeProblem(page);
  assert.match(await page.textContent("#p-status"), /\nThe run did not finish; the last good result stays on screen\.$/);
  assert.strictEqual(await page.innerHTML("#p-solution-figure"), figure);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("a problem file opened on the page fills the fields and runs", async () => {
  const page = await openPage(browser.context, fileUrl());
  await page.waitForSelector("#layer-chart svg", {timeout: Timeout});
  const file = require("path").resolve(__dirname, "../../examples/problems/heated_rod.json");
  await page.setInputFiles("#p-file", file);
  await page.waitForFunction(() => /^Read heated_rod\.json/.test(document.getElementById("p-status").textContent), null, {timeout: Timeout});
  assert.strictEqual(await page.inputValue("#p-k"), "k0*(1 + beta*u)");
  assert.strictEqual(await page.inputValue("#p-left-kind"), "flux");
  assert.strictEqual(await page.inputValue("#p-right"), "h,u_env");
  assert.strictEqual(await page.inputValue("#p-end-time"), "2");
  assert.strictEqual(await page.inputValue("#p-exact"), "");
  await computeProblem(page);
  // No exact solution: five layers, no dashed line, no errors figure; the heated end warmest at the end.
  const lines = await figureLines(page, "p-solution-figure");
  assert.strictEqual(lines.length, 5);
  assert.ok(lines.every((l) => !l[1]));
  assert.strictEqual(await page.innerHTML("#p-errors-figure"), "");
  const last = await page.$$eval("#p-solution-figure circle", (cs) => cs.filter((c) => c.getAttribute("fill") === "#ff7f0e").map((c) => +c.getAttribute("cy")));
  assert.strictEqual(last.length, 21);
  assert.ok(last[0] < last[20], "the left end (heated) above the right (cooled)");
  // Without an exact solution the study gives the three-grid estimates at the quarter points.
  await page.click("#p-run-study");
  await page.waitForFunction(() => document.querySelectorAll("#p-study-table tr").length > 1, null, {timeout: Timeout});
  const rows = await page.$$eval("#p-study-table tr", (trs) => trs.map((tr) => Array.from(tr.children, (c) => c.textContent)));
  assert.deepStrictEqual(rows[0], ["quantity", "x", "coarse", "medium", "fine", "order", "extrapolated", "GCI", "oscillating"]);
  assert.deepStrictEqual(rows.slice(1, 4).map((r) => r[1]), ["2.500e-1", "5.000e-1", "7.500e-1"]);
  assert.deepStrictEqual(rows.slice(4).map((r) => r[0]), ["max difference", "l1 difference", "l2 difference"]);
  // A file that is not a problem: the reader's message, the fields as they were.
  await page.setInputFiles("#p-file", {name: "bad.json", mimeType: "application/json", buffer: Buffer.from("{\"k\": 1, \"colour\": 2}")});
  await page.waitForFunction(() => !document.getElementById("p-error").hidden, null, {timeout: Timeout});
  assert.match(await page.textContent("#p-error"), /^--problem 'bad\.json': .*colour/);
  assert.strictEqual(await page.inputValue("#p-k"), "k0*(1 + beta*u)");
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
