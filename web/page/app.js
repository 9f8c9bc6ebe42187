// The page: reads the fields, hands each run to the worker, and shows what comes back.
//
//   fields -> request (lumbra-cli's parameters) -> worker (the module) -> result
//   result -> the window's chart and report (graph), the solution at the chosen times with the
//             reference dashed, the errors against t, the downloads
// One run at a time. A run that is cancelled (the worker is ended and a fresh one started) or
// fails leaves the last good result on screen and says why in the status line; the window's
// faults come with the window's message. lumbra-bundle.js gives the worker's text (the module's
// glue and worker.js) and the module's bytes, so that the page works from a file as from a server.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const wasmBytes = Uint8Array.from(atob(LumbraBundle.wasmBase64), (c) => c.charCodeAt(0));
  const workerUrl = URL.createObjectURL(new Blob([LumbraBundle.workerSource], {type: "text/javascript"}));
  const MaxSteps = 10000000;  // lumbra-cli's bound on N and M
  const palette = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"];

  let worker = null;
  let ready = null;        // resolves once the worker has its module
  let running = null;      // {id, resolve, reject, onProgress}
  let nextId = 1;
  let lastGood = null;     // {request, result, times}
  let lastStudy = null;    // {request, result}

  function startWorker() {
    worker = new Worker(workerUrl);
    ready = new Promise((resolve) => {
      worker.onmessage = (event) => {
        const m = event.data;
        if (m.type === "ready") resolve();
        else if (m.type === "progress" && running && m.id === running.id) running.onProgress(m);
        else if (m.type === "result" && running && m.id === running.id) { const r = running; running = null; r.resolve(m.data); }
      };
    });
    worker.onerror = (event) => {
      event.preventDefault();
      const r = running; running = null;
      restartWorker();
      if (r) r.reject(new Error(`The computation stopped: ${event.message || "the module failed"}`));
    };
    worker.postMessage({type: "init", wasm: wasmBytes.slice().buffer});
  }

  function restartWorker() {
    if (worker) worker.terminate();
    // What the user's own problem (problem.js) shares: the one worker, one run at a time.
  window.LumbraPage = {ask, cancel, save, palette, MaxSteps, isRunning: () => running !== null};

  startWorker();
  }

  let lastAsked = Promise.resolve();  // settles when the last request has its answer

  function ask(message, onProgress) {
    const answer = ready.then(() => new Promise((resolve, reject) => {
      running = {id: nextId++, resolve, reject, onProgress: onProgress || (() => {})};
      worker.postMessage(Object.assign({id: running.id}, message));
    }));
    lastAsked = answer.then(() => {}, () => {});
    return answer;
  }

  // ---- the fields ----------------------------------------------------------------------------

  class UsageError extends Error {}
  const quoted = (text) => `'${text}'`;

  function whole(id, name, low, high) {
    const text = $(id).value.trim();
    const v = /^[0-9]+$/.test(text) ? Number(text) : NaN;
    if (!(v >= low && v <= high)) throw new UsageError(`${name} must be at least ${low} and at most ${high}, not ${quoted(text)}`);
    return v;
  }

  function positive(id, name) {
    const text = $(id).value.trim();
    const v = /^[0-9.eE+-]+$/.test(text) ? Number(text) : NaN;
    if (!(v > 0 && Number.isFinite(v))) throw new UsageError(`${name} must be a positive number, not ${quoted(text)}`);
    return v;
  }

  function chosenTimes() {
    const text = $("times").value.trim();
    if (!text) return [];
    return text.split(/[\s,;]+/).filter((s) => s).map((s) => {
      const v = Number(s);
      if (!Number.isFinite(v)) throw new UsageError(`times must be numbers, not ${quoted(s)}`);
      return v;
    });
  }

  function readRequest() {
    return {
      sigma_text: $("sigma").value,
      aux_text: $("aux").value,
      decimal_separator: $("separator").value,
      conductivity: $("conductivity").value,
      solver: $("solver").value,
      space_steps: whole("space-steps", "space steps", 1, MaxSteps),
      time_steps: whole("time-steps", "time steps", 1, MaxSteps),
      eps: positive("eps", "eps"),
    };
  }

  // ---- the run's state on screen -------------------------------------------------------------

  function busy(on, text) {
    $("progress").hidden = !on;
    $("cancel").hidden = !on;
    $("progress").value = 0;
    for (const id of ["compute", "run-study", "p-compute", "p-run-study"]) $(id).disabled = on;
    setStatus(text || "", false);
  }

  function setStatus(text, failure) {
    $("status").textContent = text;
    $("status").classList.toggle("failure", !!failure);
  }

  // The reason first (a fault of the window's with the window's message), then what is shown.
  function failed(what, error) {
    busy(false);
    const kept = lastGood ? `\n${what}; the last good result stays on screen.` : `\n${what}.`;
    setStatus(`${error.message}${kept}`, true);
  }

  function runFailure(data) {
    const e = new Error(data.message + (data.hint ? `\n${data.hint}` : ""));
    e.windowMessage = data.message;
    return e;
  }

  // ---- compute and graph ---------------------------------------------------------------------

  async function compute() {
    let request, times;
    try {
      request = readRequest();
      times = chosenTimes();
    } catch (e) {
      if (e instanceof UsageError) { setStatus(e.message, true); return; }
      throw e;
    }
    busy(true, `Computing ${request.space_steps} x ${request.time_steps}…`);
    const started = performance.now();
    try {
      const data = await ask({type: "compute", request, times}, (m) => {
        $("progress").value = m.layer / request.time_steps;
        setStatus(`Computing ${request.space_steps} x ${request.time_steps}: layer ${m.layer} of ${request.time_steps}`);
      });
      if (!data.ok) throw runFailure(data);
      lastGood = {request, result: data, times, json: JSON.parse(data.json)};
      busy(false);
      setStatus(`Computed ${request.space_steps} x ${request.time_steps} in ${((performance.now() - started) / 1000).toFixed(2)} s.`);
      $("graph").disabled = false;
      for (const id of ["download-csv", "download-json", "download-svg", "draw-iterations"]) $(id).disabled = false;
      $("iterations-figure").innerHTML = "";
      drawSolution();
      drawErrors();
      return true;
    } catch (e) {
      failed("The run did not finish", e);
      return false;
    }
  }

  // The graph command: the layers onto the chart and the report into the memo.
  function graph() {
    if (!lastGood) return;
    const r = lastGood.result;
    if (r.chart_error) {
      $("layer-chart").innerHTML = "";
      setStatus(r.chart_error, true);
    } else {
      $("layer-chart").innerHTML = LumbraFigures.lineFigure({
        width: 560, height: 400, xTitle: "x", yTitle: "u",
        title: `The layers, sigma = ${lastGood.request.sigma_text}`,
        lines: r.chart.filter((s) => s.x.length).map((s) => ({xs: s.x, ys: s.y, colors: s.colour_runs.flatMap(([c, n]) => Array(n).fill(c))})),
      });
    }
    if (!performance.getEntriesByName("lumbra-first-chart").length) performance.mark("lumbra-first-chart");
    $("report").value = r.report !== null ? r.report
      : `The report has ${r.report_lines.toLocaleString("en")} lines, too many to show here: download the csv.`;
  }

  function runTitle(request) {
    return `sigma = ${request.sigma_text}, ${request.conductivity} conductivity, ${request.solver} solver, ` +
           `${request.space_steps} x ${request.time_steps}, eps = ${request.eps}`;
  }

  function solutionSvg() {
    const s = lastGood.result.solution;
    const lines = [];
    s.layers.forEach((layer, k) => {
      const colour = palette[k % palette.length];
      const t = `t = ${parseFloat(layer.t.toPrecision(6))}`;
      lines.push({xs: s.x, ys: layer.u, color: colour, label: t, marks: s.x.length <= 41});
      lines.push({xs: s.x, ys: layer.y, color: colour, dash: true});
    });
    lines.push({xs: [], ys: [], color: "#000000", dash: true, label: "reference"});
    return LumbraFigures.lineFigure({width: 640, height: 480, title: runTitle(lastGood.request), xTitle: "x", yTitle: "u", lines});
  }

  function drawSolution() { $("solution-figure").innerHTML = solutionSvg(); }

  function drawErrors() {
    const layers = lastGood.json.layers;
    const t = layers.map((l) => l.t);
    $("errors-figure").innerHTML = LumbraFigures.lineFigure({
      width: 640, height: 480, title: runTitle(lastGood.request), xTitle: "t", yTitle: "error", logY: true,
      lines: [
        {xs: t, ys: layers.map((l) => l.max_error), color: palette[0], label: "max error"},
        {xs: t, ys: layers.map((l) => l.l1_error), color: palette[1], label: "L1 error"},
        {xs: t, ys: layers.map((l) => l.l2_error), color: palette[2], label: "L2 error"},
      ],
    });
  }

  // The iterations figure, on request, as lumbra-cli --format iterations draws it: each chosen layer
  // (from layer 1) in its colour, the largest change solid and the residual dashed against the
  // iteration on a logarithmic axis, with eps, where a layer's iterations stop.
  async function drawIterations() {
    // Times typed and then this button: the field's change (new layers) is asked first; wait for it.
    await lastAsked;
    if (!lastGood || running) return;
    let times;
    try { times = chosenTimes(); } catch (e) { setStatus(e.message, true); return; }
    const request = lastGood.request;
    busy(true, "Solving again for the iterations…");
    try {
      const data = await ask({type: "iterations", request, times}, (m) => { $("progress").value = m.layer / request.time_steps; });
      if (data.ok === false) throw runFailure(data);
      busy(false);
      $("iterations-figure").innerHTML = iterationsSvg(data);
    } catch (e) { failed("The iterations could not be taken", e); }
  }

  function iterationsSvg(data) {
    const lines = [];
    let most = 1;
    data.layers.forEach((layer, k) => {
      const colour = palette[k % palette.length];
      if (layer.iteration.length) most = Math.max(most, layer.iteration[layer.iteration.length - 1]);
      lines.push({xs: layer.iteration, ys: layer.residual, color: colour, dash: true});
      lines.push({xs: layer.iteration, ys: layer.change, color: colour, label: `t = ${parseFloat(layer.t.toPrecision(6))}`,
                  marks: layer.iteration.length <= 41});
    });
    lines.push({xs: [1, most], ys: [data.eps, data.eps], color: "#808080", dash: true, label: "eps"});
    lines.push({xs: [], ys: [], color: "#000000", label: "largest change"});
    lines.push({xs: [], ys: [], color: "#000000", dash: true, label: "residual"});
    return LumbraFigures.lineFigure({width: 640, height: 480, title: runTitle(lastGood.request), xTitle: "iteration", xWhole: true,
                                     yTitle: "largest change, residual", logY: true, lines});
  }

  // New times: the layers come from the worker's state (recomputed there first after a cancel).
  async function retime() {
    if (!lastGood || running) return;
    let times;
    try { times = chosenTimes(); } catch (e) { setStatus(e.message, true); return; }
    busy(true, "Taking the layers…");
    try {
      const data = await ask({type: "layers", request: lastGood.request, times});
      if (data.ok === false) throw runFailure(data);
      lastGood.result.solution = data;
      lastGood.times = times;
      busy(false);
      drawSolution();
    } catch (e) { failed("The layers could not be taken", e); }
  }

  // ---- the study -----------------------------------------------------------------------------

  async function study() {
    let request;
    try {
      request = Object.assign(readRequest(), {
        refinements: whole("refinements", "grids", 1, 24),
        time_refinement: whole("time-refinement", "R", 1, MaxSteps),
      });
      let n = request.space_steps, m = request.time_steps;
      for (let k = 1; k < request.refinements; ++k) { n *= 2; m *= request.time_refinement; }
      if (n > MaxSteps || m > MaxSteps)
        throw new UsageError(`the study's finest grid (${request.refinements} of ${request.refinements}) has more than ${MaxSteps} ${n > MaxSteps ? "space" : "time"} steps`);
    } catch (e) {
      if (e instanceof UsageError) { setStatus(e.message, true); return; }
      throw e;
    }
    // Each grid's share of the work is its N x M.
    const work = [];
    for (let k = 0, n = request.space_steps, m = request.time_steps; k < request.refinements; ++k, n *= 2, m *= request.time_refinement) work.push({n, m, w: n * m});
    const total = work.reduce((a, g) => a + g.w, 0);
    busy(true, "Running the study…");
    try {
      const data = await ask({type: "study", request}, (p) => {
        const before = work.slice(0, p.grid).reduce((a, g) => a + g.w, 0);
        $("progress").value = (before + work[p.grid].w * p.layer / work[p.grid].m) / total;
        setStatus(`Grid ${p.grid + 1} of ${request.refinements} (${work[p.grid].n}x${work[p.grid].m}): layer ${p.layer}`);
      });
      if (!data.ok) throw runFailure(data);
      lastStudy = {request, result: data, json: JSON.parse(data.json)};
      busy(false);
      setStatus("The study is done.");
      drawStudy();
      $("download-study-csv").disabled = $("download-study-json").disabled = false;
    } catch (e) { failed("The study did not finish", e); }
  }

  function drawStudy() {
    const sci = (v) => v.toExponential(3);
    const order = (v) => (v === null ? "-" : v.toFixed(2));
    const head = ["N", "M", "h", "tau", "max error", "order", "L1 error", "order", "L2 error", "order"];
    const rows = lastStudy.json.rows.map((r) => [r.space_steps, r.time_steps, sci(r.h), sci(r.tau),
      sci(r.max_error), order(r.max_order), sci(r.l1_error), order(r.l1_order), sci(r.l2_error), order(r.l2_order)]);
    const table = $("study-table");
    table.textContent = "";
    const tr = table.insertRow();
    for (const h of head) { const th = document.createElement("th"); th.textContent = h; tr.appendChild(th); }
    for (const r of rows) { const row = table.insertRow(); for (const c of r) row.insertCell().textContent = String(c); }
  }

  // ---- downloads -----------------------------------------------------------------------------

  function save(name, text, type) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([text], {type}));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  async function downloadCsv() {
    busy(true, "Writing the csv…");
    try {
      const data = await ask({type: "csv", request: lastGood.request});
      if (data.ok === false) throw runFailure(data);
      busy(false);
      save("lumbra.csv", data.text, "text/csv");
    } catch (e) { failed("The csv could not be written", e); }
  }

  // ---- wiring --------------------------------------------------------------------------------

  $("compute").addEventListener("click", compute);
  $("graph").addEventListener("click", graph);
  function cancel() {
    const r = running; running = null;
    restartWorker();
    if (r) r.reject(new Error("Cancelled."));
  }
  $("cancel").addEventListener("click", cancel);
  $("times").addEventListener("change", retime);
  $("draw-iterations").addEventListener("click", drawIterations);
  $("sigma").addEventListener("keydown", (e) => { if (e.key === "Enter") compute().then((ok) => ok && graph()); });
  $("download-csv").addEventListener("click", downloadCsv);
  $("download-json").addEventListener("click", () => save("lumbra.json", lastGood.result.json, "application/json"));
  $("download-svg").addEventListener("click", () => save("lumbra-solution.svg", solutionSvg(), "image/svg+xml"));
  $("run-study").addEventListener("click", study);
  $("download-study-csv").addEventListener("click", () => save("lumbra-study.csv", lastStudy.result.csv, "text/csv"));
  $("download-study-json").addEventListener("click", () => save("lumbra-study.json", lastStudy.result.json, "application/json"));

  // What the user's own problem (problem.js) shares: the one worker, one run at a time.
  window.LumbraPage = {ask, cancel, save, palette, MaxSteps, isRunning: () => running !== null};

  startWorker();
  // The page opens on the exercise's own example, sigma 2 on the window's grid, computed and graphed.
  compute().then((ok) => ok && graph());
})();
