// The module under Node against the native lumbra-cli: the same runs must give the same numbers
// (within 1e-12 relative: the browser's libm may differ from glibc's in the last bits), the same
// report text on the window's grid, the same JSON, the same study, and the window's fault messages.
//   LUMBRA_CLI         the native lumbra-cli (default build/cli/lumbra-cli)
//   LUMBRA_WEB_MODULE  the folder of lumbra.js and lumbra.wasm (default build-web/cmake)
// Run: NODE_PATH=/usr/share/nodejs node --test web/tests/module.test.js
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const {spawnSync} = require("child_process");

const root = path.resolve(__dirname, "../..");
const cli = process.env.LUMBRA_CLI || path.join(root, "build/cli/lumbra-cli");
const moduleDir = process.env.LUMBRA_WEB_MODULE || path.join(root, "build-web/cmake");
const Tolerance = 1e-12;

let lumbraPromise = null;
function lumbra() {
  if (!lumbraPromise) {
    const createLumbra = require(path.join(moduleDir, "lumbra.js"));
    lumbraPromise = createLumbra({wasmBinary: fs.readFileSync(path.join(moduleDir, "lumbra.wasm"))});
  }
  return lumbraPromise;
}
const call = (m, name, arg) => (arg === undefined ? m.ccall(name, "string", [], []) : m.ccall(name, "string", ["string"], [arg]));

// lumbra-cli's arguments for a request.
function cliArgs(r) {
  const args = ["--no-progress", "--sigma", r.sigma_text, "--decimal-separator", r.decimal_separator || "."];
  if (r.aux_text !== undefined) args.push("--aux", r.aux_text);
  if (r.solver) args.push("--solver", r.solver);
  if (r.conductivity) args.push("--conductivity", r.conductivity);
  if (r.space_steps) args.push("--space-steps", String(r.space_steps));
  if (r.time_steps) args.push("--time-steps", String(r.time_steps));
  if (r.eps) args.push("--eps", String(r.eps));
  if (r.refinements) args.push("--refinements", String(r.refinements));
  if (r.time_refinement) args.push("--time-refinement", String(r.time_refinement));
  return args;
}
function runCli(r, format) {
  const out = spawnSync(cli, [...cliArgs(r), "--format", format], {encoding: "utf8", maxBuffer: 1 << 30});
  return {status: out.status, stdout: out.stdout, stderr: out.stderr};
}

// Within Tolerance of the larger of the two, or of scale: the largest magnitude of the column.
// Beyond the moving front the solution falls to 1e-305 and below, where a last-bit difference
// of an exponential upstream is a large relative difference of a value nobody can see.
function close(a, b, scale = 0) {
  return a === b || Math.abs(a - b) <= Tolerance * Math.max(Math.abs(a), Math.abs(b), scale);
}
function assertCsvClose(actual, expected, what) {
  const a = actual.split("\n"), e = expected.split("\n");
  assert.strictEqual(a.length, e.length, `${what}: line count`);
  assert.strictEqual(a[0], e[0], `${what}: header`);
  const scale = [];
  for (let i = 1; i < e.length; ++i)
    e[i].split(",").forEach((f, k) => { scale[k] = Math.max(scale[k] || 0, Math.abs(Number(f)) || 0); });
  for (let i = 1; i < a.length; ++i) {
    if (a[i] === e[i]) continue;
    const fa = a[i].split(","), fe = e[i].split(",");
    assert.strictEqual(fa.length, fe.length, `${what}: line ${i + 1}`);
    for (let k = 0; k < fa.length; ++k)
      assert.ok(fa[k] === fe[k] || close(Number(fa[k]), Number(fe[k]), scale[k]), `${what}: line ${i + 1}: ${a[i]} against ${e[i]}`);
  }
  return scale;
}
// Two JSON values: the same shape and texts, numbers within the tolerance; in an array of
// objects (the layers, the study's rows) a key's scale is its largest magnitude in the array.
// An error norm is a difference of u and y, so its scale is at least the solution's, peak:
// the last bits of u it inherits are the solution's last bits, not its own.
function assertJsonClose(a, e, where, scale = 0, peak = 0) {
  if (typeof e === "number") return assert.ok(typeof a === "number" && close(a, e, scale), `${where}: ${a} against ${e}`);
  if (e === null || typeof e !== "object") return assert.strictEqual(a, e, where);
  assert.deepStrictEqual(Object.keys(a), Object.keys(e), `${where}: keys`);
  if (Array.isArray(e)) {
    const scales = {};
    for (const entry of e)
      if (entry && typeof entry === "object")
        for (const [k, v] of Object.entries(entry)) if (typeof v === "number") scales[k] = Math.max(scales[k] || 0, Math.abs(v));
    e.forEach((entry, i) => {
      if (entry && typeof entry === "object" && !Array.isArray(entry)) {
        assert.deepStrictEqual(Object.keys(a[i]), Object.keys(entry), `${where}.${i}: keys`);
        for (const k of Object.keys(entry))
          assertJsonClose(a[i][k], entry[k], `${where}.${i}.${k}`, Math.max(scales[k] || 0, k.endsWith("_error") ? peak : 0));
      } else {
        assertJsonClose(a[i], entry, `${where}.${i}`, 0, peak);
      }
    });
    return;
  }
  for (const k of Object.keys(e)) assertJsonClose(a[k], e[k], `${where}.${k}`, 0, peak);
}

// Sigmas, grids, both solvers and both conductivities: N x M kept small enough for the test run.
const runs = [
  {sigma_text: "2"},
  {sigma_text: "0.5"},
  {sigma_text: "3.75", solver: "newton"},
  {sigma_text: "1", conductivity: "mean-power", space_steps: 200, time_steps: 400, eps: 1e-9},
  {sigma_text: "2", conductivity: "mean-power", solver: "newton", space_steps: 200, time_steps: 400, eps: 1e-9},
  {sigma_text: "2", solver: "newton", space_steps: 1000, time_steps: 100, eps: 1e-9},
  {sigma_text: "5", solver: "picard", space_steps: 64, time_steps: 30, eps: 1e-6},
  {sigma_text: "1,5", decimal_separator: ",", aux_text: "7,25", space_steps: 37, time_steps: 11},
];

for (const r of runs) {
  test(`csv and JSON of ${JSON.stringify(r)} agree with lumbra-cli`, async () => {
    const m = await lumbra();
    const result = JSON.parse(call(m, "lumbra_compute", JSON.stringify(r)));
    assert.ok(result.ok, result.message);
    const csv = runCli(r, "csv");
    assert.strictEqual(csv.status, 0, csv.stderr);
    const scale = assertCsvClose(call(m, "lumbra_csv"), csv.stdout, "csv");
    const json = runCli(r, "json");
    assertJsonClose(JSON.parse(result.json), JSON.parse(json.stdout), "json", 0, scale[4]);
    if (!r.space_steps) {
      // The window's grid: the report is the same text, byte for byte.
      const report = runCli(r, "report");
      assert.strictEqual(result.report, report.stdout);
      assert.strictEqual(result.json, json.stdout);
    }
  });
}

test("the grid study's csv and JSON agree with lumbra-cli", async () => {
  const m = await lumbra();
  for (const r of [{sigma_text: "2", eps: 1e-9, conductivity: "mean-power"},
                   {sigma_text: "2", eps: 1e-9, solver: "newton", refinements: 3, time_refinement: 2}]) {
    const result = JSON.parse(call(m, "lumbra_study", JSON.stringify(r)));
    assert.ok(result.ok, result.message);
    assertCsvClose(result.csv, runCli(r, "study").stdout, "study csv");
    assertJsonClose(JSON.parse(result.json), JSON.parse(runCli(r, "study-json").stdout), "study json");
  }
});

// The window's faults: the module's message is lumbra-cli's stderr line, which is the window's
// error box text; the last good run stays in the module.
test("the iterations of the chosen layers are lumbra-cli's", async () => {
  const m = await lumbra();
  const cases = [
    [{sigma_text: "2"}, [], [1, 3, 6, 8, 10]],                      // five from layer 1 to M
    [{sigma_text: "2", solver: "newton", eps: 1e-9}, [1.5, 1.0, 2], [1, 5, 10]],  // t = 1 is layer 0: taken as layer 1
    [{sigma_text: "1.5", conductivity: "mean-power", space_steps: 40, time_steps: 20}, [1.5], [10]],
  ];
  for (const [r, times, layers] of cases) {
    assert.ok(JSON.parse(call(m, "lumbra_compute", JSON.stringify(r))).ok);
    const got = JSON.parse(call(m, "lumbra_iterations", JSON.stringify(times)));
    assert.strictEqual(got.ok, true);
    assert.strictEqual(got.eps, r.eps || 0.01);
    assert.deepStrictEqual(got.layers.map((l) => l.layer), layers, JSON.stringify(r));
    const rows = runCli(r, "iterations").stdout.trim().split("\n").slice(1).map((line) => line.split(",").map(Number));
    for (const line of got.layers) {
      const expected = rows.filter((row) => row[0] === line.layer);
      assert.ok(expected.length > 0);
      assert.deepStrictEqual(line.iteration, expected.map((row) => row[1]), `layer ${line.layer}`);
      line.change.forEach((v, k) => assert.ok(close(v, expected[k][2]), `layer ${line.layer} change ${v} against ${expected[k][2]}`));
      line.residual.forEach((v, k) => assert.ok(close(v, expected[k][3], 1e-3), `layer ${line.layer} residual ${v} against ${expected[k][3]}`));
      assert.ok(close(line.t, 1 + line.layer / (r.time_steps || 10)));
    }
  }
});

test("the window's faults give the window's messages", async () => {
  const m = await lumbra();
  const good = {sigma_text: "2"};
  assert.ok(JSON.parse(call(m, "lumbra_compute", JSON.stringify(good))).ok);
  const csvBefore = call(m, "lumbra_csv");
  const faults = [
    [{sigma_text: ""}, "'' is not a valid floating point value."],
    [{sigma_text: "abc"}, "'abc' is not a valid floating point value."],
    [{sigma_text: "1,5"}, "'1,5' is not a valid floating point value."],
    [{sigma_text: "2", aux_text: "x"}, "'x' is not a valid floating point value."],
    [{sigma_text: "0"}, "Floating point division by zero."],
    [{sigma_text: "1e999"}, "Floating point overflow."],
    [{sigma_text: "-2"}, null],
    [{sigma_text: "1e-300"}, null],
    [{sigma_text: "2", eps: 1e-300}, "Layer 1 stopped after 23 iterations: its largest change no longer falls (1.4e-17 at its smallest)"],
  ];
  for (const [r, message] of faults) {
    const expected = runCli(r, "csv");
    const result = JSON.parse(call(m, "lumbra_compute", JSON.stringify(r)));
    if (expected.status === 0) {
      assert.ok(result.ok, `${JSON.stringify(r)} succeeds in lumbra-cli, fails here: ${result.message}`);
      continue;
    }
    assert.strictEqual(expected.status, 1, expected.stderr);
    assert.strictEqual(result.ok, false, JSON.stringify(r));
    assert.strictEqual(result.message, expected.stderr.split("\n")[0], JSON.stringify(r));
    if (message !== null) assert.strictEqual(result.message, message);
    // A failed run leaves the last good one in place.
    JSON.parse(call(m, "lumbra_compute", JSON.stringify(good)));
  }
  assert.strictEqual(call(m, "lumbra_csv"), csvBefore);
  // The hint after a layer that did not settle, and the graph command's list error on a grid
  // of fewer than ten layers (the plot reads layers 0..10).
  const notSettled = JSON.parse(call(m, "lumbra_compute", JSON.stringify({sigma_text: "2", eps: 1e-300})));
  assert.match(notSettled.hint, /^Eps 1e-300 is below the rounding floor of this layer \(about 1\.4e-17, .*the smallest eps that can be reached is about 2e-17\.$/);
  const short = JSON.parse(call(m, "lumbra_compute", JSON.stringify({sigma_text: "2", time_steps: 5})));
  assert.ok(short.ok);
  assert.strictEqual(short.chart_error, "List index out of bounds (6)");
  assert.strictEqual(short.chart, undefined);
});

// The window's chart: PlotLayers' series as the graph command fills them.
test("the chart of the layers holds the window's series and colours", async () => {
  const m = await lumbra();
  const r = JSON.parse(call(m, "lumbra_compute", JSON.stringify({sigma_text: "2"})));
  assert.strictEqual(r.chart.length, 11);
  for (const series of r.chart) series.color = series.colour_runs.flatMap(([c, n]) => Array(n).fill(c));
  const csv = call(m, "lumbra_csv").split("\n").slice(1, -1).map((l) => l.split(",").map(Number));
  const u = (n, j) => csv[n * 11 + j][4], y = (n, j) => csv[n * 11 + j][5], x = (j) => csv[j][3];
  assert.deepStrictEqual(r.chart[0].color, Array(10).fill("#ff0000"));
  assert.deepStrictEqual(r.chart[0].y, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((j) => u(0, j)));
  assert.deepStrictEqual(r.chart[5].color, Array(10).fill("#00ff00"));
  assert.deepStrictEqual(r.chart[5].y, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((j) => u(5, j)));
  // Series 10: at each x the layer-10 value (yellow), then the reference (green).
  const nodes = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
  assert.deepStrictEqual(r.chart[10].x, nodes.flatMap((j) => [x(j), x(j)]));
  assert.deepStrictEqual(r.chart[10].y, nodes.flatMap((j) => [u(10, j), y(10, j)]));
  assert.deepStrictEqual(r.chart[10].color, nodes.flatMap(() => ["#ffff00", "#008000"]));
  // A long series is thinned for drawing to each column's lowest and highest point, in order.
  const big = JSON.parse(call(m, "lumbra_compute", JSON.stringify({sigma_text: "2", space_steps: 5000, time_steps: 10})));
  const layer10 = big.chart[10];
  assert.strictEqual(layer10.points, 10000);
  assert.ok(layer10.x.length <= 2000, `${layer10.x.length} points drawn`);
  const bigCsv = call(m, "lumbra_csv").split("\n").slice(1, -1).map((l) => l.split(",").map(Number)).filter((row) => row[0] === 10);
  const peak = Math.max(...bigCsv.map((row) => row[4]));
  assert.strictEqual(Math.max(...layer10.y), Math.max(peak, ...bigCsv.map((row) => row[5])));
  assert.ok(layer10.x.every((x, i) => i === 0 || x >= layer10.x[i - 1]));
});

// Text to number in the browser build: the second field is converted and never read, and JSON
// writes its value, so hard decimal texts show any digit the conversion gets wrong.
test("the fields convert to the same doubles as in lumbra-cli", async () => {
  const m = await lumbra();
  const texts = ["0.1", "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9e-324", "1e-320",
                 "2.2250738585072011e-308", "2.2250738585072012e-308", "1.7976931348623157e308",
                 "1.7976931348623158e308", "9007199254740993", "9007199254740992.5000000000000000001",
                 "123456789012345678901234567890", "0." + "0".repeat(300) + "17976931348623157",
                 "1" + "0".repeat(400) + "e-400", "  -0.000  ", ".5", "5.", "3e", "7E+2", "1e-500"];
  for (const aux of texts) {
    const r = {sigma_text: "2", aux_text: aux, time_steps: 1, space_steps: 2};
    const result = JSON.parse(call(m, "lumbra_compute", JSON.stringify(r)));
    const expected = runCli(r, "json");
    if (expected.status !== 0) {
      assert.strictEqual(result.message, expected.stderr.split("\n")[0], aux);
      continue;
    }
    assert.ok(result.ok, `${aux}: ${result.message}`);
    const head = (json) => json.split("\n")[0];
    assert.strictEqual(head(result.json), head(expected.stdout), aux);
  }
});

// ---- The user's own problem ----------------------------------------------------------------------

// A problem file's keys (as lumbra_problem_file writes them back) as the page's fields carry them:
// the texts of lumbra-cli's options of the same names.
function problemRequest(problem, grid) {
  const text = (v) => (v === null || v === undefined ? "" : String(v));
  const end = (e) => {
    const [kind, data] = Object.entries(e)[0];
    const given = Array.isArray(data) ? data.join(",") : text(data);
    return given ? `${kind}:${given}` : kind;
  };
  return Object.assign({
    k: text(problem.k), source: text(problem.source), initial: text(problem.initial),
    left: end(problem.left), right: end(problem.right), interval: problem.interval.join(","),
    start_time: text(problem.start_time), end_time: text(problem.end_time),
    set: Object.entries(problem.parameters).map(([n, v]) => `${n}=${v}`).join(","),
    exact: text(problem.exact), interface: problem.interface,
  }, grid);
}
// lumbra-cli's options for the same request: each non-empty field is the option of its name.
function problemArgs(r) {
  const args = ["--no-progress"];
  for (const [key, option] of [["k", "--k"], ["source", "--source"], ["initial", "--initial"], ["left", "--left"],
                               ["right", "--right"], ["interval", "--interval"], ["start_time", "--start-time"],
                               ["end_time", "--end-time"], ["set", "--set"], ["exact", "--exact"], ["interface", "--interface"]])
    if (r[key]) args.push(`${option}=${r[key]}`);
  if (r.solver) args.push("--solver", r.solver);
  for (const [key, option] of [["space_steps", "--space-steps"], ["time_steps", "--time-steps"], ["eps", "--eps"],
                               ["refinements", "--refinements"], ["time_refinement", "--time-refinement"]])
    if (r[key] !== undefined) args.push(option, String(r[key]));
  return args;
}
function runProblemCli(args, format) {
  const out = spawnSync(cli, [...args, "--format", format], {encoding: "utf8", maxBuffer: 1 << 30});
  return {status: out.status, stdout: out.stdout, stderr: out.stderr};
}

const problemsDir = path.join(root, "examples/problems");
const problemFiles = fs.readdirSync(problemsDir).filter((f) => f.endsWith(".json")).sort();
const problemGrids = [
  {space_steps: 10, time_steps: 10, eps: 1e-9, solver: "picard"},
  {space_steps: 10, time_steps: 10, eps: 1e-9, solver: "newton"},
  {space_steps: 64, time_steps: 40, eps: 1e-10, solver: "newton"},
  {space_steps: 33, time_steps: 17, eps: 1e-8, solver: "picard"},
];

// Each gallery file, read as the page reads it (through --problem's reader) and run from the
// fields, against lumbra-cli --problem FILE: the values within the tolerance, the JSON's problem
// the file's, and the texts byte for byte on the 10 x 10 grid.
for (const file of problemFiles) {
  test(`the problem ${file} agrees with lumbra-cli --problem on both solvers`, async () => {
    const m = await lumbra();
    const text = fs.readFileSync(path.join(problemsDir, file), "utf8");
    const read = JSON.parse(m.ccall("lumbra_problem_file", "string", ["string", "string"], [text, file]));
    assert.ok(read.ok, read.message);
    assert.ok(problemFiles.length >= 5);
    for (const grid of problemGrids) {
      const r = problemRequest(read.problem, grid);
      const fromFile = ["--no-progress", "--problem", path.join(problemsDir, file), "--solver", grid.solver,
                        "--space-steps", String(grid.space_steps), "--time-steps", String(grid.time_steps), "--eps", String(grid.eps)];
      const what = `${file} ${JSON.stringify(grid)}`;
      const result = JSON.parse(call(m, "lumbra_problem", JSON.stringify(r)));
      assert.ok(result.ok, `${what}: ${result.message}`);
      const csv = runProblemCli(fromFile, "csv");
      assert.strictEqual(csv.status, 0, csv.stderr);
      const ownCsv = call(m, "lumbra_problem_csv");
      const scale = assertCsvClose(ownCsv, csv.stdout, `${what} csv`);
      const json = runProblemCli(fromFile, "json");
      assertJsonClose(JSON.parse(result.json), JSON.parse(json.stdout), `${what} json`, 0, scale[4]);
      // The fields say what the file says: the same command line from them gives the same JSON.
      assert.strictEqual(runProblemCli(problemArgs(r), "json").stdout, json.stdout, what);
      if (grid.space_steps === 10) {
        assert.strictEqual(result.json, json.stdout, `${what}: JSON byte for byte`);
        assert.strictEqual(ownCsv, csv.stdout, `${what}: csv byte for byte`);
      }
    }
  });
}

// The figure's layers: the nearest to each absolute time (t0 not 0), five evenly spread without
// times, the exact solution beside u where there is one.
test("a problem's chosen layers are the nearest to the absolute times", async () => {
  const m = await lumbra();
  const r = {k: "1", initial: "sin(pi*x)", start_time: "1", end_time: "3", space_steps: 4, time_steps: 8,
             exact: "exp(-pi^2*(t-1))*sin(pi*x)"};
  assert.ok(JSON.parse(call(m, "lumbra_problem", JSON.stringify(r))).ok);
  const csv = call(m, "lumbra_problem_csv").trim().split("\n").slice(1).map((l) => l.split(",").map(Number));
  const cases = [[[], [0, 2, 4, 6, 8]], [[1.6, 3, 1], [2, 8, 0]], [[2.1, 1.9], [4]], [[-5, 9], [0, 8]]];
  for (const [times, layers] of cases) {
    const got = JSON.parse(call(m, "lumbra_problem_layers", JSON.stringify(times)));
    assert.deepStrictEqual(got.layers.map((l) => l.layer), [...layers].sort((a, b) => a - b), JSON.stringify(times));
    for (const l of got.layers) {
      const rows = csv.filter((row) => row[0] === l.layer);
      assert.strictEqual(l.t, rows[0][2]);
      assert.deepStrictEqual(l.u, rows.map((row) => row[4]));
      assert.deepStrictEqual(l.y, rows.map((row) => row[5]));
    }
  }
  assert.deepStrictEqual(JSON.parse(call(m, "lumbra_problem_layers", "[]")).x, [0, 0.25, 0.5, 0.75, 1]);
});

// The study as lumbra-cli computes it: the exercise's table with an exact solution, the three-grid
// estimates without one.
test("a problem's study agrees with lumbra-cli's", async () => {
  const m = await lumbra();
  const base = {k: "1 + u^2", space_steps: 8, time_steps: 4, eps: 1e-10, end_time: "0.1", refinements: 3, time_refinement: 4};
  const exact = Object.assign({exact: "exp(-t)*sin(pi*x) + x", solver: "newton"}, base);
  const got = JSON.parse(call(m, "lumbra_problem_study", JSON.stringify(exact)));
  assert.ok(got.ok, got.message);
  assert.strictEqual(got.exact, true);
  const expected = JSON.parse(runProblemCli(problemArgs(exact), "study-json").stdout);
  assertJsonClose(got.rows, expected.rows, "study rows");
  assertCsvClose(got.csv, runProblemCli(problemArgs(exact), "study").stdout, "study csv");
  const plain = Object.assign({initial: "sin(pi*x)", right: "flux:1"}, base);
  const estimates = JSON.parse(call(m, "lumbra_problem_study", JSON.stringify(plain)));
  assert.ok(estimates.ok, estimates.message);
  assert.strictEqual(estimates.exact, false);
  const cliEstimates = JSON.parse(runProblemCli(problemArgs(plain), "study-json").stdout);
  assertJsonClose(estimates.points, cliEstimates.points, "points");
  assertJsonClose(estimates.norms, cliEstimates.norms, "norms");
  assert.deepStrictEqual(estimates.points.map((p) => p.x), [0.25, 0.5, 0.75]);
});

// Input lumbra-cli refuses: the module's message is what lumbra-cli prints after "lumbra-cli: "
// (an expression's with its caret line), and the last good run stays.
test("a problem's bad input gives lumbra-cli's message", async () => {
  const m = await lumbra();
  const good = {k: "1", initial: "x*(1-x)", space_steps: 4, time_steps: 2};
  assert.ok(JSON.parse(call(m, "lumbra_problem", JSON.stringify(good))).ok);
  const csvBefore = call(m, "lumbra_problem_csv");
  const bad = [
    [{k: "1+u^"}, /^k: at column 5: a number, a name or '\(' expected\n/],
    [{source: "sin(x"}, /^source: /],
    [{k: "1 + w*u"}, /^k: .*w/],
    [{left: "heat:1"}, /^--left needs value:EXPR/],
    [{interval: "1,0"}, /^the interval needs a < b/],
    [{interval: "0;1"}, /^--interval /],
    [{end_time: "abc"}, /^--end-time needs a finite number/],
    [{set: "a=x"}, /^--set /],
    [{start_time: "2", end_time: "1"}, null],
    [{right: "cooling:2"}, null],
  ];
  for (const [change, pattern] of bad) {
    const r = Object.assign({}, good, change);
    const expected = runProblemCli(problemArgs(r), "csv");
    assert.strictEqual(expected.status, 2, `${JSON.stringify(change)}: ${expected.stderr}`);
    const result = JSON.parse(call(m, "lumbra_problem", JSON.stringify(r)));
    assert.strictEqual(result.ok, false, JSON.stringify(change));
    assert.strictEqual(result.input, true, JSON.stringify(change));
    assert.ok(expected.stderr.startsWith(`lumbra-cli: ${result.message}\n`), `${result.message}\nagainst\n${expected.stderr}`);
    if (pattern) assert.match(result.message, pattern);
  }
  // The caret stands under the column the message names.
  const caret = JSON.parse(call(m, "lumbra_problem", JSON.stringify(Object.assign({}, good, {k: "1+u^"})))).message.split("\n");
  assert.strictEqual(caret[caret.length - 1].indexOf("^"), caret[caret.length - 2].indexOf("1+u^") + 4);
  // A fault during the run (a negative conductivity) is the window's kind of message with where it happened.
  const fault = Object.assign({}, good, {k: "u - 0.2"});
  const run = JSON.parse(call(m, "lumbra_problem", JSON.stringify(fault)));
  const cliRun = runProblemCli(problemArgs(fault), "csv");
  assert.strictEqual(cliRun.status, 1);
  assert.strictEqual(run.ok, false);
  assert.strictEqual(run.input, false);
  assert.strictEqual(run.message.split("\n")[0], cliRun.stderr.split("\n")[0]);
  assert.strictEqual(call(m, "lumbra_problem_csv"), csvBefore);
  // A problem file that is not one: the reader's message naming the file and the key.
  const file = (text) => JSON.parse(m.ccall("lumbra_problem_file", "string", ["string", "string"], [text, "p.json"]));
  assert.deepStrictEqual(file("{\"k\": 1, \"colour\": 2}"), {ok: false, input: true, message: file("{\"k\": 1, \"colour\": 2}").message});
  assert.match(file("{\"k\": 1, \"colour\": 2}").message, /^--problem 'p\.json': .*colour/);
  assert.match(file("{\"k\": ").message, /^--problem 'p\.json' is not JSON: /);
});
