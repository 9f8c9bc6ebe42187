// Debian's chromium driven by playwright-core (no browser download), headless, with a profile of
// its own that is removed afterwards, and the page's folder served on 127.0.0.1 by Python.
//   LUMBRA_WEB_SITE  the folder of the page (default build-web/site)
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const {spawn} = require("child_process");
const {chromium} = require("playwright-core");

const site = process.env.LUMBRA_WEB_SITE || path.resolve(__dirname, "../../build-web/site");
const Flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// {context, close()}: a fresh profile per launch.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lumbra-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium", headless: true, args: Flags, ignoreDefaultArgs: ["--headless=new"],
    viewport: {width: 1300, height: 1000}, acceptDownloads: true,
  });
  return {context, close: async () => { await context.close(); fs.rmSync(profile, {recursive: true, force: true}); }};
}

// A page that records every console error and uncaught exception in `errors`.
async function openPage(context, url) {
  const page = await context.newPage();
  page.errors = [];
  page.on("console", (m) => { if (m.type() === "error") page.errors.push(m.text()); });
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(url);
  return page;
}

// Serves the site on a free port of 127.0.0.1: {url, stop()}.
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
                         {stdio: ["ignore", "pipe", "ignore"]});
    server.on("error", reject);
    server.stdout.on("data", (chunk) => {
      const m = /port (\d+)/.exec(chunk.toString());
      if (m) resolve({url: `http://127.0.0.1:${m[1]}/index.html`, stop: () => server.kill()});
    });
  });
}

const fileUrl = () => "file://" + path.join(site, "index.html");

module.exports = {launch, openPage, serve, fileUrl, site};
