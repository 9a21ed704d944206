#!/usr/bin/env python3
"""Benchmarks of the web page in headless Chromium (never a test: it asserts nothing).

    bench/web_bench.py [--site build/web/site] [--runs 30] [--loads 20]

Prints, each as median and spread (lowest to highest of the runs):
- the size of the loader that carries the module, and of the whole site;
- the time from navigation to a usable page (the converter loaded and the file
  input enabled), over fresh loads with the browser's cache off;
- the conversion of the largest picture (176 x 132, random colours) in each
  format, timed in the page with performance.now(): the module's call alone,
  the page's whole handling of a format choice (table shown, preview drawn),
  and that up to the next painted frame.
"""

import argparse
import base64
import os
import statistics
import sys

sys.dont_write_bytecode = True  # no compiled modules left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "web"))
import page_test  # noqa: E402
import pictures  # noqa: E402


def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


TIME_CONVERT = """
const [encoded, format, runs] = arguments;
const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
const times = [];
for (let i = 0; i < runs; ++i) {
  const started = performance.now();
  const result = window.orvantix.convert(bytes, "largest.bmp", format, "2026-03-14T15:09:26", false);
  times.push(performance.now() - started);
  if (!result.done) throw new Error(result.message);
}
return times;
"""

TIME_CHOICE = """
const [format, runs] = arguments;
const done = arguments[arguments.length - 1];
const radio = document.getElementById("format-" + format);
const other = document.getElementById(format === 1 ? "format-2" : "format-1");
const handled = [], painted = [];
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
(async () => {
  for (let i = 0; i < runs; ++i) {
    other.click();
    await frame();
    const started = performance.now();
    radio.click();
    handled.push(performance.now() - started);
    await frame();
    painted.push(performance.now() - started);
  }
  done([handled, painted]);
})();
"""


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(root, "build", "web", "site"))
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--loads", type=int, default=20)
    args = parser.parse_args()
    site = os.path.abspath(args.site)

    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in sorted(os.listdir(site))}
    print(f"loader with the module inside: {sizes['orvantix.js'] / 1024:.1f} KiB ({sizes['orvantix.js']} bytes); "
          f"whole site {sum(sizes.values()) / 1024:.1f} KiB")

    scratch = os.path.join("/tmp", f"orvantix-web-bench-{os.getpid()}")
    os.makedirs(scratch, exist_ok=True)
    server = page_test.start_server(site)
    driver = page_test.start_browser(scratch)
    try:
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        ready = []
        for _ in range(args.loads + 1):
            driver.get(url)
            page_test.WebDriverWait(driver, 20).until(
                lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))
            ready.append(driver.execute_script("return window.orvantixReadyAt"))
        print(f"navigation to usable page, ms: {spread(ready[1:])} over {args.loads} loads "
              f"(the first, {ready[0]:.1f} ms, not counted)")

        largest = pictures.generated_pictures()["largest-noise.bmp"]
        encoded = base64.b64encode(largest).decode("ascii")
        path = os.path.join(scratch, "largest.bmp")
        with open(path, "wb") as out:
            out.write(largest)
        driver.find_element(page_test.By.ID, "picture").send_keys(path)
        page_test.WebDriverWait(driver, 20).until(
            lambda d: d.find_element(page_test.By.ID, "table-name").text == "largest.bmp_16.txt")
        driver.set_script_timeout(120)
        for format_number in (1, 2, 3):
            core = driver.execute_script(TIME_CONVERT, encoded, format_number, args.runs + 1)[1:]
            handled, painted = driver.execute_async_script(TIME_CHOICE, format_number, args.runs)
            print(f"largest picture, format {format_number}, ms: module call {spread(core)}; "
                  f"page handling {spread(handled)}; to the next frame {spread(painted)}")
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        for name in os.listdir(scratch):
            os.remove(os.path.join(scratch, name))
        os.rmdir(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
