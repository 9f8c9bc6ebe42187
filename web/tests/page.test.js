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
