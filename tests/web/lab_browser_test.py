#!/usr/bin/python3
"""A lab on tavrin-web in Debian's headless Chromium, driven through Selenium.

Starts its own tavrin-web with the example exercises and an SQLite file in a
folder of its own, and its own browser. A student joins with an identifier
and the class code, opens a predict exercise, types the table (one cell
wrong first: Check marks that one), submits it right; the teacher's page,
opened with the token's address, shows the score, the student's file and a
link that opens the variant in the simulator; the grades CSV equals
`tavrin-cli grade` on the same files. Markup a student types reaches the
teacher's page as text only. Both pages pass axe-core's WCAG 2.1 A and AA
rules. Screenshots are left in the output folder.

Usage: lab_browser_test.py --server TAVRIN_WEB --cli TAVRIN_CLI --exercises DIR --out DIR [unittest args]
"""

import base64
import json
import os
import re
import subprocess
import tempfile
import urllib.parse
import urllib.request

from selenium.webdriver.common.by import By

import headless

ARGS = None
PREDICT = "01-load-use-predict.toml"
WRITE = "05-reorder-write.toml"
MARKUP = '<img src=x onerror="document.body.dataset.pwned=1">'


def start_lab(server, exercises, db):
    """A tavrin-web carrying a lab: the process, its address, the class code, the teacher's address."""
    p = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--runs-per-second", "100000",
                          "--exercises", exercises, "--db", "sqlite:" + db], stdout=subprocess.PIPE, text=True)
    lines = [p.stdout.readline() for _ in range(3)]
    m = re.match(r"tavrin-web: serving (http://127\.0\.0\.1:\d+/)$", lines[0].strip())
    c = re.search(r"with the class code ([A-Z0-9]+)$", lines[1].strip())
    t = re.match(r"tavrin-web: the teacher's page: (http://\S+/teacher\.html#token=([0-9a-f]{32}))$",
                 lines[2].strip())
    if not (m and c and t):
        p.kill()
        raise RuntimeError("tavrin-web printed no lab: %r" % lines)
    return p, m.group(1), c.group(1), t.group(1), t.group(2)


def answer_key_rows(cli, exercise, student):
    """The right table of `student` as tavrin-cli writes it: one list of cells per stage row."""
    out = subprocess.run([cli, "exercise", exercise, "--student", student, "--answer"], check=True,
                         capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines() if line and not line.startswith("#")]
    return [r[1:] for r in rows[1:]]


class Lab(headless.BrowserTest):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.server, cls.url, cls.code, cls.teacher_url, cls.token = start_lab(
            ARGS.server, ARGS.exercises, os.path.join(cls.tmp.name, "lab.db"))
        cls.driver = headless.chromium()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait(10)
        cls.tmp.cleanup()

    def refusals_seen(self, status):
        """The browser's log holds the refused requests, with `status`, and nothing else."""
        log = [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertTrue(log)
        for line in log:
            self.assertIn("status of %d" % status, line)

    # --- helpers -------------------------------------------------------------

    def teacher_get(self, path):
        req = urllib.request.Request(self.url.rstrip("/") + path,
                                     headers={"Authorization": "Bearer " + self.token})
        with urllib.request.urlopen(req, timeout=20) as r:
            return r.read()

    def join(self, student):
        self.driver.get(self.url + "lab.html")
        self.js("sessionStorage.clear()")
        self.driver.get(self.url + "lab.html")
        self.el("student").send_keys(student)
        self.el("class-code").send_keys(self.code.lower())  # typed in any case
        self.el("join-button").click()
        self.wait_for(lambda d: d.find_element(By.ID, "work-area").is_displayed())

    def open_exercise(self, exercise_id):
        self.driver.find_element(By.CSS_SELECTOR, "button[data-exercise='%s']" % exercise_id).click()
        self.wait_for(lambda d: d.find_element(By.ID, "exercise-area").is_displayed()
                      and d.find_element(By.ID, "exercise-title").text != "")

    def summary_becomes(self, pattern):
        return self.wait_for(lambda d: re.search(pattern, d.find_element(By.ID, "summary").text))

    def axe(self):
        self.js(headless.axe_source(ARGS.out))
        return headless.axe_violations(self.driver, "{runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}")

    # --- the tests -----------------------------------------------------------

    def test_student_predicts_submits_and_teacher_sees_it(self):
        student = "ada.l@lab-1"
        exercise = os.path.join(ARGS.exercises, PREDICT)
        key = answer_key_rows(ARGS.cli, exercise, student)
        self.join(student)
        self.open_exercise("load-use-predict")
        inputs = self.driver.find_elements(By.CSS_SELECTOR, "#predict-table input.cell")
        self.assertEqual(len(inputs), sum(len(r) for r in key), "one field for each cell of the run")
        # the student's own variant is the program shown
        variant = json.loads(subprocess.run([ARGS.cli, "exercise", exercise, "--student", student, "--format",
                                             "json"], check=True, capture_output=True).stdout)
        self.assertEqual(self.el("exercise-program").text.strip(), variant["program"].strip())

        # every cell right but one: Check marks that one, with the sentence of the right one
        filled = [c for r in key for c in r]
        wrong_at = next(i for i, c in enumerate(filled) if c)
        for i, (field, cell) in enumerate(zip(inputs, filled)):
            field.send_keys("nop" if i == wrong_at else cell)
        self.el("check").click()
        total = len(filled)
        self.summary_becomes(r"^%d of %d cells right$" % (total - 1, total))
        marked = [("wrong" in f.get_attribute("class").split()) for f in inputs]
        self.assertEqual([i for i, m in enumerate(marked) if m], [wrong_at])
        self.assertIn('not "nop"', inputs[wrong_at].get_attribute("title"))
        self.driver.save_screenshot(os.path.join(ARGS.out, "lab-student.png"))

        inputs[wrong_at].clear()
        inputs[wrong_at].send_keys(filled[wrong_at])
        self.el("submit").click()
        self.summary_becomes(r"^Submitted: score %d of %d$" % (total, total))
        self.wait_for(lambda d: "%d/%d" % (total, total) in d.find_element(By.ID, "exercise-list").text)

        # the teacher's page, with the token in the address it printed
        self.driver.get(self.teacher_url)
        self.wait_for(lambda d: student in d.find_element(By.ID, "scores").text)
        self.assertNotIn("token", self.driver.current_url, "the token leaves the address bar")
        cell = self.driver.find_element(
            By.CSS_SELECTOR, "#scores button[data-exercise='load-use-predict'][data-student='%s']" % student)
        self.assertEqual(cell.text, "%d/%d" % (total, total))
        cell.click()
        self.wait_for(lambda d: d.find_element(By.ID, "history-area").is_displayed())
        link = self.driver.find_element(By.CSS_SELECTOR, "#history a").get_attribute("href")
        fragment = urllib.parse.parse_qs(urllib.parse.urlparse(link).fragment)
        program = base64.urlsafe_b64decode(fragment["program"][0] + "==").decode()
        self.assertEqual(program, variant["program"], "the simulator opens the student's variant")
        self.assertEqual(fragment["options"], ["forwarding"])
        self.driver.save_screenshot(os.path.join(ARGS.out, "lab-teacher.png"))

        # the grades, byte for byte as tavrin-cli grades the same files
        shown = self.js("return document.querySelector('#history pre').textContent")
        csv = self.teacher_get("/api/lab/teacher/grades/load-use-predict.csv")
        history = json.loads(self.teacher_get("/api/lab/teacher/history/load-use-predict/%s" % student))
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, student + ".tsv"), "w", encoding="utf-8") as f:
                f.write(history["submissions"][-1]["file"])
            expected = subprocess.run([ARGS.cli, "grade", exercise, folder], check=True,
                                      capture_output=True).stdout
        self.assertEqual(csv, expected)
        self.assertIn(",%d,%d,," % (total, total), csv.decode())
        self.assertEqual(shown, history["submissions"][-1]["file"])

    def test_markup_a_student_types_is_text_on_the_teacher_page(self):
        student = "mallory"
        self.join(student)
        self.open_exercise("reorder-write")
        field = self.el("write-program")
        field.clear()
        field.send_keys("lw $t0 0($t1)\n# " + MARKUP + "<script>document.body.dataset.pwned=2</script>\n")
        self.el("submit").click()
        self.summary_becomes(r"^Submitted: score \d+ of \d+$")
        self.driver.get(self.teacher_url)
        button = "#scores button[data-exercise='reorder-write'][data-student='%s']" % student
        self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, button))
        self.driver.find_element(By.CSS_SELECTOR, button).click()
        self.wait_for(lambda d: d.find_element(By.ID, "history-area").is_displayed())
        self.assertIn(MARKUP, self.driver.find_element(By.CSS_SELECTOR, "#history pre").text)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#history img, #history script"), [])
        self.assertIsNone(self.js("return document.body.dataset.pwned || null"))

    def test_write_mode_checks_and_marks_an_invalid_line(self):
        self.join("writer")
        self.open_exercise("reorder-write")
        field = self.el("write-program")
        self.assertEqual(field.get_attribute("value").splitlines()[0], "lw $t0 0($t1)",
                         "the editor holds the given program")
        field.send_keys("bogus $t0\n")
        self.el("check").click()
        self.summary_becomes(r"^\d of 3 checks passed$")
        results = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#results li")]
        self.assertEqual(len(results), 3, "the visible checks only")
        self.assertTrue(any(r.startswith("failed: every line valid") for r in results), results)
        self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, "#invalid-list li"))
        invalid = self.driver.find_elements(By.CSS_SELECTOR, "#invalid-list li")
        self.assertEqual(len(invalid), 1)
        self.assertIn("6", invalid[0].text, "the sixth line is the refused one")

    def test_a_wrong_class_code_is_told_and_nothing_opens(self):
        self.driver.get(self.url + "lab.html")
        self.js("sessionStorage.clear()")
        self.driver.get(self.url + "lab.html")
        self.el("student").send_keys("eve")
        self.el("class-code").send_keys("WRONG1")
        self.el("join-button").click()
        self.wait_for(lambda d: "class's code" in d.find_element(By.ID, "status").text)
        self.assertFalse(self.el("work-area").is_displayed())
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#exercise-list tbody tr"), [])
        self.refusals_seen(403)

    def test_the_teacher_page_without_the_token_shows_nothing(self):
        self.driver.get(self.url + "lab.html")
        self.js("sessionStorage.clear()")
        self.driver.get(self.url + "teacher.html")
        self.wait_for(lambda d: "needs the address" in d.find_element(By.ID, "status").text)
        self.driver.get(self.url + "lab.html")
        self.driver.get(self.url + "teacher.html#token=" + "0" * 32)
        self.wait_for(lambda d: "teacher token" in d.find_element(By.ID, "status").text)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#scores td, #submissions td"), [])
        self.refusals_seen(403)

    def test_both_pages_pass_axe(self):
        self.join("axe-student")
        self.open_exercise("load-use-predict")
        self.assertEqual(self.axe(), [], "the student's page")
        self.driver.get(self.teacher_url)
        self.wait_for(lambda d: "submissions" in d.find_element(By.ID, "status").text)
        self.assertEqual(self.axe(), [], "the teacher's page")


def main():
    global ARGS
    ARGS, rest = headless.arguments("exercises")
    headless.run(rest)


if __name__ == "__main__":
    main()
