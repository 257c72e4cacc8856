// @ts-check
// The page's session (web/page/session.js) over its queue of calls into the worker
// (core_worker.js) and the mission's reading (reading.js), in node, with a fake worker
// (fake_worker.mjs) in place of the browser's: the flows a user can run at once, made to overlap
// on purpose (a run held at a point of its own, the page's answers to its reads held back), and
// the ways a worker fails.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {afterEach, describe, test} from 'node:test';
import {CoreWorker} from '../../page/core_worker.js';
import {Readings} from '../../page/reading.js';
import {Session, kPictureBytes, kShortList} from '../../page/session.js';
import {FakeWorkers, Gate, kNotHeld} from './fake_worker.mjs';

/** @typedef {import('../../page/session.js').Entry} Entry */
/** @typedef {import('../../page/session.js').Repaired} Repaired */

/** @type {FakeWorkers[]} the workers of each test, ended after it so that node can exit */
const opened = [];
afterEach(() => {
  for (const workers of opened.splice(0)) {
    for (const worker of workers.all) worker.pagePort.terminate();
  }
});

/**
 * A session over fake workers, with the page's answers to reads held while `hold` says so, and
 * Download all's zip made when the test says; its outputs where `sink` says, `memory` bytes of
 * them held in memory at most, a clock of the test's own (`clock.now`), and what is kept of
 * files offered bounded by `keeping`. An output is read back as the browser would, failing for
 * one the fake worker made as not held.
 * @param {{sink?: string, memory?: number, keeping?: {bound: number, window: number}}} [options]
 */
function sessionOver({sink = 'blob', memory, keeping} = {}) {
  const workers = new FakeWorkers();
  workers.sink = sink;
  const clock = {now: 0};
  opened.push(workers);
  const readings = new Readings();
  /** @type {(() => void)[]} */
  const held = [];
  const control = {
    /** @type {(read: {run: number, offset: number}) => boolean} */
    hold: () => false,
    /** The answers held, sent on in the order asked. */
    release() {
      const kept = held.splice(0);
      for (const send of kept) send();
      return kept.length;
    },
    held,
  };
  const core = new CoreWorker({
    makeWorker: workers.make,
    startArgs: async (files) => ({...files, codePage: 1252}),
    handlers: {
      read: (/** @type {any} */ read) => {
        const answer = readings.serve(read);
        if (!control.hold(read)) return answer;
        return new Promise((resolve, reject) => held.push(() => answer.then(resolve, reject)));
      },
    },
  });
  /** @type {{url: string, name: string}[]} */
  const offered = [];
  /** @type {Set<string>} */
  const revoked = new Set();
  let made = 0;
  /** @type {{files: import('../../page/session.js').Output[], finish: (blob: Blob) => void,
   *           fail: (error: Error) => void}[]} */
  const zips = [];
  const session = new Session({
    core, readings,
    makeZip: (files) => new Promise((resolve, reject) => zips.push({files, finish: resolve, fail: reject})),
    offer: (url, name) => offered.push({url, name}),
    addresses: {create: () => `blob:test/${++made}`, revoke: (url) => revoked.add(url)},
    now: () => clock.now, memory, keeping,
    readBack: async (blob) => {
      if (await blob.text() === kNotHeld) throw new DOMException('The requested file could not be read', 'NotReadableError');
    },
  });
  return {session, core, workers, control, offered, revoked, zips, clock};
}

/**
 * A mission of `size` bytes, each byte its offset (mod 251), so that a piece out of place shows.
 * @param {string} name
 * @param {number} [size]
 */
function mission(name, size = 20) {
  return new File([Uint8Array.from({length: size}, (_, i) => i % 251)], name);
}

/**
 * Until the session has no mission waiting or at work.
 * @param {Session} session
 */
async function settled(session) {
  for (let turns = 0; ; ++turns) {
    const {toDo} = session.tally();
    if (toDo === 0 && !session.pumping) return;
    if (turns > 2000) throw new Error(`the session did not settle: ${toDo} to do`);
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
}

/** @param {() => boolean} condition */
async function until(condition) {
  for (let turns = 0; !condition(); ++turns) {
    if (turns > 2000) throw new Error('waited too long');
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
}

/** @param {Entry} entry */
function outcomeOf(entry) {
  assert.ok(entry.outcome && !('refused' in entry.outcome), `${entry.file.name} was repaired or failed`);
  return /** @type {Repaired} */ (entry.outcome);
}

/** @param {Entry} entry */
async function copyOf(entry) {
  const outputs = outcomeOf(entry).outputs ?? [];
  return new Uint8Array(await outputs[0].blob.arrayBuffer());
}

/** @param {File} file */
async function bytesOf(file) {
  return new Uint8Array(await file.arrayBuffer());
}

describe('the session repairs missions one after another', () => {
  test('each in the code page it was given, its copy the bytes it read', async () => {
    const {session, workers} = sessionOver();
    const [first] = session.add([mission('a.dat', 10)], {codePage: 1252});
    const [second] = session.add([mission('b.dat', 30)], {codePage: 1251});
    await settled(session);
    assert.deepEqual([first.state, second.state], ['ok', 'ok']);
    assert.deepEqual([outcomeOf(first).codePage, outcomeOf(second).codePage], [1252, 1251]);
    assert.deepEqual(await copyOf(first), await bytesOf(first.file));
    assert.deepEqual(await copyOf(second), await bytesOf(second.file));
    assert.equal(workers.all.length, 1, 'one worker repaired both');
    assert.equal(workers.enteredTwice, false);
  });

  test('a mission too large is refused without a run', async () => {
    const {session} = sessionOver();
    const [large] = session.add([mission('large.dat', 1001)], {codePage: 1252});
    await settled(session);
    assert.equal(large.state, 'refused');
    assert.deepEqual(large.outcome, {refused: {size: 1001, largest: 1000}});
  });

  test(`past ${kShortList} missions the list is compact until Clear`, async () => {
    const {session} = sessionOver();
    session.add(Array.from({length: kShortList}, (_, i) => mission(`m${i}.dat`)), {codePage: 1252});
    assert.equal(session.compact, false);
    session.add([mission('one-more.dat')], {codePage: 1252});
    assert.equal(session.compact, true);
    session.clear();
    assert.equal(session.compact, false);
  });
});

describe('flows that overlap', () => {
  test('a folder taken while a mission is repaired waits for the repair, which keeps its code page', async () => {
    const {session, workers} = sessionOver();
    const beforeName = new Gate();
    workers.plans.push({beforeName});
    const [working] = session.add([mission('working.dat')], {codePage: 1252});
    await beforeName.reached;
    // The folder's names are asked in another code page while the run is suspended in the core.
    const listing = Promise.resolve({files: [mission('hill.dat'), mission('hill.dat._at'), mission('hill.dat.bmp')],
                                     folders: 2});
    const taken = session.takeFolder('maps', listing, Promise.resolve(null), 1251);
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.deepEqual(workers.last.log, ['repair 1 in 1252'], 'nothing entered the core during the repair');
    assert.equal(session.notes[0].state, 'reading');
    beforeName.open();
    await taken;
    await settled(session);
    assert.equal(workers.enteredTwice, false);
    assert.equal(outcomeOf(working).codePage, 1252, 'the NAME chunk is written in the run\'s own code page');
    assert.deepEqual(workers.last.log, ['repair 1 in 1252', 'names 1251 in 1252', 'repair 2 in 1251']);
    const [note] = session.notes;
    assert.deepEqual({state: note.state, missions: note.missions, folders: note.folders, made: note.made},
                     {state: 'taken', missions: 1, folders: 2, made: 2});
    const folderEntry = session.list()[1];
    assert.equal(folderEntry.file.name, 'hill.dat');
    assert.equal(outcomeOf(folderEntry).codePage, 1251);
  });

  test('a folder whose listing fails says why, and the session goes on', async () => {
    const {session} = sessionOver();
    await session.takeFolder('gone', Promise.reject(new Error('A requested file or directory could not be found.')),
                             Promise.resolve(null), 1252);
    assert.deepEqual({state: session.notes[0].state, message: session.notes[0].message},
                     {state: 'failed', message: 'A requested file or directory could not be found.'});
    const [entry] = session.add([mission('after.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(entry.state, 'ok');
  });

  test('Clear while reads are out ends the worker; the late answers change nothing', async () => {
    const {session, workers, control} = sessionOver();
    control.hold = ({offset}) => offset > 0;
    const afterFirstRead = new Gate();
    workers.plans.push({afterFirstRead});
    session.add([mission('cleared.dat', 40)], {codePage: 1252});
    await afterFirstRead.reached;
    await until(() => control.held.length > 0);
    const first = workers.last;
    session.clear();
    assert.equal(session.entries.size, 0);
    await until(() => first.terminated);
    assert.equal(first.closeAsked, true, 'the worker at work is asked to close, and closes');
    await until(() => workers.all.length === 2 && workers.last.started !== null);
    assert.deepEqual(workers.last.started?.kept, [], 'nothing was offered: nothing is kept');
    assert.equal(workers.last.started?.emptied, true, 'the next worker empties the page\'s folder');
    control.hold = () => false;
    assert.ok(control.release() > 0);
    afterFirstRead.open();
    const [next] = session.add([mission('next.dat')], {codePage: 1252});
    await settled(session);
    assert.deepEqual(session.list(), [next]);
    assert.equal(next.state, 'ok');
    assert.deepEqual(await copyOf(next), await bytesOf(next.file));
  });

  test('Repair again while the earlier run\'s reads are out: its answers never reach the new run', async () => {
    const {session, workers, control} = sessionOver();
    // The first run ends after 8 bytes with reads asked ahead, whose answers are held.
    workers.plans.push({readOnly: 8, ahead: 4});
    control.hold = ({offset}) => offset >= 8;
    const [entry] = session.add([mission('Карта.dat', 40)], {codePage: 1252});
    await settled(session);
    assert.equal(entry.state, 'ok');
    const firstRun = entry.run;
    assert.ok(control.held.length > 0, 'the first run ended with reads still out');
    const late = control.held.length;
    control.hold = ({offset}) => offset >= 4;
    session.repairAgain(entry.id, 1251);
    await until(() => control.held.length > late);
    // The first run's answers go on while the second run reads.
    control.hold = () => false;
    control.release();
    await settled(session);
    assert.equal(entry.state, 'ok');
    assert.equal(outcomeOf(entry).codePage, 1251);
    assert.deepEqual(await copyOf(entry), await bytesOf(entry.file), 'the copy is the second run\'s own bytes');
    assert.ok(workers.last.forgotten.some((runs) => runs.includes(firstRun)), 'the first run\'s files are let go');
  });

  test('Download all, then Clear before the zip is made: nothing is offered', async () => {
    const {session, zips, offered} = sessionOver();
    session.add([mission('a.dat'), mission('b.dat')], {codePage: 1252});
    await settled(session);
    const making = session.downloadAll();
    assert.equal(session.zip.state, 'making');
    assert.equal(zips.length, 1);
    assert.deepEqual(zips[0].files.map((file) => file.name), ['a.dat._at', 'a.dat.bmp', 'b.dat._at', 'b.dat.bmp']);
    session.clear();
    zips[0].finish(new Blob(['zip']));
    await making;
    assert.deepEqual(offered, []);
    assert.equal(session.zip.state, 'none');
  });

  test('a zip made is offered once; leaving still asks, for the browser never says the zip was saved whole', async () => {
    const {session, zips, offered} = sessionOver();
    session.add([mission('a.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(session.somethingToLose(), true);
    const making = session.downloadAll();
    // A second Download all while the first is made is the first.
    await session.downloadAll();
    assert.equal(zips.length, 1);
    zips[0].finish(new Blob(['zip']));
    await making;
    assert.equal(offered.length, 1);
    assert.match(offered[0].name, /^missionfix-\d{4}-\d\d-\d\d-\d{4}\.zip$/);
    assert.deepEqual(session.zip, {state: 'made', name: offered[0].name, files: 2, size: 3});
    assert.equal(session.somethingToLose(), true);
  });

  test('Clear lets every address of the session go', async () => {
    const {session, revoked, zips} = sessionOver();
    const [entry] = session.add([mission('a.dat')], {codePage: 1252});
    await settled(session);
    const outputs = outcomeOf(entry).outputs ?? [];
    const addresses = outputs.map((output) => session.addressOf(output.blob));
    assert.equal(session.addressOf(outputs[0].blob), addresses[0], 'one address a file');
    const making = session.downloadAll();
    zips[0].finish(new Blob(['zip']));
    await making;
    session.clear();
    for (const url of [...addresses, 'blob:test/3']) assert.ok(revoked.has(url), `${url} let go`);
  });
});

describe('a worker that fails', () => {
  const failures = [
    {how: /** @type {const} */ ('told'), what: 'a failure it tells of (a rejected promise, a trap as the core resumes)',
     line: 'FAIL:Out of memory', kind: 'memory'},
    // Nothing said: a read error while the mission was still being read.
    {how: /** @type {const} */ ('error-event'), what: 'an error event the page hears, and nothing said',
     line: 'FAIL:Stream read error', kind: 'page'},
    {how: /** @type {const} */ ('answer'), what: 'the run\'s call answered with the failure (a sink that cannot close)',
     line: 'FAIL:Stream write error', kind: 'write'},
  ];
  for (const {how, what, line, kind} of failures) {
    test(`${what}: the row ends in the program's words, and a new worker repairs the next`, async () => {
      const {session, workers} = sessionOver();
      workers.plans.push({fail: how});
      const [failed, next] = session.add([mission('faulty.dat'), mission('next.dat')], {codePage: 1252});
      await settled(session);
      assert.equal(failed.state, 'fail');
      assert.deepEqual({line: outcomeOf(failed).line, kind: outcomeOf(failed).kind}, {line, kind});
      assert.equal(next.state, 'ok');
      assert.equal(workers.all.length, 2);
      assert.equal(workers.all[0].terminated, true, 'the failed worker is ended');
      assert.ok(workers.all[1].forgotten.some((runs) => runs.includes(failed.run)), 'the failed run\'s files go');
    });
  }

  test('Clear before the first worker has started: the page is ready on the next', async () => {
    const {session, workers} = sessionOver();
    session.clear();
    await until(() => session.ready !== null || session.startFailure !== null);
    assert.equal(session.startFailure, null, 'the page did not fail to start');
    assert.equal(workers.all.length, 2);
    const [entry] = session.add([mission('after.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(entry.state, 'ok');
  });

  test('a worker that never answers holds nothing up past Clear', async () => {
    const {session, workers} = sessionOver();
    const afterFirstRead = new Gate();
    workers.plans.push({afterFirstRead});
    session.add([mission('stuck.dat')], {codePage: 1252});
    await afterFirstRead.reached;
    session.clear();
    const [next] = session.add([mission('next.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(next.state, 'ok');
  });

  test('a call queued before Clear is not made on the worker after it', async () => {
    const {session, workers} = sessionOver();
    session.add([mission('cleared.dat')], {codePage: 1252});
    session.clear();
    const [next] = session.add([mission('next.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(next.state, 'ok');
    assert.deepEqual(workers.all.map((worker) => worker.log), [[], [`repair ${next.run} in 1252`]]);
  });
});

/** @param {Entry} entry */
function outputsOf(entry) {
  return outcomeOf(entry).outputs ?? [];
}

describe('what the browser holds of the outputs', () => {
  test('a row whose outputs the browser does not hold fails; the session then keeps within what it held, and a mission alone is always tried', async () => {
    const {session, workers} = sessionOver({sink: 'blob'});
    const [kept] = session.add([mission('kept.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(kept.state, 'ok');
    workers.plans.push({notHeld: true});
    const [refused, after] = session.add([mission('refused.dat'), mission('after.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(refused.state, 'fail', 'no OK! for files the browser does not hold');
    assert.deepEqual([outcomeOf(refused).line, outcomeOf(refused).kind], ['FAIL:Stream write error', 'held']);
    assert.equal(outcomeOf(refused).outputs, undefined, 'nothing offered of it');
    assert.ok(workers.last.forgotten.some((runs) => runs.includes(refused.run)), 'its files let go');
    const held = outputsOf(kept).reduce((sum, output) => sum + output.blob.size, 0);
    assert.equal(session.memoryLimit, held, 'what the browser held is what it holds');
    assert.equal(after.state, 'refused', 'the next is refused before its run, not lost after it');
    assert.deepEqual(after.outcome, {refused: {size: 20, largest: 1000, held, limit: held}});
    assert.equal(session.tally().counts.ok, 1);
    session.clear();
    const [alone] = session.add([mission('alone.dat')], {codePage: 1252});
    await settled(session);
    assert.equal(alone.state, 'ok', 'tried alone after Clear');
  });

  const budget = kPictureBytes + 100;
  const cases = [
    {sink: 'stored', what: 'past the budget, into the store on disk', second: 'ok', stored: true, inMemory: false},
    {sink: 'blob', what: 'past the limit, refused where there is no store', second: 'refused', stored: false},
    {sink: 'private', what: 'never, where the outputs are private files', second: 'ok', stored: false, inMemory: false},
  ];
  for (const c of cases) {
    test(`outputs go to memory until they would pass ${budget} bytes; then ${c.what}`, async () => {
      const {session, workers} = sessionOver({sink: c.sink, memory: budget});
      const [first, second] = session.add([mission('first.dat', 60), mission('second.dat', 60)], {codePage: 1252});
      await settled(session);
      assert.equal(first.state, 'ok');
      assert.equal(outcomeOf(first).inMemory, c.sink !== 'private');
      assert.equal(second.state, c.second);
      assert.deepEqual(workers.last.stored, c.stored ? [second.run] : [], 'the runs asked to be stored');
      if (c.second === 'ok') assert.equal(outcomeOf(second).inMemory, c.inMemory);
    });
  }
});

describe('files offered for saving', () => {
  test('Clear and Repair again let a row go at once; its files stay while the browser may be saving them', async () => {
    const {session, workers, zips} = sessionOver({sink: 'private'});
    const [clicked, zipped, untouched] = session.add([mission('clicked.dat'), mission('zipped.dat'), mission('untouched.dat')],
                                                     {codePage: 1252});
    await settled(session);
    const runs = [clicked.run, zipped.run, untouched.run];
    session.markOffered(outputsOf(clicked)[0].blob);
    session.repairAgain(untouched.id, 1251);
    session.repairAgain(clicked.id, 1251);
    await settled(session);
    const forgotten = () => workers.last.forgotten.flat();
    assert.ok(forgotten().includes(runs[2]), 'a run never offered goes at once');
    assert.ok(!forgotten().includes(runs[0]), 'a run whose download was clicked stays');
    // The zip holds every row's files of now: the second runs of the two repaired again.
    const making = session.downloadAll();
    zips[0].finish(new Blob(['zip']));
    await making;
    const [secondClicked, secondUntouched] = [clicked.run, untouched.run];
    session.clear();
    assert.equal(session.entries.size, 0, 'the rows go at once');
    await until(() => workers.all.length === 2 && workers.last.started !== null);
    assert.deepEqual(workers.last.started?.kept.sort((a, b) => a - b),
                     [runs[0], runs[1], secondClicked, secondUntouched].sort((a, b) => a - b),
                     'the next worker keeps the files offered');
    assert.equal(workers.last.started?.emptied, true, 'and empties the rest');
  });

  test('what is kept stays bounded: past the bound, the oldest offered long enough ago go', async () => {
    const {session, workers, clock} = sessionOver({sink: 'private', keeping: {bound: 100, window: 1000}});
    /** @param {string} name @param {number} size */
    const offeredOne = async (name, size) => {
      const [entry] = session.add([mission(name, size)], {codePage: 1252});
      await settled(session);
      for (const output of outputsOf(entry)) session.markOffered(output.blob);
      return entry;
    };
    const old = await offeredOne('old.dat', 60);
    assert.equal(old.run, 1);
    clock.now = 500;
    const recent = await offeredOne('recent.dat', 60);
    session.repairAgain(old.id, 1251);
    session.repairAgain(recent.id, 1251);
    assert.deepEqual(session.kept.map((kept) => kept.run), [1, 2], 'both kept: over the bound, but too recent');
    clock.now = 1200;
    const [third] = session.add([mission('third.dat', 60)], {codePage: 1252});
    await settled(session);
    session.markOffered(outputsOf(third)[0].blob);
    const thirdRun = third.run;
    session.repairAgain(third.id, 1251);
    await settled(session);
    assert.deepEqual(session.kept.map((kept) => kept.run), [2, thirdRun], 'the oldest gone, the others kept');
    assert.ok(workers.last.forgotten.flat().includes(1), 'the oldest, offered over the window ago, goes');
    assert.ok(!workers.last.forgotten.flat().includes(2), 'one offered within the window stays');
  });

  test('a download clicked is no file saved: leaving asks until the rows are cleared or written into their folder', async () => {
    const {session} = sessionOver();
    const [entry] = session.add([mission('a.dat')], {codePage: 1252});
    await settled(session);
    for (const output of outputsOf(entry)) session.markOffered(output.blob);
    assert.equal(session.somethingToLose(), true);
    session.clear();
    assert.equal(session.somethingToLose(), false);
  });
});
