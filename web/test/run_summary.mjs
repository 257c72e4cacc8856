// @ts-check
// One run's line of the summary scripts/test-web.sh prints, read from the run's report
// (run_report.mjs), never from what the tests print: what ran under what, where the page came
// from, and the counts. Exits 1, saying why, when the run failed or cannot be shown to have
// passed: no report or an empty one (the run did not start, or ended before its runner did), no
// facts of the run in it, facts other than those asked for, no test run, a test failed or
// cancelled, or the run's exit status not 0.
//
//   node run_summary.mjs REPORT STATUS [KEY=VALUE...]
//
// STATUS is the run's exit status; each KEY=VALUE is a fact the run must have told (engine=firefox
// from=http).
import fs from 'node:fs';

const [file, status, ...expected] = process.argv.slice(2);

/** @returns {{report?: import('./run_report.mjs').Report, why?: string}} */
function read() {
  try {
    const text = fs.readFileSync(file, 'utf8');
    return text.trim() === '' ? {why: `an empty report, ${file}: the run ended before its runner did`} :
      {report: JSON.parse(text)};
  } catch (error) {
    const {code, message} = /** @type {NodeJS.ErrnoException} */ (error);
    return {why: `no report, ${file}: the run did not start (${code ?? message})`};
  }
}

/**
 * @param {string} line
 * @param {boolean} passed
 * @returns {never}
 */
function ended(line, passed) {
  console.log(line);
  process.exit(passed ? 0 : 1);
}

const {report, why} = read();
if (!report) ended(`did not start or did not end: ${why}; exit status ${status}`, false);

const counts = [`${report.pass} passed`, `${report.fail} failed`, `${report.skipped} skipped`];
if (report.cancelled > 0) counts.push(`${report.cancelled} cancelled`);
if (report.todo > 0) counts.push(`${report.todo} to do`);
const shown = report.failed.slice(0, 3).join('; ') + (report.failed.length > 3 ? '; …' : '');
const tally = counts.join(', ') + (report.failed.length > 0 ? ` (failed: ${shown})` : '');

const {run} = report;
if (!run) ended(`did not start: its report names nothing that ran; ${tally}; exit status ${status}`, false);
const page = run.from === undefined ? '' :
  `, the page from ${run.from === 'file' ? 'file://' : new URL(String(run.url)).origin}`;
const under = `${run.name} ${run.version} (${run.executable})${page}`;

const problems = expected.flatMap((pair) => {
  const [key, value] = pair.split(/=(.*)/s);
  return String(run[key]) === value ? [] : [`${key} ${run[key]}, not ${value}`];
});
if (report.tests === 0) problems.push('no test ran');
if (report.fail + report.cancelled > 0) problems.push('tests failed');
if (status !== '0') problems.push(`exit status ${status}`);
ended(`${under}: ${tally}` + (problems.length > 0 ? `; FAILED: ${problems.join(', ')}` : ''),
      problems.length === 0);
