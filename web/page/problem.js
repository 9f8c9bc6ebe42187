// The user's own problem on the page: the fields, as lumbra-cli's options take them, go to the
// worker (the module reads them with lumbra-cli's own readers), and what comes back is shown.
//
//   fields -> request {k, source, initial, left, right, interval, start_time, end_time, set, exact,
//             interface, solver, space_steps, time_steps, eps} -> worker -> the run's JSON and layers
//   -> the solution at the chosen times (the exact solution dashed in the same colour), the errors
//      against t (with an exact solution), the downloads, the study table
// A problem file (or a run's JSON) fills the fields; it is read by the module as --problem reads it.
// Input the core refuses shows its message in a monospace block (an expression's caret line under
// the place); a run that fails or is cancelled keeps the last good result and says why.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const page = window.LumbraPage;
  let lastGood = null;  // {request, result, json}

  class UsageError extends Error {}

  function whole(id, name, low, high) {
    const text = $(id).value.trim();
    const v = /^[0-9]+$/.test(text) ? Number(text) : NaN;
    if (!(v >= low && v <= high)) throw new UsageError(`${name} must be at least ${low} and at most ${high}, not '${text}'`);
    return v;
  }

  function positive(id, name) {
    const text = $(id).value.trim();
    const v = /^[0-9.eE+-]+$/.test(text) ? Number(text) : NaN;
    if (!(v > 0 && Number.isFinite(v))) throw new UsageError(`${name} must be a positive number, not '${text}'`);
    return v;
  }

  function chosenTimes() {
    const text = $("p-times").value.trim();
    if (!text) return [];
    return text.split(/[\s,;]+/).filter((s) => s).map((s) => {
      const v = Number(s);
      if (!Number.isFinite(v)) throw new UsageError(`times must be numbers, not '${s}'`);
      return v;
    });
  }

  // An end as --left / --right take it: "kind:data", or the kind alone where the data are empty
  // (an exact solution gives them).
  const boundary = (end) => {
    const data = $(`p-${end}`).value.trim();
    return data ? `${$(`p-${end}-kind`).value}:${data}` : $(`p-${end}-kind`).value;
  };

  function readRequest() {
    const text = (id) => $(id).value.trim();
    return {
      k: text("p-k"), source: text("p-source"), initial: text("p-initial"),
      left: boundary("left"), right: boundary("right"),
      interval: text("p-interval"), start_time: text("p-start-time"), end_time: text("p-end-time"),
      set: text("p-set"), exact: text("p-exact"), interface: $("p-interface").value,
      solver: $("p-solver").value,
      space_steps: whole("p-space-steps", "space steps", 1, page.MaxSteps),
      time_steps: whole("p-time-steps", "time steps", 1, page.MaxSteps),
      eps: positive("p-eps", "eps"),
    };
  }

  // ---- the run's state on screen -------------------------------------------------------------

  function setStatus(text, failure) {
    $("p-status").textContent = text;
    $("p-status").classList.toggle("failure", !!failure);
  }

  function busy(on, text) {
    $("p-progress").hidden = !on;
    $("p-cancel").hidden = !on;
    $("p-progress").value = 0;
    for (const id of ["compute", "run-study", "p-compute", "p-run-study"]) $(id).disabled = on;
    if (on) showInputError(null);
    setStatus(text || "", false);
  }

  // The core's message for input it refuses, as lumbra-cli prints it (with the caret line).
  function showInputError(message) {
    $("p-error").hidden = message === null;
    $("p-error").textContent = message || "";
  }

  function failed(what, error) {
    busy(false);
    if (error.input) {
      showInputError(error.message);
      setStatus(lastGood ? `${what}; the last good result stays on screen.` : `${what}.`, true);
      return;
    }
    setStatus(`${error.message}\n${what}${lastGood ? "; the last good result stays on screen." : "."}`, true);
  }

  function runFailure(data) {
    const e = new Error(data.message);
    e.input = !!data.input;
    return e;
  }

  function usage(e) {
    if (!(e instanceof UsageError)) throw e;
    setStatus(e.message, true);
  }

  // ---- compute and the figures ---------------------------------------------------------------

  async function compute() {
    if (page.isRunning()) return false;
    let request, times;
    try { request = readRequest(); times = chosenTimes(); } catch (e) { usage(e); return false; }
    busy(true, `Computing ${request.space_steps} x ${request.time_steps}…`);
    const started = performance.now();
    try {
      const data = await page.ask({type: "problem", request, times}, (m) => {
        $("p-progress").value = m.layer / request.time_steps;
        setStatus(`Computing ${request.space_steps} x ${request.time_steps}: layer ${m.layer} of ${request.time_steps}`);
      });
      if (!data.ok) throw runFailure(data);
      lastGood = {request, result: data, json: JSON.parse(data.json)};
      busy(false);
      const warnings = data.warnings.map((w) => `\nwarning: ${w}`).join("");
      setStatus(`Computed ${request.space_steps} x ${request.time_steps} in ${((performance.now() - started) / 1000).toFixed(2)} s.${warnings}`);
      for (const id of ["p-download-csv", "p-download-json", "p-download-svg"]) $(id).disabled = false;
      drawSolution();
      drawErrors();
      return true;
    } catch (e) {
      failed("The run did not finish", e);
      return false;
    }
  }

  function runTitle() {
    const r = lastGood.request;
    return `k = ${lastGood.json.problem.k}, ${r.solver} solver, N x M = ${r.space_steps} x ${r.time_steps}, eps = ${r.eps}`;
  }

  function solutionSvg() {
    const s = lastGood.result.solution;
    const lines = [];
    s.layers.forEach((layer, k) => {
      const colour = page.palette[k % page.palette.length];
      if (layer.y) lines.push({xs: s.x, ys: layer.y, color: colour, dash: true});
      lines.push({xs: s.x, ys: layer.u, color: colour, label: `t = ${parseFloat(layer.t.toPrecision(6))}`, marks: s.x.length <= 41});
    });
    if (lastGood.result.exact) lines.push({xs: [], ys: [], color: "#000000", dash: true, label: "exact"});
    return LumbraFigures.lineFigure({width: 640, height: 480, title: runTitle(), xTitle: "x", yTitle: "u", lines});
  }

  function drawSolution() { $("p-solution-figure").innerHTML = solutionSvg(); }

  function drawErrors() {
    if (!lastGood.result.exact) {
      $("p-errors-figure").innerHTML = "";
      return;
    }
    const layers = lastGood.json.layers;
    const t = layers.map((l) => l.t);
    $("p-errors-figure").innerHTML = LumbraFigures.lineFigure({
      width: 640, height: 480, title: runTitle(), xTitle: "t", yTitle: "error against the exact solution", logY: true,
      lines: [
        {xs: t, ys: layers.map((l) => l.max_error), color: page.palette[0], label: "max error"},
        {xs: t, ys: layers.map((l) => l.l1_error), color: page.palette[1], label: "L1 error"},
        {xs: t, ys: layers.map((l) => l.l2_error), color: page.palette[2], label: "L2 error"},
      ],
    });
  }

  async function retime() {
    if (!lastGood || page.isRunning()) return;
    let times;
    try { times = chosenTimes(); } catch (e) { usage(e); return; }
    busy(true, "Taking the layers…");
    try {
      const data = await page.ask({type: "problem-layers", request: lastGood.request, times});
      if (data.ok === false) throw runFailure(data);
      lastGood.result.solution = data;
      busy(false);
      drawSolution();
    } catch (e) { failed("The layers could not be taken", e); }
  }

  // ---- the study -----------------------------------------------------------------------------

  async function study() {
    if (page.isRunning()) return;
    let request;
    try {
      request = Object.assign(readRequest(), {
        refinements: whole("p-refinements", "grids", 1, 24),
        time_refinement: whole("p-time-refinement", "R", 1, page.MaxSteps),
      });
    } catch (e) { usage(e); return; }
    busy(true, `Running the study on ${request.refinements} grids…`);
    try {
      const data = await page.ask({type: "problem-study", request});
      if (!data.ok) throw runFailure(data);
      busy(false);
      setStatus("The study is done.");
      drawStudy(data);
    } catch (e) { failed("The study did not finish", e); }
  }

  function drawStudy(data) {
    const sci = (v) => (v === null ? "-" : v.toExponential(3));
    const order = (v) => (v === null ? "-" : v.toFixed(2));
    let head, rows;
    if (data.exact) {
      head = ["N", "M", "h", "tau", "max error", "order", "L1 error", "order", "L2 error", "order"];
      rows = data.rows.map((r) => [r.space_steps, r.time_steps, sci(r.h), sci(r.tau),
        sci(r.max_error), order(r.max_order), sci(r.l1_error), order(r.l1_order), sci(r.l2_error), order(r.l2_order)]);
    } else {
      head = ["quantity", "x", "coarse", "medium", "fine", "order", "extrapolated", "GCI", "oscillating"];
      rows = data.points.map((p) => ["u", sci(p.x), sci(p.coarse), sci(p.medium), sci(p.fine), order(p.order),
        sci(p.extrapolated), sci(p.gci), p.oscillating ? "yes" : "no"]);
      for (const n of data.norms) {
        const d = n.differences, o = n.orders;
        rows.push([`${n.name} difference`, "", sci(d.length >= 2 ? d[d.length - 2] : null), "",
          sci(d.length ? d[d.length - 1] : null), order(o.length ? o[o.length - 1] : null), "", "", ""]);
      }
    }
    const table = $("p-study-table");
    table.textContent = "";
    const tr = table.insertRow();
    for (const h of head) { const th = document.createElement("th"); th.textContent = h; tr.appendChild(th); }
    for (const r of rows) { const row = table.insertRow(); for (const c of r) row.insertCell().textContent = String(c); }
  }

  // ---- a problem file ------------------------------------------------------------------------

  // The problem's keys (every one, as the module wrote them back) into the fields.
  function fill(problem) {
    const text = (v) => (v === null || v === undefined ? "" : String(v));
    $("p-k").value = text(problem.k);
    $("p-source").value = text(problem.source);
    $("p-initial").value = text(problem.initial);
    for (const end of ["left", "right"]) {
      const [kind, data] = Object.entries(problem[end])[0];
      $(`p-${end}-kind`).value = kind;
      $(`p-${end}`).value = Array.isArray(data) ? data.join(",") : text(data);
    }
    $("p-interval").value = problem.interval.join(",");
    $("p-start-time").value = text(problem.start_time);
    $("p-end-time").value = text(problem.end_time);
    $("p-set").value = Object.entries(problem.parameters).map(([name, v]) => `${name}=${v}`).join(",");
    $("p-exact").value = text(problem.exact);
    $("p-interface").value = problem.interface;
  }

  async function openFile() {
    const file = $("p-file").files[0];
    if (!file || page.isRunning()) return;
    const text = await file.text();
    busy(true, `Reading ${file.name}…`);
    try {
      const data = await page.ask({type: "problem-file", text, name: file.name});
      if (!data.ok) throw runFailure(data);
      busy(false);
      fill(data.problem);
      setStatus(`Read ${file.name}: compute to run it.`);
    } catch (e) { failed(`${file.name} was not read`, e); }
    $("p-file").value = "";
  }

  // ---- downloads and wiring ------------------------------------------------------------------

  async function downloadCsv() {
    busy(true, "Writing the csv…");
    try {
      const data = await page.ask({type: "problem-csv", request: lastGood.request});
      if (data.ok === false) throw runFailure(data);
      busy(false);
      page.save("lumbra-problem.csv", data.text, "text/csv");
    } catch (e) { failed("The csv could not be written", e); }
  }

  $("p-compute").addEventListener("click", compute);
  $("p-cancel").addEventListener("click", page.cancel);
  $("p-times").addEventListener("change", retime);
  $("p-run-study").addEventListener("click", study);
  $("p-file").addEventListener("change", openFile);
  $("p-download-csv").addEventListener("click", downloadCsv);
  $("p-download-json").addEventListener("click", () => page.save("lumbra-problem.json", lastGood.result.json, "application/json"));
  $("p-download-svg").addEventListener("click", () => page.save("lumbra-problem-solution.svg", solutionSvg(), "image/svg+xml"));
})();
