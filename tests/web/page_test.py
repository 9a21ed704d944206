#!/usr/bin/env python3
"""The web page in a real browser: headless Chromium driven through Selenium.

Serves the built site on 127.0.0.1, uploads pictures, chooses each format and
compares the table the page offers for download with what `orvantix convert`
writes for the same picture and label stamp; checks refusals, dropped tables,
several files at once, the decoded preview, keyboard use, what is announced,
the choices kept across a reload, a window 360 pixels wide and the page opened
from the disk; saves a screenshot of the page.

    page_test.py --site build/web/site --program build/default/orvantix [--screenshot FILE]

Exits 77 (a skip for CTest) when Chromium, its driver or Selenium is missing.
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no compiled modules left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

SKIP = 77
STAMP = "2026-03-14T15:09:26"
FORMAT_ENDINGS = {1: "_16.txt", 2: ".txt", 3: "_RLE.txt"}
WAIT_SECONDS = 20
WINDOW = (1280, 1500)
POLL_SECONDS = 0.01  # the page answers in milliseconds; the driver's default is half a second

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

ARGS = None

# The contrast of every visible text against the first opaque background behind
# it, by the WCAG formula; returns [texts checked, [what fell below 4.5:1]].
CONTRAST_CHECK = """
const channel = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
const rgba = (text) => text.match(/[\\d.]+/g).map(Number);
function background(element) {
  for (let e = element; e; e = e.parentElement) {
    const colour = rgba(getComputedStyle(e).backgroundColor);
    if (colour.length < 4 || colour[3] === 1) return colour;
  }
  return [255, 255, 255];
}
let checked = 0;
const failures = [];
for (const element of document.querySelectorAll("body *")) {
  const hasText = Array.from(element.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim() !== "");
  if (!hasText || element.getClientRects().length === 0) continue;
  const style = getComputedStyle(element);
  if (style.visibility === "hidden") continue;
  const fore = luminance(rgba(style.color)), back = luminance(background(element));
  const ratio = (Math.max(fore, back) + 0.05) / (Math.min(fore, back) + 0.05);
  ++checked;
  if (ratio < 4.5) failures.push(`${element.tagName}#${element.id} ${ratio.toFixed(2)}: ${element.textContent.trim().slice(0, 40)}`);
}
return [checked, failures];
"""


# Every format of a picture through the page's converter: [done, message, table in base64] each.
CONVERT_IN_PAGE = """
const [encoded, name, stamp, anyPicture] = arguments;
const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
return [1, 2, 3].map((format) => {
  const result = window.orvantix.convert(bytes, name, format, stamp, anyPicture);
  let binary = "";
  for (const byte of result.text) binary += String.fromCharCode(byte);
  return [result.done, result.message, btoa(binary)];
});
"""


def find_browser():
    """(browser, driver) paths, or None when either is missing."""
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    if not browser or not os.path.exists(driver):
        return None
    return browser, driver


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_server(folder):
    """A static server for folder on a free loopback port, in a thread of this process."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def start_browser(download_folder):
    browser, driver = find_browser()
    options = Options()
    options.binary_location = browser
    options.add_argument("--headless=new")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.add_argument("--window-size=%d,%d" % WINDOW)
    options.add_experimental_option("prefs", {
        "download.default_directory": download_folder,
        "download.prompt_for_download": False,
    })
    return webdriver.Chrome(service=Service(driver), options=options)


def run_program(arguments, path):
    """(status, standard output, standard error) of the program on the file at path.

    The program runs in the file's folder with the bare name, as the page
    knows only the name."""
    folder, name = os.path.split(path)
    done = subprocess.run([ARGS.program] + arguments + [name], cwd=folder, capture_output=True, timeout=30)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def program_convert(path, format_number, stamp=STAMP, any_picture=False, name=None, fit=False, dither=False):
    """(status, table bytes, standard error) of the program converting the picture at path."""
    options = ((["--any-picture"] if any_picture else []) + (["--name", name] if name is not None else []) +
               (["--fit"] if fit else []) + (["--dither"] if dither else []))
    return run_program(["convert", "--format", str(format_number), "--stamp", stamp, "-o", "-"] + options,
                       path)


def program_check(path):
    """The lines of the program's verbose check of the table at path."""
    _, report, _ = run_program(["check", "--verbose"], path)
    return report.decode("utf-8").splitlines()


def program_decode(path):
    """[width, height, RGBA top row first] of the bitmap the program decodes the table at path into."""
    status, picture, error = run_program(["decode", "-o", "-"], path)
    assert status == 0, error
    return pictures.read_bitmap_24(picture)


def program_refusal(path, any_picture=False):
    """The text after "orvantix: NAME: " of the program's refusal of path."""
    status, _, error = program_convert(path, 1, any_picture=any_picture)
    assert status == 1, f"the program accepted {path}"
    prefix = f"orvantix: {os.path.basename(path)}: "
    line = error.splitlines()[0]
    assert line.startswith(prefix), line
    text = line[len(prefix):]
    # The command line goes on after the size refusal with the picture's size
    # and the options that take it; the page shows the screens' text.
    size = "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"
    return size if text.startswith(size + " (") else text


def program_memory(table):
    """The bytes of program memory the data lines of table take: a word for each number written with "%", a byte
    for each other, each line filled up to a whole 16-bit word."""
    total = 0
    for line in table.decode("latin-1").split("\r\n"):
        if line.startswith("data "):
            numbers = [n.strip() for n in line[len("data "):].split(",")]
            size = sum(2 if n.endswith("%") else 1 for n in numbers)
            total += size + size % 2
    return total


def shown(table):
    """The table as the page shows it: NUL bytes as visible marks."""
    return table.decode("utf-8").replace("\0", "\u2400")


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="orvantix-page-test-")
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.makedirs(cls.downloads)
        cls.generated = pictures.write_pictures(os.path.join(cls.scratch, "pictures"))
        cls.other_formats = pictures.write_other_formats(cls.scratch)
        cls.server = start_server(ARGS.site)
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/index.html"
        cls.driver = start_browser(cls.downloads)
        cls.open_page()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def open_page(cls, url=None):
        """Opens the page afresh, with no format or options kept from an earlier test."""
        cls.driver.get(url or cls.url)
        cls.driver.execute_script("localStorage.clear()")
        cls.reload_page()

    @classmethod
    def reload_page(cls):
        cls.driver.refresh()
        WebDriverWait(cls.driver, WAIT_SECONDS, poll_frequency=POLL_SECONDS).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))

    # ---- Driving the page.

    def waiting(self):
        return WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=POLL_SECONDS)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def set_stamp(self, value):
        self.driver.execute_script(
            "const s = document.getElementById('stamp'); s.value = arguments[0];"
            "s.dispatchEvent(new Event('change'));", value)

    def set_any_picture(self, on):
        box = self.element("any-picture")
        if box.is_selected() != on:
            box.click()

    def upload(self, path):
        """Hands path to the file input and waits until the page has dealt with it."""
        self.driver.execute_script(
            "const p = document.getElementById('picture'); p.value = '';"
            "document.getElementById('picture-facts').textContent = '';")
        self.element("picture").send_keys(path)
        name = os.path.basename(path)
        self.waiting().until(
            lambda d: d.find_element(By.ID, "picture-facts").text.startswith(name))

    def drop(self, path):
        """Drops the file at path onto the page, as a file dragged from elsewhere."""
        with open(path, "rb") as f:
            encoded = base64.b64encode(f.read()).decode("ascii")
        self.driver.execute_script(
            "document.getElementById('picture-facts').textContent = '';"
            "const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));"
            "const transfer = new DataTransfer();"
            "transfer.items.add(new File([bytes], arguments[1]));"
            "for (const type of ['dragenter', 'dragover', 'drop'])"
            "  document.querySelector('main').dispatchEvent("
            "    new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));",
            encoded, os.path.basename(path))
        name = os.path.basename(path)
        self.waiting().until(lambda d: d.find_element(By.ID, "picture-facts").text.startswith(name))

    def choose_format(self, format_number, picture_name):
        # Clicked by script: a driver's click also waits for the page to settle
        # after the table of the previous format, some ten times as long.
        self.driver.execute_script(
            "const r = document.getElementById(arguments[0]); if (!r.checked) r.click();",
            f"format-{format_number}")
        expected = picture_name + FORMAT_ENDINGS[format_number]
        self.waiting().until(
            lambda d: d.find_element(By.ID, "download").get_attribute("data-file-name") == expected)

    def downloadable_bytes(self, button_id="download"):
        """The bytes the download button saves, read by the page itself."""
        return self.bytes_behind(self.element(button_id))

    def bytes_behind(self, button):
        encoded = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0].dataset.url).then(r => r.blob()).then(b => {"
            "  const reader = new FileReader();"
            "  reader.onload = () => done(reader.result.split(',')[1] || '');"
            "  reader.readAsDataURL(b); });", button)
        return base64.b64decode(encoded)

    def saved_file(self, name):
        """The bytes of the file the browser saved as name in the downloads folder."""
        target = os.path.join(self.downloads, name)
        deadline = time.monotonic() + WAIT_SECONDS
        while not os.path.exists(target) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(target, "rb") as saved:
            return saved.read()

    def set_box(self, box_id, on):
        box = self.element(box_id)
        if box.is_selected() != on:
            box.click()

    def set_name(self, value):
        self.driver.execute_script(
            "const n = document.getElementById('name'); n.value = arguments[0];"
            "n.dispatchEvent(new Event('input'));", value)

    def status(self):
        return self.driver.execute_script("return document.getElementById('status').textContent")

    def table_text(self):
        return self.driver.execute_script("return document.getElementById('table').textContent")

    def message(self):
        return self.driver.execute_script("return document.getElementById('message').textContent")

    def decoded_pixels(self):
        return self.driver.execute_script(
            "const c = document.getElementById('decoded');"
            "return [c.width, c.height, Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data)];")

    def report_lines(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#report li'), (item) => item.textContent)")

    def assert_same_tables(self, path, any_picture=False):
        """Every format of the picture at path: the page's table is the program's."""
        name = os.path.basename(path)
        self.upload(path)
        for format_number in (1, 2, 3):
            with self.subTest(picture=name, format=format_number):
                status, expected, error = program_convert(path, format_number, any_picture=any_picture)
                self.assertEqual(status, 0, error)
                self.choose_format(format_number, name)
                self.assertEqual(self.message(), "")
                self.assertEqual(self.downloadable_bytes(), expected)
                self.assertEqual(self.table_text(), shown(expected))

    # ---- The tests.

    @staticmethod
    def samples():
        """Every bitmap among the project's samples, (taken, refused) by the program."""
        taken, refused = [], []
        for folder, _, names in sorted(os.walk(ARGS.samples)):
            for name in sorted(names):
                if name.lower().endswith(".bmp"):
                    path = os.path.join(folder, name)
                    (taken if program_convert(path, 1)[0] == 0 else refused).append(path)
        return taken, refused

    def test_tables_equal_the_programs_for_samples_and_generated_pictures(self):
        self.set_stamp(STAMP)
        self.set_any_picture(False)
        taken, _ = self.samples()
        self.assertGreaterEqual(len(taken), 5)
        for path in taken + self.generated:
            self.assert_same_tables(path)

    def test_any_picture_reading_gives_the_programs_tables(self):
        self.set_stamp(STAMP)
        self.set_any_picture(True)
        try:
            for path in [os.path.join(ARGS.samples, "gradient.bmp"),
                         os.path.join(self.scratch, "pictures", "noise-5x3.bmp")] + self.other_formats:
                self.assert_same_tables(path, any_picture=True)
            # What the bitmap check refuses, the decoder may take; either way as the program does.
            for path in self.samples()[1]:
                if program_convert(path, 1, any_picture=True)[0] == 0:
                    self.assert_same_tables(path, any_picture=True)
                else:
                    self.assert_refused_as_by_the_program(path, any_picture=True)
        finally:
            self.set_any_picture(False)

    def assert_refused_as_by_the_program(self, path, any_picture=False):
        with self.subTest(picture=os.path.basename(path), any_picture=any_picture):
            self.upload(path)
            self.assertEqual(self.message(), program_refusal(path, any_picture))
            self.assertFalse(self.element("format-1").is_displayed())
            self.assertEqual(self.table_text(), "")
            self.assertIsNone(self.element("download").get_attribute("data-url"))

    def test_refused_pictures_show_the_programs_message_and_no_table(self):
        self.set_any_picture(False)
        not_a_picture = os.path.join(self.scratch, "notes.bmp")
        with open(not_a_picture, "wb") as out:
            out.write(b"These are notes, not a picture.\r\n")
        _, refused = self.samples()
        self.assertGreaterEqual(len(refused), 2)
        for path in refused + [not_a_picture] + self.other_formats:
            self.assert_refused_as_by_the_program(path)
        self.set_any_picture(True)
        try:
            for path in [not_a_picture, os.path.join(self.scratch, "too-large.png")]:
                self.assert_refused_as_by_the_program(path, any_picture=True)
        finally:
            self.set_any_picture(False)

    def test_corpus_pictures_give_the_programs_tables_or_refusals(self):
        # Bitmaps of other writers, through the page's converter directly (the
        # page around it is the one the samples drive), in both reading modes.
        if not ARGS.corpus or not os.path.isdir(ARGS.corpus):
            self.skipTest(f"no bitmap corpus at {ARGS.corpus}")
        paths = sorted(os.path.join(folder, name) for folder, _, names in os.walk(ARGS.corpus)
                       for name in names if name.lower().endswith(".bmp"))
        self.assertTrue(paths)
        for path in paths:
            with open(path, "rb") as f:
                encoded = base64.b64encode(f.read()).decode("ascii")
            for any_picture in (False, True):
                answers = self.driver.execute_script(CONVERT_IN_PAGE, encoded, os.path.basename(path), STAMP,
                                                     any_picture)
                for format_number, (done, message, table) in zip((1, 2, 3), answers):
                    with self.subTest(picture=os.path.relpath(path, ARGS.corpus), any_picture=any_picture,
                                      format=format_number):
                        status, expected, error = program_convert(path, format_number, any_picture=any_picture)
                        if status == 0:
                            self.assertTrue(done, message)
                            self.assertEqual(base64.b64decode(table), expected)
                        else:
                            self.assertFalse(done)
                            self.assertEqual(message, program_refusal(path, any_picture))

    def test_a_dropped_table_is_checked_and_shown_as_its_picture(self):
        self.set_stamp(STAMP)
        tables = os.path.join(self.scratch, "tables")
        os.makedirs(tables, exist_ok=True)
        cases = []
        for picture, format_number in (("icon.bmp", 1), ("gradient.bmp", 2), ("checker.bmp", 3)):
            _, table, _ = program_convert(os.path.join(ARGS.samples, picture), format_number)
            cases.append((picture + FORMAT_ENDINGS[format_number], table))
        # A table with a damaged data line and one cut short, as a hand or a transfer leaves them.
        _, whole, _ = program_convert(os.path.join(ARGS.samples, "checker.bmp"), 1)
        cases.append(("damaged.txt", whole.replace(b"data ", b"data x", 1)))
        cases.append(("cut.txt", whole[: len(whole) // 2]))
        for name, table in cases:
            path = os.path.join(tables, name)
            with open(path, "wb") as out:
                out.write(table)
            with self.subTest(table=name):
                self.drop(path)
                self.assertFalse(self.element("original").is_displayed())  # a table has no picture of its own
                self.assertEqual(self.report_lines(), program_check(path))
                self.assertEqual(self.downloadable_bytes(), table)
                status, _, error = run_program(["decode", "-o", "-"], path)
                if status == 0:
                    self.assertEqual(self.message(), "")
                    self.assertTrue(self.element("decoded").is_displayed())
                    self.assertEqual(self.decoded_pixels(), program_decode(path))
                else:
                    self.assertEqual(self.message(), error.splitlines()[-1].split(": ", 2)[2])
                    self.assertFalse(self.element("decoded").is_displayed())

    def test_a_dropped_picture_is_taken_like_a_chosen_one(self):
        self.set_stamp(STAMP)
        self.set_any_picture(False)
        refused = os.path.join(ARGS.samples, "too-large.bmp")
        self.drop(refused)
        self.assertEqual(self.message(), program_refusal(refused))
        path = os.path.join(ARGS.samples, "more", "stripes.bmp")
        self.drop(path)
        self.choose_format(3, "stripes.bmp")
        self.assertEqual(self.message(), "")
        self.assertEqual(self.downloadable_bytes(), program_convert(path, 3)[1])

    def test_a_file_too_large_for_any_picture_is_refused_unread(self):
        self.set_any_picture(True)
        path = os.path.join(self.scratch, "huge.bmp")
        with open(path, "wb") as out:
            out.truncate((64 << 20) + 1)  # sparse: no disk is filled
        try:
            self.assert_refused_as_by_the_program(path, any_picture=True)
        finally:
            os.remove(path)
            self.set_any_picture(False)

    def test_a_new_picture_clears_the_refusal(self):
        self.set_any_picture(False)
        self.upload(os.path.join(ARGS.samples, "too-large.bmp"))
        self.assertNotEqual(self.message(), "")
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.assertEqual(self.message(), "")
        self.assertTrue(self.element("format-1").is_displayed())

    def test_download_saves_the_exact_bytes_under_the_tables_name(self):
        self.set_stamp(STAMP)
        path = os.path.join(ARGS.samples, "gradient.bmp")
        self.upload(path)
        self.choose_format(3, "gradient.bmp")
        self.element("download").click()
        self.assertEqual(self.saved_file("gradient.bmp_RLE.txt"), program_convert(path, 3)[1])

    def test_byte_count_and_file_name_are_shown(self):
        self.set_stamp(STAMP)
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        for format_number, count in ((1, "6 bytes"), (2, "6 bytes"), (3, "8 bytes")):
            with self.subTest(format=format_number):
                self.choose_format(format_number, "logo.bmp")
                self.assertEqual(self.element("table-name").text, "logo.bmp" + FORMAT_ENDINGS[format_number])
                self.assertTrue(self.element("table-facts").text.startswith(count + " in the tables"))

    def test_size_and_depth_of_the_picture_are_shown(self):
        cases = [
            (os.path.join(ARGS.samples, "logo.bmp"), False, "logo.bmp, 2 x 1 pixels, 24 bits per pixel"),
            # A refused bitmap: the size as the browser draws it.
            (os.path.join(ARGS.samples, "too-large.bmp"), False, "too-large.bmp, 200 x 100 pixels"),
            (os.path.join(self.scratch, "noise-7x5.png"), True,
             "noise-7x5.png, 7 x 5 pixels, read by the decoder of other formats"),
        ]
        try:
            for path, any_picture, facts in cases:
                with self.subTest(picture=os.path.basename(path)):
                    self.set_any_picture(any_picture)
                    self.upload(path)
                    self.assertEqual(self.element("picture-facts").text, facts)
        finally:
            self.set_any_picture(False)

    def test_decoded_preview_holds_the_tables_colours(self):
        # Red and white in the first stored row of logo.bmp: RGB565 63488 and 65535.
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.choose_format(1, "logo.bmp")
        self.assertEqual(self.decoded_pixels(), [2, 1, [255, 0, 0, 255, 255, 255, 255, 255]])
        # Reduced colours are widened again by repeating their top bits.
        path = os.path.join(self.scratch, "olive.bmp")
        with open(path, "wb") as out:
            out.write(pictures.bitmap_24(1, 1, lambda x, y: (0x9C, 0x47, 0x21)))
        self.upload(path)
        self.choose_format(2, "olive.bmp")
        colour = self.driver.execute_script(
            "const c = document.getElementById('decoded');"
            "return Array.from(c.getContext('2d').getImageData(0, 0, 1, 1).data);")
        # 0x9C -> 19 of 31 -> 0x9C; 0x47 -> 17 of 63 -> 0x45; 0x21 -> 4 of 31 -> 0x21.
        self.assertEqual(colour, [0x9C, 0x45, 0x21, 255])

    def test_previews_are_enlarged_with_whole_pixels(self):
        self.upload(os.path.join(ARGS.samples, "icon.bmp"))
        self.choose_format(1, "icon.bmp")
        for canvas in ("original", "decoded"):
            with self.subTest(canvas=canvas):
                width, css_width, rendering = self.driver.execute_script(
                    "const c = document.getElementById(arguments[0]);"
                    "return [c.width, c.getBoundingClientRect().width, getComputedStyle(c).imageRendering];",
                    canvas)
                self.assertEqual(width, 16)
                self.assertGreater(css_width, width)
                self.assertEqual(css_width % width, 0)
                self.assertEqual(rendering, "pixelated")

    def test_keyboard_alone_changes_the_format(self):
        self.set_stamp(STAMP)
        self.upload(os.path.join(ARGS.samples, "checker.bmp"))
        self.choose_format(1, "checker.bmp")
        self.element("format-1").send_keys(Keys.ARROW_DOWN)
        self.waiting().until(
            lambda d: d.find_element(By.ID, "table-name").text == "checker.bmp.txt")
        self.assertTrue(self.element("format-2").is_selected())
        # Tab goes on from the choices to the download link and the copy button.
        active = self.driver.switch_to.active_element
        active.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "download")
        self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "copy")

    def test_the_first_tab_reaches_the_file_input(self):
        self.open_page()
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "picture")

    def test_tab_alone_reaches_every_control_and_shows_where_it_is(self):
        self.open_page()
        self.set_stamp(STAMP)
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.driver.execute_script("document.activeElement.blur()")
        reached, unmarked = [], []
        for _ in range(40):  # the date field takes a Tab for each of its parts
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            focused, outline = self.driver.execute_script(
                "const e = document.activeElement; const s = getComputedStyle(e);"
                "return [e.id, s.outlineStyle === 'none' ? 0 : parseFloat(s.outlineWidth)];")
            if not reached or reached[-1] != focused:
                reached.append(focused)
                if outline < 2:
                    unmarked.append(focused)
            if focused == "table":
                break
        self.assertEqual(reached, ["picture", "any-picture", "fit", "dither", "stamp", "stamp-clear", "name", "format-1",
                                   "download",
                                   "copy", "table"])
        self.assertEqual(unmarked, [])

    def test_every_text_meets_the_contrast_of_wcag_aa(self):
        self.set_any_picture(False)
        self.upload(os.path.join(ARGS.samples, "too-large.bmp"))  # the message shows too
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.upload(os.path.join(ARGS.samples, "eight-bit.bmp"))
        checked, failures = self.driver.execute_script(CONTRAST_CHECK)
        self.assertGreater(checked, 10)
        self.assertEqual(failures, [])

    def test_copy_puts_the_tables_exact_text_on_the_clipboard(self):
        # A table with labels, whose names are filled with bytes of value 0.
        self.set_stamp(STAMP)
        path = os.path.join(ARGS.samples, "gradient.bmp")
        self.upload(path)
        self.choose_format(1, "gradient.bmp")
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.url.rsplit("/", 1)[0], "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.driver.execute_script("document.getElementById('copy-status').textContent = ''")
        self.element("copy").send_keys(Keys.ENTER)
        self.waiting().until(lambda d: d.find_element(By.ID, "copy-status").text != "")
        self.assertEqual(self.element("copy-status").text, "Copied.")
        copied = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.readText().then(done, (error) => done(null));")
        expected = program_convert(path, 1)[1]
        self.assertIn(b"\0", expected)
        self.assertEqual(copied.encode("utf-8"), expected)

    def test_page_loads_nothing_from_elsewhere(self):
        self.open_page()
        urls = self.driver.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)")
        origin = self.url.rsplit("/", 1)[0] + "/"
        self.assertTrue(urls)
        for url in urls:
            self.assertTrue(url.startswith(origin), url)
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    def test_the_policy_refuses_all_but_the_sites_own_files(self):
        # Each attempt, as injected content would make it, must be stopped by the
        # page's Content-Security-Policy and reported as a violation.
        violated = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const seen = [];
            document.addEventListener("securitypolicyviolation", (e) => seen.push(e.effectiveDirective));
            const script = document.createElement("script");
            script.textContent = "window.injected = true;";
            document.body.append(script);
            const style = document.createElement("style");
            style.textContent = "body { color: red; }";
            document.head.append(style);
            const image = new Image();
            image.src = "http://127.0.0.2:9/picture.png";
            fetch("http://127.0.0.2:9/table.txt").catch(() => {});
            setTimeout(() => done([seen.sort(), window.injected === true]), 500);
        """)
        self.driver.get_log("browser")  # the violations just provoked
        self.assertEqual(violated, [["connect-src", "img-src", "script-src-elem", "style-src-elem"], False])

    # ---- Narrow windows, the disk, kept choices, several files, keys, announcements.

    def test_the_page_fits_a_window_360_pixels_wide(self):
        self.set_stamp(STAMP)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        try:
            for name in ("largest-noise.bmp", "wide-176x1.bmp", "tall-1x132.bmp", "runs-100x40.bmp"):
                with self.subTest(picture=name):
                    self.upload(os.path.join(self.scratch, "pictures", name))
                    page_width, window_width = self.driver.execute_script(
                        "return [document.documentElement.scrollWidth, window.innerWidth]")
                    self.assertLessEqual(page_width, window_width)
                    for canvas in ("original", "decoded"):
                        left, right, width, height, pixels_wide, pixels_high, room_left, room_right, rendering = \
                            self.driver.execute_script(
                                "const c = document.getElementById(arguments[0]);"
                                "const r = c.getBoundingClientRect();"
                                "const room = c.closest('.panel').getBoundingClientRect();"
                                "return [r.left, r.right, r.width, r.height, c.width, c.height,"
                                "        room.left, room.right, getComputedStyle(c).imageRendering];", canvas)
                        self.assertGreaterEqual(left, room_left)
                        self.assertLessEqual(right, room_right)
                        # Square pixels, each of whole screen pixels when the picture fits at all.
                        self.assertAlmostEqual(width / pixels_wide, height / pixels_high, delta=0.01)
                        self.assertEqual(width % pixels_wide, 0)
                        self.assertEqual(rendering, "pixelated")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_the_page_converts_opened_from_the_disk(self):
        self.driver.get_log("browser")  # what earlier tests left
        self.open_page("file://" + os.path.join(ARGS.site, "index.html"))
        try:
            self.assertEqual(self.message(), "")
            self.set_stamp(STAMP)
            for path in (os.path.join(ARGS.samples, "gradient.bmp"), self.other_formats[0]):
                self.assert_same_tables(path, any_picture=True)
            # The last of them, format 3, saved by its button.
            self.element("download").click()
            self.assertEqual(self.saved_file(os.path.basename(self.other_formats[0]) + "_RLE.txt"),
                             program_convert(self.other_formats[0], 3, any_picture=True)[1])
            errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
            self.assertEqual(errors, [])
        finally:
            self.open_page()

    def test_the_format_and_options_are_kept_across_a_reload(self):
        self.open_page()
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.choose_format(3, "logo.bmp")
        self.set_any_picture(False)
        self.set_stamp("2025-01-02T03:04:05")
        self.set_name("logo")
        self.set_box("fit", True)
        self.set_box("dither", True)
        self.reload_page()
        self.assertTrue(self.element("fit").is_selected())
        self.assertTrue(self.element("dither").is_selected())
        self.assertTrue(self.element("format-3").is_selected())
        self.assertFalse(self.element("any-picture").is_selected())
        self.assertEqual(self.element("stamp").get_attribute("value"), "2025-01-02T03:04:05")
        self.assertEqual(self.element("name").get_attribute("value"), "logo")
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.assertEqual(self.element("download").get_attribute("data-file-name"), "logo.bmp_RLE.txt")
        self.assertIn("\r\nlogo:", self.table_text())
        # What the page cannot take from storage leaves each control at its default.
        for kept in ('{"format": 9, "anyPicture": "no", "stamp": 7, "name": 7, "fit": 1, "dither": "yes"}',
                     "{not json", "[3]", "null"):
            with self.subTest(kept=kept):
                self.driver.execute_script("localStorage.setItem('orvantix.choices', arguments[0])", kept)
                self.reload_page()
                self.assertTrue(self.element("format-1").is_selected())
                self.assertTrue(self.element("any-picture").is_selected())
                self.assertEqual(self.element("stamp").get_attribute("value"), "")
                self.assertEqual(self.element("name").get_attribute("value"), "")
                self.assertFalse(self.element("fit").is_selected())
                self.assertFalse(self.element("dither").is_selected())
        self.open_page()

    def test_the_page_works_where_storage_is_refused(self):
        # Storage that throws on every use, as some browsers answer file:// pages.
        refusal = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            Object.defineProperty(window, "localStorage", {
              get() { throw new DOMException("The page may not keep anything", "SecurityError"); } });"""})
        try:
            self.reload_page()
            self.set_stamp(STAMP)
            self.assert_same_tables(os.path.join(ARGS.samples, "checker.bmp"))
            self.reload_page()
            self.assertTrue(self.element("format-1").is_selected())
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": refusal["identifier"]})
            self.open_page()

    def listed_files(self):
        """[file name, verdict, download button or None] of each entry of the page's list of files."""
        entries = self.driver.find_elements(By.CSS_SELECTOR, "#files li")
        return [(entry.get_attribute("data-file-name"), entry.find_element(By.CLASS_NAME, "verdict").text,
                 (entry.find_elements(By.CLASS_NAME, "download") or [None])[0]) for entry in entries]

    def drop_files(self, paths):
        """Drops the files at paths onto the page together, as several dragged from elsewhere."""
        files = []
        for path in paths:
            with open(path, "rb") as f:
                files.append([os.path.basename(path), base64.b64encode(f.read()).decode("ascii")])
        self.driver.execute_script(
            "document.getElementById('files').replaceChildren();"
            "const transfer = new DataTransfer();"
            "for (const [name, encoded] of arguments[0])"
            "  transfer.items.add(new File([Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0))], name));"
            "for (const type of ['dragenter', 'dragover', 'drop'])"
            "  document.querySelector('main').dispatchEvent("
            "    new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));", files)
        self.waiting().until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#files li")) == len(paths))

    def test_several_files_at_once_give_a_table_each(self):
        self.open_page()  # format 1, whatever an earlier test chose
        self.set_stamp(STAMP)
        self.set_any_picture(False)
        logo, checker, refused = (os.path.join(ARGS.samples, name)
                                  for name in ("logo.bmp", "checker.bmp", "too-large.bmp"))
        self.drop_files([logo, checker])
        listed = self.listed_files()
        self.assertEqual([name for name, _, _ in listed], ["logo.bmp", "checker.bmp"])
        for (name, verdict, button), path in zip(listed, (logo, checker)):
            with self.subTest(picture=name):
                self.assertTrue(verdict.startswith(name + "_16.txt, "), verdict)
                self.assertEqual(button.get_attribute("data-file-name"), name + "_16.txt")
                self.assertEqual(self.bytes_behind(button), program_convert(path, 1)[1])
        self.assertEqual(self.status(), "2 files: 2 tables made.")
        self.assertEqual(self.element("table-name").text, "logo.bmp_16.txt")  # the first is shown in full
        # A new format converts every file again; each entry's button saves its own table.
        self.choose_format(2, "logo.bmp")
        _, _, button = self.listed_files()[1]
        self.assertEqual(button.get_attribute("data-file-name"), "checker.bmp.txt")
        button.click()
        self.assertEqual(self.saved_file("checker.bmp.txt"), program_convert(checker, 2)[1])
        # "Show" puts another entry in the full view.
        self.driver.find_element(By.CSS_SELECTOR, "#files li[data-file-name='checker.bmp'] button:last-child").click()
        self.waiting().until(lambda d: d.find_element(By.ID, "table-name").text == "checker.bmp.txt")
        self.assertEqual(self.downloadable_bytes(), program_convert(checker, 2)[1])
        # Chosen together in the file input, a refused picture among them keeps its refusal.
        self.choose_format(1, "checker.bmp")
        self.driver.execute_script("document.getElementById('picture').value = ''")
        self.element("picture").send_keys("\n".join([refused, logo]))
        self.waiting().until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#files li")) == 2 and
                             d.find_element(By.ID, "picture-facts").text.startswith("too-large.bmp"))
        (_, first, no_button), (_, second, _) = self.listed_files()
        self.assertEqual(first, program_refusal(refused))
        self.assertIsNone(no_button)
        self.assertTrue(second.startswith("logo.bmp_16.txt, "))
        self.assertEqual(self.status(), "2 files: 1 table made, 1 file refused.")
        # One file alone shows no list.
        self.upload(logo)
        self.assertFalse(self.element("files-panel").is_displayed())

    def test_download_and_copy_work_from_the_keyboard(self):
        self.set_stamp(STAMP)
        path = os.path.join(ARGS.samples, "checker.bmp")
        self.upload(path)
        self.assertEqual(self.element("download").tag_name, "button")
        self.assertEqual(self.element("copy").tag_name, "button")
        for format_number, key in ((2, Keys.SPACE), (3, Keys.ENTER)):
            with self.subTest(key=repr(key)):
                self.choose_format(format_number, "checker.bmp")
                self.element("download").send_keys(key)
                self.assertEqual(self.saved_file("checker.bmp" + FORMAT_ENDINGS[format_number]),
                                 program_convert(path, format_number)[1])
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.url.rsplit("/", 1)[0], "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.driver.execute_script("document.getElementById('copy-status').textContent = ''")
        self.element("copy").send_keys(Keys.SPACE)
        self.waiting().until(lambda d: d.find_element(By.ID, "copy-status").text == "Copied.")

    def test_a_finished_table_and_a_refusal_are_announced(self):
        self.set_stamp(STAMP)
        self.set_any_picture(False)
        live, shown = self.driver.execute_script(
            "const s = document.getElementById('status');"
            "return [s.getAttribute('aria-live'), s.getClientRects().length > 0]")
        self.assertEqual((live, shown), ("polite", True))
        self.upload(os.path.join(ARGS.samples, "logo.bmp"))
        self.choose_format(3, "logo.bmp")
        self.assertEqual(self.status(), "logo.bmp_RLE.txt is ready: 8 bytes in the tables.")
        refused = os.path.join(ARGS.samples, "too-large.bmp")
        self.upload(refused)
        self.assertEqual(self.status(), f"too-large.bmp: {program_refusal(refused)} "
                                        '"Fit to the display" scales it down to 176 x 88.')
        tables = os.path.join(self.scratch, "announced")
        os.makedirs(tables, exist_ok=True)
        table = os.path.join(tables, "logo.bmp_16.txt")
        with open(table, "wb") as out:
            out.write(program_convert(os.path.join(ARGS.samples, "logo.bmp"), 1)[1])
        self.drop(table)
        self.assertEqual(self.status(), program_check(table)[-1])

    def test_copy_warns_when_the_table_holds_nul_bytes(self):
        self.set_stamp(STAMP)
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.url.rsplit("/", 1)[0], "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        for picture, holds_nul in (("gradient.bmp", True), ("logo.bmp", False)):
            with self.subTest(picture=picture):
                path = os.path.join(ARGS.samples, picture)
                self.assertEqual(b"\0" in program_convert(path, 1)[1], holds_nul)
                self.upload(path)
                self.choose_format(1, picture)
                self.assertFalse(self.element("copy-warning").is_displayed())
                self.driver.execute_script("document.getElementById('copy-status').textContent = ''")
                self.element("copy").click()
                self.waiting().until(lambda d: d.find_element(By.ID, "copy-status").text == "Copied.")
                self.assertEqual(self.element("copy-warning").is_displayed(), holds_nul)
                if holds_nul:
                    self.assertEqual(self.element("copy-warning").get_attribute("role"), "alert")
                    self.assertIn("value 0", self.element("copy-warning").text)

    def test_a_named_table_is_the_programs_and_holds_no_nul(self):
        self.set_stamp(STAMP)
        self.set_any_picture(False)
        path = os.path.join(ARGS.samples, "gradient.bmp")
        try:
            self.set_name("logo")
            self.upload(path)
            for format_number in (1, 2, 3):
                with self.subTest(format=format_number):
                    status, expected, error = program_convert(path, format_number, name="logo")
                    self.assertEqual(status, 0, error)
                    self.choose_format(format_number, "gradient.bmp")
                    self.assertEqual(self.downloadable_bytes(), expected)
                    self.assertEqual(self.table_text(), shown(expected))
                    self.assertNotIn(b"\0", expected)
            # Typed, the name converts again at once.
            self.element("name").send_keys(Keys.BACK_SPACE)
            self.waiting().until(lambda d: "\r\nlog_1:" in self.table_text())
            self.assertEqual(self.downloadable_bytes(), program_convert(path, 3, name="log")[1])
            # A name the program refuses gets its words, and no table.
            for bad in ("2logo", "logo_2", "Bildname", "a_very_long_name_x", "gr\u00f6"):
                with self.subTest(name=bad):
                    status, _, error = program_convert(path, 3, name=bad)
                    self.assertEqual(status, 2)
                    self.set_name(bad)
                    self.assertEqual(self.message(), error.splitlines()[0].split(": ", 1)[1].split(" (see ")[0])
                    self.assertIsNone(self.element("download").get_attribute("data-url"))
                    self.assertFalse(self.element("table").is_displayed())
        finally:
            self.set_name("")

    def test_copy_offers_the_named_table_when_the_table_holds_nul_bytes(self):
        self.set_stamp(STAMP)
        self.set_name("")
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.url.rsplit("/", 1)[0], "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        path = os.path.join(self.scratch, "my logo.bmp")
        shutil.copy(os.path.join(ARGS.samples, "gradient.bmp"), path)
        try:
            self.upload(path)
            self.choose_format(1, "my logo.bmp")
            self.element("copy").click()
            self.waiting().until(lambda d: d.find_element(By.ID, "copy-warning").is_displayed())
            self.driver.execute_script("document.getElementById('copy-status').textContent = ''")
            self.element("copy-named").send_keys(Keys.ENTER)
            self.waiting().until(lambda d: d.find_element(By.ID, "copy-status").text == "Copied.")
            self.assertEqual(self.element("name").get_attribute("value"), "my_logo")
            self.assertFalse(self.element("copy-warning").is_displayed())
            copied = self.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "navigator.clipboard.readText().then(done, (error) => done(null));")
            self.assertEqual(copied.encode("utf-8"), program_convert(path, 1, name="my_logo")[1])
        finally:
            self.set_name("")

    def test_fit_scales_a_large_picture_down_as_the_program_does(self):
        self.open_page()
        self.set_stamp(STAMP)
        photo = os.path.join(self.scratch, "photo-640x480.png")
        with open(photo, "wb") as out:
            out.write(pictures.png(640, 480, lambda x, y: ((x * 7) % 256, (y * 3) % 256, (x + y) % 256)))
        large_bitmap = os.path.join(ARGS.samples, "too-large.bmp")
        try:
            self.upload(photo)
            self.assertEqual(self.message(), program_refusal(photo, any_picture=True))
            self.assertEqual(self.element("refusal-hint").text, '"Fit to the display" scales it down to 176 x 132.')
            self.set_box("fit", True)
            self.waiting().until(lambda d: d.find_element(By.ID, "table-name").text == "photo-640x480.png_16.txt")
            self.assertIn("fitted to 176 x 132", self.element("picture-facts").text)
            for path, any_picture in ((photo, True), (large_bitmap, False)):
                self.set_any_picture(any_picture)
                for format_number in (1, 3):
                    with self.subTest(picture=os.path.basename(path), format=format_number):
                        self.upload(path)
                        self.choose_format(format_number, os.path.basename(path))
                        status, expected, error = program_convert(path, format_number, any_picture=any_picture,
                                                                  fit=True)
                        self.assertEqual(status, 0, error)
                        self.assertEqual(self.downloadable_bytes(), expected)
            # A picture that fits is the same table with fit as without.
            logo = os.path.join(ARGS.samples, "logo.bmp")
            self.upload(logo)
            self.choose_format(1, "logo.bmp")
            self.assertEqual(self.downloadable_bytes(), program_convert(logo, 1)[1])
            # At 360 pixels wide the large original fits too.
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": 360, "height": 800, "deviceScaleFactor": 1, "mobile": False})
            try:
                self.upload(photo)
                self.assertLessEqual(*self.driver.execute_script(
                    "return [document.documentElement.scrollWidth, window.innerWidth]"))
            finally:
                self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        finally:
            self.open_page()

    def test_dither_gives_the_programs_dithered_table(self):
        self.open_page()
        self.set_stamp(STAMP)
        path = os.path.join(ARGS.samples, "gradient.bmp")
        try:
            self.set_box("dither", True)
            self.upload(path)
            for format_number in (1, 2, 3):
                with self.subTest(format=format_number):
                    self.choose_format(format_number, "gradient.bmp")
                    status, expected, error = program_convert(path, format_number, dither=True)
                    self.assertEqual(status, 0, error)
                    self.assertNotEqual(expected, program_convert(path, format_number)[1])
                    self.assertEqual(self.downloadable_bytes(), expected)
            dithered_memory = program_memory(program_convert(path, 3, dither=True)[1])
            self.choose_format(1, "gradient.bmp")
            self.assertEqual(self.element("program-memory-3").text, f": {dithered_memory:,} bytes of program memory")
            self.set_box("dither", False)
            self.waiting().until(lambda d: self.downloadable_bytes() == program_convert(path, 1)[1])
            # The figures beside the other formats follow the option.
            plain_memory = program_memory(program_convert(path, 3)[1])
            self.assertNotEqual(plain_memory, dithered_memory)
            self.assertEqual(self.element("program-memory-3").text, f": {plain_memory:,} bytes of program memory")
        finally:
            self.open_page()

    def test_each_format_says_the_program_memory_its_table_takes(self):
        self.open_page()
        self.set_stamp(STAMP)
        for picture in ("gradient.bmp", "checker.bmp", "logo.bmp"):
            path = os.path.join(ARGS.samples, picture)
            self.upload(path)
            shown = self.driver.execute_script(
                "return [1, 2, 3].map((n) => document.getElementById('program-memory-' + n).textContent)")
            for format_number, text in zip((1, 2, 3), shown):
                with self.subTest(picture=picture, format=format_number):
                    memory = program_memory(program_convert(path, format_number)[1])
                    self.assertEqual(text, f": {memory:,} byte{'' if memory == 1 else 's'} of program memory")
            # Inside each choice's label, so that it is read with the choice.
            self.assertEqual(self.driver.execute_script(
                "return document.getElementById('program-memory-3').closest('label').htmlFor"), "format-3")

    def test_screenshot(self):
        if not ARGS.screenshot:
            self.skipTest("no --screenshot file given")
        self.set_stamp(STAMP)
        self.set_any_picture(True)  # as the page opens
        self.upload(os.path.join(ARGS.samples, "icon.bmp"))
        self.choose_format(3, "icon.bmp")
        self.driver.set_window_size(1280, 1300)
        self.driver.execute_script("window.scrollTo(0, 0)")
        os.makedirs(os.path.dirname(os.path.abspath(ARGS.screenshot)), exist_ok=True)
        try:
            self.assertTrue(self.driver.save_screenshot(ARGS.screenshot))
        finally:
            self.driver.set_window_size(*WINDOW)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--site", required=True, help="the built site folder (build/web/site)")
    parser.add_argument("--program", required=True, help="the orvantix program")
    parser.add_argument("--samples", default=os.path.join(here, os.pardir, os.pardir, "samples"))
    parser.add_argument("--screenshot", help="where to save a PNG of the page")
    parser.add_argument("--corpus", help="a folder of bitmaps by other writers, to compare too")
    ARGS, rest = parser.parse_known_args()
    ARGS.site = os.path.abspath(ARGS.site)
    ARGS.program = os.path.abspath(ARGS.program)
    ARGS.samples = os.path.abspath(ARGS.samples)
    if ARGS.corpus:
        ARGS.corpus = os.path.abspath(ARGS.corpus)
    if webdriver is None or find_browser() is None:
        print("SKIPPED: needs chromium, chromium-driver and python3-selenium")
        return SKIP
    for needed in (os.path.join(ARGS.site, "index.html"), os.path.join(ARGS.site, "orvantix.js"), ARGS.program):
        if not os.path.exists(needed):
            print(f"missing: {needed} (build the web and default presets first)")
            return 1
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
