// The page's worker: owns one instance of the module (createLumbra, from lumbra.js, which the page
// puts before this text) and runs every computation, so that the page never waits on one.
// Messages in: {type: "init", wasm} once, then {type, id, request, times} with type compute,
// layers, iterations, csv or study for the exercise, problem, problem-layers, problem-csv or
// problem-study for the user's problem, and {type: "problem-file", id, text, name}. Out: {type: "ready"}, {type: "progress", id, grid, layer} at most every
// 50 ms, and {type: "result", id, kind, data} (data: the module's answer, parsed).
// The module keeps the last good run; a request names the run it needs, so that a worker that
// has not computed it yet (a fresh one after a cancel) computes it first.
"use strict";

let lumbra = null;
let stateKey = null;  // the request whose run the module holds
let problemKey = null;  // the same for the user's problem
let current = null;   // the message being answered, for the progress
let lastProgress = 0;

function call(name, argument) {
  return argument === undefined ? lumbra.ccall(name, "string", [], []) : lumbra.ccall(name, "string", ["string"], [argument]);
}

function onProgress(grid, layer) {
  const now = Date.now();
  if (current && now - lastProgress >= 50) {
    lastProgress = now;
    postMessage({type: "progress", id: current.id, grid, layer});
  }
}

function compute(request) {
  const key = JSON.stringify(request);
  const data = JSON.parse(call("lumbra_compute", key));
  if (data.ok) stateKey = key;
  return data;
}

function computeProblem(request) {
  const key = JSON.stringify(request);
  const data = JSON.parse(call("lumbra_problem", key));
  if (data.ok) problemKey = key;
  return data;
}

function ensureProblem(request) {
  if (problemKey === JSON.stringify(request)) return null;
  const data = computeProblem(request);
  return data.ok ? null : data;
}

function ensureState(request) {
  if (stateKey === JSON.stringify(request)) return null;
  const data = compute(request);
  return data.ok ? null : data;
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === "init") {
    lumbra = await createLumbra({wasmBinary: message.wasm, onProgress});
    postMessage({type: "ready"});
    return;
  }
  current = message;
  lastProgress = 0;
  let data;
  switch (message.type) {
    case "compute":
      data = compute(message.request);
      if (data.ok) data.solution = JSON.parse(call("lumbra_layers", JSON.stringify(message.times || [])));
      break;
    case "layers":
      data = ensureState(message.request) || JSON.parse(call("lumbra_layers", JSON.stringify(message.times || [])));
      break;
    case "iterations":
      data = ensureState(message.request) || JSON.parse(call("lumbra_iterations", JSON.stringify(message.times || [])));
      break;
    case "csv":
      data = ensureState(message.request) || {ok: true, text: call("lumbra_csv")};
      break;
    case "study":
      data = JSON.parse(call("lumbra_study", JSON.stringify(message.request)));
      break;
    case "problem":
      data = computeProblem(message.request);
      if (data.ok) data.solution = JSON.parse(call("lumbra_problem_layers", JSON.stringify(message.times || [])));
      break;
    case "problem-layers":
      data = ensureProblem(message.request) || JSON.parse(call("lumbra_problem_layers", JSON.stringify(message.times || [])));
      break;
    case "problem-csv":
      data = ensureProblem(message.request) || {ok: true, text: call("lumbra_problem_csv")};
      break;
    case "problem-study":
      data = JSON.parse(call("lumbra_problem_study", JSON.stringify(message.request)));
      break;
    case "problem-file":
      data = JSON.parse(lumbra.ccall("lumbra_problem_file", "string", ["string", "string"], [message.text, message.name]));
      break;
  }
  current = null;
  postMessage({type: "result", id: message.id, kind: message.type, data});
};
