// @ts-check
// A run's report for scripts/test-web.sh, beside the TAP its log keeps for people: a reporter of
// node's test runner that writes one JSON object when the run ends, and the call by which a test
// file tells it what ran under what.
//
//   node --test-reporter=tap --test-reporter-destination=stdout \
//        --test-reporter=./run_report.mjs --test-reporter-destination=RUN.json TEST.mjs ...
//
//   tellRun({engine, name, version, executable, from, url})    in the test file, once its
//                                                               engine is started
//
// The report: {"tests", "pass", "fail", "cancelled", "skipped", "todo": counts, "failed": the
// failed tests' names (suites joined by " > "), "run": what the file told, or null}. Each test
// that is not a suite is counted once, by what it ended as, as node's closing lines count them;
// a hook of the file itself that failed (its `after`, say) counts as a failed test too, which
// those lines leave out though it fails the run. The facts reach the report as a diagnostic of
// the file's own, which the TAP shows too. A run that ended before its runner did (an error as
// the file was loaded, process.exit in a test) leaves the report empty, or writes none:
// run_summary.mjs reads it.
import {before} from 'node:test';

const kRunFacts = 'missionfix run: ';

/**
 * What ran under what: the facts are JSON, told before the file's first test (and whatever
 * tests a name pattern leaves out).
 * @param {RunFacts} facts
 */
export function tellRun(facts) {
  // At the file's own level, the hook's context is a test's.
  before((t) => /** @type {import('node:test').TestContext} */ (t).diagnostic(kRunFacts + JSON.stringify(facts)));
}

/**
 * What ran under what: the engine's name, version and program, and for the page's runs, where
 * the page came from (from: file or http, and its address); anything else the file tells.
 * @typedef {{engine: string, name: string, version: string, executable: string,
 *            from?: string, url?: string, [fact: string]: unknown}} RunFacts
 *
 * @typedef {object} Report
 * @property {number} tests
 * @property {number} pass
 * @property {number} fail
 * @property {number} cancelled
 * @property {number} skipped
 * @property {number} todo
 * @property {string[]} failed
 * @property {RunFacts | null} run
 */

/**
 * The reporter: node's test runner hands it its events, and writes what it yields.
 * @param {AsyncIterable<import('node:test/reporters').TestEvent>} source
 */
export default async function* runReport(source) {
  /** @type {Report} */
  const report = {tests: 0, pass: 0, fail: 0, cancelled: 0, skipped: 0, todo: 0, failed: [], run: null};
  // The names of the tests started, by nesting: the suites around the test that ends.
  /** @type {string[]} */
  const started = [];
  for await (const {type, data} of source) {
    if (type === 'test:start') {
      started[data.nesting] = data.name;
    } else if (type === 'test:diagnostic' && data.message.startsWith(kRunFacts)) {
      report.run = JSON.parse(data.message.slice(kRunFacts.length));
    } else if ((type === 'test:pass' || type === 'test:fail') && data.details?.type !== 'suite') {
      ++report.tests;
      if (data.skip !== undefined) {
        ++report.skipped;
      } else if (data.todo !== undefined) {
        ++report.todo;
      } else if (type === 'test:pass') {
        ++report.pass;
      } else if (/** @type {{failureType?: string} | undefined} */ (data.details?.error)?.failureType ===
                 'cancelledByParent') {
        ++report.cancelled;
      } else {
        ++report.fail;
        report.failed.push([...started.slice(0, data.nesting), data.name].join(' > '));
      }
    }
  }
  yield JSON.stringify(report) + '\n';
}
