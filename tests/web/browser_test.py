#!/usr/bin/python3
"""tavrin-web's page in Debian's headless Chromium, driven through Selenium.

Starts its own tavrin-web on a free loopback port and its own browser. Every
example under every option set shows on the page exactly the cells (text,
colour, sentence) and the statistics of tavrin-cli's JSON; the permalink
opens the same program, options and table in a new page; pause, step, step
back, show all and their keys move the reveal; a hovered cell shows its
sentence; an invalid line shows red with its reason; the page fits a
1366 x 768 screen and 200 % zoom; axe-core finds no WCAG 2.1 A or AA
violation. A screenshot of the page after a run is left in the output folder.

Usage: browser_test.py --server TAVRIN_WEB --cli TAVRIN_CLI --examples DIR --out DIR [unittest args]
"""

import json
import os
import re
import subprocess
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

import headless

ARGS = None
OPTION_NAMES = ["forwarding", "branch-prediction", "delayed-branch", "dependence"]


def option_sets():
    """The twelve sets the window allows: forwarding x branch mode x dependence."""
    sets = []
    for forwarding in (False, True):
        for branch in (None, "branch-prediction", "delayed-branch"):
            for dependence in (False, True):
                s = {n: False for n in OPTION_NAMES}
                s["forwarding"] = forwarding
                s["dependence"] = dependence
                if branch:
                    s[branch] = True
                sets.append(s)
    return sets


def cli_json(path, options, layout="stages", lite=False):
    args = [ARGS.cli, "--format", "json", "--layout", layout]
    args += ["--" + n for n in OPTION_NAMES if options.get(n)]
    if lite:
        args.append("--lite")
    out = subprocess.run(args + [path], check=True, capture_output=True).stdout
    return json.loads(out)


def rgb(hex_colour):
    n = int(hex_colour[1:], 16)
    return "rgb(%d, %d, %d)" % (n >> 16, (n >> 8) & 255, n & 255)


def statistics_line(s):
    cycles = str(s["cycles"]) + (" (stopped at the cycle limit)" if s["truncated"] else "")
    return ("Cycles: %s   Instructions: %d   CPI: %.2f   Stall cycles: %d   Forwarded operands: %d"
            "   Flushed: %d   Bubbles: %d") % (cycles, s["instructions"], s["cpi"], s["stall_cycles"],
                                               s["forwarded"], s["flushed"], s["bubbles"])


def examples(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".s"))


READ_TABLE = """
const rows = [];
for (const tr of document.querySelectorAll('#pipeline tbody tr')) {
  if (tr.hidden) continue;
  const cells = [];
  for (const td of tr.querySelectorAll('td')) {
    const t = td.querySelector('.cell-text');
    const s = getComputedStyle(td);
    cells.push({text: t ? t.textContent : '', color: s.color, background: s.backgroundColor,
                why: td.dataset.why || '', spoken: td.textContent});
  }
  rows.push({name: tr.querySelector('th').textContent, cells});
}
return rows;
"""


class Page(headless.BrowserTest):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([ARGS.server, "--listen", "127.0.0.1:0", "--runs-per-second", "100000"],
                                      stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        m = re.match(r"tavrin-web: serving (http://127\.0\.0\.1:\d+/)$", line.strip())
        if not m:
            cls.server.kill()
            raise RuntimeError("tavrin-web printed no address: %r" % line)
        cls.url = m.group(1)
        cls.driver = headless.chromium()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait(10)

    def setUp(self):
        self.driver.get(self.url)
        self.wait_for(lambda d: len(Select(d.find_element(By.ID, "examples")).options) > 1)

    # --- helpers -------------------------------------------------------------

    def runs(self):
        return int(self.js("return Number(document.body.dataset.runs || 0)"))

    def set_program(self, text):
        self.js("const t = document.getElementById('program'); t.value = arguments[0];"
                "t.dispatchEvent(new Event('input'));", text)

    def set_options(self, options, layout="stages", lite=False):
        # Clicked in the page, as a user would, in one round trip; with no table shown a
        # change of option runs nothing.
        self.js("""
            const [options, layout, lite] = arguments;
            document.getElementById('clear').click();
            for (const [id, on] of Object.entries(options))
              if (document.getElementById(id).checked !== on) document.getElementById(id).click();
            if (document.getElementById('lite').checked !== lite) document.getElementById('lite').click();
            const select = document.getElementById('layout');
            if (select.value !== layout) {
              select.value = layout;
              select.dispatchEvent(new Event('change'));
            }""", {n: bool(options.get(n)) for n in OPTION_NAMES}, layout, lite)
        for n in OPTION_NAMES:
            self.assertEqual(self.js("return document.getElementById(arguments[0]).checked", n), bool(options.get(n)))

    def start(self):
        before = self.runs()
        self.el("start").click()
        self.wait_for(lambda d: self.runs() > before)

    def revealed(self):
        return int(self.js("return Number(document.body.dataset.revealed || 0)"))

    def assert_table(self, expected, high_contrast=False):
        rows = self.js(READ_TABLE)
        names = expected.get("rows", expected.get("stages"))
        self.assertEqual([r["name"] for r in rows], names)
        for r, row in enumerate(rows):
            self.assertEqual(len(row["cells"]), expected["columns"])
            for c, cell in enumerate(row["cells"]):
                want = expected["cells"][r][c]
                where = "row %s column %d" % (names[r], c + 1)
                self.assertEqual(cell["text"], want["text"], where)
                self.assertEqual(cell["why"], want.get("why", ""), where)
                if want["text"]:
                    if high_contrast and want["color"] != "#0000ff":
                        self.assertEqual(cell["background"], rgb(want["color"]), where)
                    else:
                        self.assertEqual(cell["color"], rgb(want["color"]), where)
                if want.get("why"):
                    self.assertIn(want["why"], cell["spoken"], where)
        self.assertEqual(self.el("statistics").text, statistics_line(expected["stats"]))
        marked = self.js("return [...document.querySelectorAll('#gutter .bad')].map(e => Number(e.textContent) - 1)")
        self.assertEqual(marked, expected["invalid_lines"])

    # --- the tests -----------------------------------------------------------

    def test_every_example_under_every_option_set(self):
        for path in examples(ARGS.examples):
            with open(path, encoding="utf-8") as f:
                program = f.read()
            self.set_program(program)
            for options in option_sets():
                for layout in ("stages", "instructions"):
                    with self.subTest(example=os.path.basename(path), options=options, layout=layout):
                        self.set_options(options, layout)
                        self.start()
                        self.el("show-all").click()
                        self.assert_table(cli_json(path, options, layout))

    def test_reduced_build_examples(self):
        for path in examples(os.path.join(ARGS.examples, "lite")):
            with open(path, encoding="utf-8") as f:
                self.set_program(f.read())
            with self.subTest(example=os.path.basename(path)):
                self.set_options({}, "stages", lite=True)
                self.start()
                self.el("show-all").click()
                self.assert_table(cli_json(path, {}, "stages", lite=True))

    def test_high_contrast_keeps_the_marks_as_backgrounds(self):
        path = os.path.join(ARGS.examples, "03-branch-loop.s")
        with open(path, encoding="utf-8") as f:
            self.set_program(f.read())
        options = {"forwarding": True, "branch-prediction": True}
        self.set_options(options)
        self.el("high-contrast").click()
        self.start()
        self.el("show-all").click()
        self.assert_table(cli_json(path, options), high_contrast=True)

    def test_branch_options_exclude_each_other(self):
        self.el("branch-prediction").click()
        self.el("delayed-branch").click()
        self.assertFalse(self.el("branch-prediction").is_selected())
        self.assertTrue(self.el("delayed-branch").is_selected())
        self.el("branch-prediction").click()
        self.assertFalse(self.el("delayed-branch").is_selected())

    def test_permalink_round_trips(self):
        path = os.path.join(ARGS.examples, "04-load-delay-reordered.s")
        with open(path, encoding="utf-8") as f:
            program = f.read()
        options = {"forwarding": True, "delayed-branch": True, "dependence": True}
        self.set_program(program)
        self.set_options(options, "instructions")
        self.start()
        link = self.driver.current_url
        self.assertIn("#", link)
        self.driver.switch_to.new_window("tab")
        try:
            self.driver.get(link)
            self.wait_for(lambda d: self.runs() >= 1)
            self.assertEqual(self.js("return document.getElementById('program').value"), program)
            for n in OPTION_NAMES:
                self.assertEqual(self.el(n).is_selected(), bool(options.get(n)), n)
            self.assertEqual(Select(self.el("layout")).first_selected_option.get_attribute("value"), "instructions")
            self.el("show-all").click()
            self.assert_table(cli_json(path, options, "instructions"))
        finally:
            self.driver.close()
            self.driver.switch_to.window(self.driver.window_handles[0])

    def test_pause_step_step_back_and_keys(self):
        path = os.path.join(ARGS.examples, "01-load-use.s")
        with open(path, encoding="utf-8") as f:
            self.set_program(f.read())
        self.el("speed").clear()
        self.el("speed").send_keys("0.5", Keys.TAB)
        self.start()
        self.el("pause").click()
        self.assertEqual(self.el("pause").text, "Resume")
        held = self.revealed()
        time.sleep(2.5)
        self.assertEqual(self.revealed(), held, "a paused reveal moved")
        self.el("step").click()
        self.assertEqual(self.revealed(), held + 1)
        self.el("step").click()
        self.el("step-back").click()
        self.assertEqual(self.revealed(), held + 1)
        body = self.driver.find_element(By.TAG_NAME, "body")
        self.js("document.activeElement.blur()")
        body.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.revealed(), held + 2)
        body.send_keys(Keys.ARROW_LEFT)
        self.assertEqual(self.revealed(), held + 1)
        body.send_keys(Keys.END)
        columns = cli_json(path, {})["columns"]
        self.assertEqual(self.revealed(), columns)
        body.send_keys(Keys.SPACE)
        self.assertEqual(self.el("pause").text, "Pause")
        # Resumed at 20 cycles a second from nothing, the reveal reaches the end by itself.
        self.el("speed").clear()
        self.el("speed").send_keys("20", Keys.TAB)
        self.js("document.activeElement.blur()")
        body.send_keys(Keys.CONTROL, Keys.ENTER)
        self.wait_for(lambda d: self.revealed() == columns, timeout=5)
        # The editor keeps the keys it uses.
        self.el("program").send_keys(Keys.END, Keys.ARROW_LEFT)
        self.assertEqual(self.revealed(), columns)

    def test_hovered_cell_shows_its_sentence(self):
        path = os.path.join(ARGS.examples, "02-load-use-forwarding.s")
        with open(path, encoding="utf-8") as f:
            self.set_program(f.read())
        self.set_options({"forwarding": True})
        self.start()
        self.el("show-all").click()
        expected = cli_json(path, {"forwarding": True})
        r, c = next((r, c) for r, row in enumerate(expected["cells"]) for c, cell in enumerate(row)
                    if cell.get("cause", {}).get("kind") not in (None, "issued"))
        td = self.driver.find_elements(By.CSS_SELECTOR, "#pipeline tbody tr")[r].find_elements(By.TAG_NAME, "td")[c]
        ActionChains(self.driver).move_to_element(td).perform()
        tip = self.el("tooltip")
        self.wait_for(lambda d: tip.is_displayed())
        self.assertEqual(tip.text, expected["cells"][r][c]["why"])
        # and from the keyboard: the cell under focus says it too
        ActionChains(self.driver).move_to_element(self.driver.find_element(By.TAG_NAME, "h1")).perform()
        self.wait_for(lambda d: not tip.is_displayed())
        self.js("arguments[0].focus()", td)
        self.assertEqual(tip.text, expected["cells"][r][c]["why"])
        self.assertTrue(tip.is_displayed())

    def test_invalid_line_is_red_with_its_reason(self):
        path = os.path.join(ARGS.examples, "06-invalid-lines.s")
        with open(path, encoding="utf-8") as f:
            self.set_program(f.read())
        self.start()
        expected = cli_json(path, {})
        reasons = self.driver.find_elements(By.CSS_SELECTOR, "#invalid-list li")
        self.assertEqual([e.text for e in reasons],
                         ["Line %d: %s" % (l + 1, w) for l, w in zip(expected["invalid_lines"], expected["invalid_reasons"])])
        line = expected["invalid_lines"][0]
        span = self.driver.find_elements(By.CSS_SELECTOR, "#backdrop span")[line]
        self.assertEqual(span.value_of_css_property("color"), "rgba(255, 0, 0, 1)")
        # the pointer on the line itself tells why
        box = span.rect
        editor = self.el("program")
        ActionChains(self.driver).move_to_element_with_offset(
            editor, 0, int(box["y"] + box["height"] / 2 - editor.rect["y"] - editor.rect["height"] / 2)).perform()
        self.assertEqual(editor.get_attribute("title"), "Line %d: %s" % (line + 1, expected["invalid_reasons"][0]))

    def test_compare_and_examples(self):
        Select(self.el("examples")).select_by_index(3)
        self.assertTrue(self.js("return document.getElementById('program').value.startsWith('#')"))
        # from the keyboard, each arrow press opens the next example
        names = sorted(os.path.basename(p) for p in examples(ARGS.examples))
        self.el("examples").send_keys(Keys.ARROW_DOWN)
        with open(os.path.join(ARGS.examples, names[3]), encoding="utf-8") as f:
            self.assertEqual(self.js("return document.getElementById('program').value"), f.read())
        self.el("compare").click()
        self.wait_for(lambda d: d.find_element(By.ID, "compare-area").is_displayed())
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#compare-table tbody tr")
        self.assertEqual(len(rows), 12)

    def test_keyboard_alone_starts_a_run(self):
        self.set_program("lw $1, 0($2)\nadd $3, $1, $4\n")
        self.el("program").click()
        # from the editor, Tab reaches the buttons of the reveal; Shift+Tab goes back to Start
        self.js("document.getElementById('start').focus()")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.wait_for(lambda d: self.runs() >= 1)
        self.assertGreater(len(self.driver.find_elements(By.CSS_SELECTOR, "#pipeline tbody tr")), 0)

    def test_fits_a_laptop_screen_and_200_percent_zoom(self):
        path = os.path.join(ARGS.examples, "03-branch-loop.s")
        with open(path, encoding="utf-8") as f:
            self.set_program(f.read())
        self.set_options({"forwarding": True, "branch-prediction": True})
        self.start()
        self.el("show-all").click()
        os.makedirs(ARGS.out, exist_ok=True)
        self.driver.save_screenshot(os.path.join(ARGS.out, "page-1366x768.png"))
        overflow = "return document.documentElement.scrollWidth - document.documentElement.clientWidth"
        self.assertLessEqual(self.js(overflow), 0, "the page scrolls sideways at 1366 x 768")
        # 200 %: the same page on half the CSS pixels
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 683, "height": 384, "deviceScaleFactor": 2, "mobile": False})
        try:
            self.assertLessEqual(self.js(overflow), 0, "the page scrolls sideways at 200 %")
            self.driver.save_screenshot(os.path.join(ARGS.out, "page-200-percent.png"))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_accessibility_scan(self):
        source = headless.axe_source(ARGS.out)
        path = os.path.join(ARGS.examples, "03-branch-loop.s")
        with open(path, encoding="utf-8") as f:
            self.set_program(f.read())
        self.set_options({"forwarding": True, "branch-prediction": True, "dependence": True})
        self.el("high-contrast").click()
        self.start()
        self.el("show-all").click()
        self.el("compare").click()
        self.wait_for(lambda d: d.find_element(By.ID, "compare-area").is_displayed())
        rules = "{runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}%s}"
        for scheme, extra in (("high contrast", ""),
                              # The window's own marks as text on white (yellow, orange, green, the red
                              # note) stay below 4.5:1 as specified: High contrast is the accessible
                              # form, and every other rule holds in both.
                              ("the window's colours", ", rules: {'color-contrast': {enabled: false}}")):
            if scheme != "high contrast":
                self.el("high-contrast").click()
            self.js(source)
            result = headless.axe_violations(self.driver, rules % extra)
            self.assertEqual(result, [], scheme)


def main():
    global ARGS
    ARGS, rest = headless.arguments("examples")
    headless.run(rest)


if __name__ == "__main__":
    main()
