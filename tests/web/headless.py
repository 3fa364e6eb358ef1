"""What the browser tests share: Debian's headless Chromium through Selenium, and axe-core."""

import argparse
import os
import subprocess
import sys
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


def chromium():
    """A headless Chromium on a 1366 x 768 screen."""
    o = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1366,768",
              "--disable-dev-shm-usage", "--lang=en-US"):
        o.add_argument(a)
    o.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    driver.set_window_size(1366, 768)
    return driver


def axe_source(out):
    """axe-core's script, fetched by npm into `out` the first time."""
    axe = os.path.join(out, "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(axe):
        os.makedirs(out, exist_ok=True)
        subprocess.run(["npm", "install", "--no-save", "--no-audit", "--no-fund", "--prefix", out,
                        "axe-core@4"], check=True, capture_output=True)
    with open(axe, encoding="utf-8") as f:
        return f.read()


class BrowserTest(unittest.TestCase):
    """A test of pages in `self.driver`: no test may leave an error in the browser's log."""

    def tearDown(self):
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "the page reported errors")

    def wait_for(self, condition, timeout=10):
        return WebDriverWait(self.driver, timeout).until(condition)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def el(self, id_):
        return self.driver.find_element(By.ID, id_)


def axe_violations(driver, options):
    """axe.run's violations (already injected) under `options`, a JavaScript object's text."""
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, " + options + ")"
        ".then(r => done(r.violations.map(v => ({id: v.id, nodes: v.nodes.map(n => n.target.join(' '))}))))")


def arguments(folder):
    """--server, --cli, --`folder` and --out read; the rest is unittest's."""
    parser = argparse.ArgumentParser()
    for name in ("server", "cli", folder, "out"):
        parser.add_argument("--" + name, required=True)
    args, rest = parser.parse_known_args()
    os.makedirs(args.out, exist_ok=True)
    return args, rest


def run(rest):
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
