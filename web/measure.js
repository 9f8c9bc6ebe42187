// The page's goals, measured (not tested): node web/measure.js [runs]
//   the folder's size compressed (gzip -9 of each file, and the tar.gz of the folder): <= 400 kB
//   the first chart after opening the page in headless chromium (the navigation's start to the
//     graph command's chart, performance.mark "lumbra-first-chart"), from a file: <= 1 s
//   Newton on 20,000 x 100 in the page (the status line's time: the worker's run, the transfer and
//     the drawing) against the native lumbra-cli's wall time on the same run: <= 2 times
// Each time is the best of `runs` (default 5): the machine is shared, and the best is the least disturbed.
//   LUMBRA_CLI (default build/cli/lumbra-cli), LUMBRA_WEB_SITE (default build-web/site)
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const {execFileSync, spawnSync} = require("child_process");
const {launch, openPage, fileUrl, site} = require("./tests/browser");

const runs = Number(process.argv[2] || 5);
const cli = process.env.LUMBRA_CLI || path.resolve(__dirname, "../build/cli/lumbra-cli");
const newtonRun = {space_steps: 20000, time_steps: 100, solver: "newton"};

function folderSize() {
  let gzipped = 0, raw = 0;
  for (const name of fs.readdirSync(site)) {
    const bytes = fs.readFileSync(path.join(site, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, {level: 9}).length;
  }
  const tar = execFileSync("tar", ["-czf", "-", "-C", site, "."]).length;
  return {raw, gzipped, tar};
}

function nativeSeconds() {
  let best = Infinity;
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    const r = spawnSync(cli, ["--no-progress", "--sigma", "2", "--solver", "newton", "--space-steps", "20000",
                              "--time-steps", "100", "--format", "json"], {stdio: ["ignore", "ignore", "inherit"]});
    if (r.status !== 0) throw new Error(`${cli} failed`);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return best;
}

async function main() {
  const size = folderSize();
  console.log(`folder: ${(size.raw / 1024).toFixed(0)} kB, ${(size.gzipped / 1024).toFixed(0)} kB gzip -9 file by file, ` +
              `${(size.tar / 1024).toFixed(0)} kB as tar.gz (goal <= 400 kB)`);
  const browser = await launch();
  try {
    let firstChart = Infinity;
    for (let i = 0; i < runs; ++i) {
      const page = await openPage(browser.context, fileUrl());
      await page.waitForFunction(() => performance.getEntriesByName("lumbra-first-chart").length > 0, null, {timeout: 60000});
      firstChart = Math.min(firstChart, await page.evaluate(() => performance.getEntriesByName("lumbra-first-chart")[0].startTime));
      await page.close();
    }
    console.log(`first chart: ${firstChart.toFixed(0)} ms after opening the page (goal <= 1000 ms)`);

    const page = await openPage(browser.context, fileUrl());
    await page.waitForSelector("#layer-chart svg", {timeout: 60000});
    await page.selectOption("#solver", newtonRun.solver);
    await page.fill("#space-steps", String(newtonRun.space_steps));
    await page.fill("#time-steps", String(newtonRun.time_steps));
    let browserSeconds = Infinity;
    for (let i = 0; i < runs; ++i) {
      await page.fill("#sigma", i % 2 ? "2.0" : "2");  // a new request each time: the worker recomputes
      await page.click("#compute");
      await page.waitForFunction(() => /^Computed 20000/.test(document.getElementById("status").textContent), null, {timeout: 600000});
      const seconds = Number(/in ([0-9.]+) s/.exec(await page.textContent("#status"))[1]);
      browserSeconds = Math.min(browserSeconds, seconds);
      await page.fill("#sigma", "3");  // so that the next wait sees a new status
    }
    await page.close();
    const native = nativeSeconds();
    console.log(`newton 20000 x 100: ${browserSeconds.toFixed(2)} s in the page, ${native.toFixed(2)} s native lumbra-cli: ` +
                `${(browserSeconds / native).toFixed(2)} times (goal <= 2)`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
