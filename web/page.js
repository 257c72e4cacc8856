// The page: takes missions from the file button or a drop, hands them one after another to
// the worker (worker.js, started from this page's own text, so that it works from file://),
// reads each mission for the worker as its core asks, and shows each mission's row: the result
// line, the two downloads and the land.
'use strict';

// The progress is shown at most this often (milliseconds), and when the mission is read.
const kProgressInterval = 100;

const codePageKey = 'missionfix.codePage';
const status = document.getElementById('status');
const list = document.getElementById('missions');
const select = document.getElementById('code-page');
const drop = document.getElementById('drop');
const input = document.getElementById('files');

// The code page a Windows in the browser's language would have.
function codePageOfLanguage(language) {
  const tag = (language || '').toLowerCase();
  const base = tag.split('-')[0];
  if (base === 'ja') return 932;
  if (base === 'ko') return 949;
  if (base === 'zh') return /-(tw|hk|mo|hant)/.test(tag) ? 950 : 936;
  if (['ru', 'uk', 'be', 'bg', 'sr', 'mk', 'kk', 'ky', 'tt', 'mn'].includes(base)) return 1251;
  if (['pl', 'cs', 'sk', 'hu', 'sl', 'hr', 'ro', 'bs', 'sq'].includes(base)) return 1250;
  if (base === 'el') return 1253;
  if (['tr', 'az'].includes(base)) return 1254;
  if (['lt', 'lv', 'et'].includes(base)) return 1257;
  return 1252;
}

function rememberedCodePage() {
  try {
    const kept = Number(localStorage.getItem(codePageKey));
    if (missionfixCodePages.some((p) => p.codePage === kept)) return kept;
  } catch (error) {
    // Storage may be refused (a private window, a file:// page in some browsers).
  }
  return codePageOfLanguage(navigator.language);
}

for (const page of missionfixCodePages) {
  const option = document.createElement('option');
  option.value = String(page.codePage);
  option.textContent = page.title;
  select.append(option);
}
select.value = String(rememberedCodePage());
select.addEventListener('change', () => {
  try {
    localStorage.setItem(codePageKey, select.value);
  } catch (error) {
    // Not remembered, then.
  }
});

const workerSource = document.getElementById('worker-source').textContent;
const worker = new Worker(URL.createObjectURL(new Blob([workerSource], {type: 'text/javascript'})));
const rows = new Map();
let nextId = 1;
let waiting = 0;
let done = 0;
let ready = false;

function say(text) {
  status.textContent = text;
}

function mebibytes(bytes) {
  return (bytes / 1048576).toFixed(1) + ' MiB';
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function addRow(file) {
  const id = nextId++;
  const row = element('li', 'mission');
  row.dataset.name = file.name;
  row.append(element('h3', '', file.name));
  const line = element('p', 'line', 'waiting');
  const bar = element('progress');
  bar.hidden = true;
  bar.setAttribute('aria-label', 'Reading ' + file.name);
  row.append(line, bar);
  list.append(row);
  rows.set(id, {row, line, bar, file});
  return id;
}

function download(file) {
  const link = element('a', 'download', 'Download ' + file.name);
  link.href = URL.createObjectURL(file.blob);
  link.download = file.name;
  return link;
}

function showLand(row, picture, name) {
  const figure = element('figure');
  const frame = element('div', 'land');
  const image = element('img');
  image.src = URL.createObjectURL(picture.blob);
  image.alt = 'The land of ' + name + ', 1920 by 696 pixels';
  image.width = 1920;
  image.height = 696;
  frame.append(image);
  const caption = element('figcaption');
  const toggle = element('button', 'full-size', 'Show at full size');
  toggle.type = 'button';
  toggle.setAttribute('aria-pressed', 'false');
  toggle.addEventListener('click', () => {
    const full = frame.classList.toggle('full');
    toggle.setAttribute('aria-pressed', String(full));
    toggle.textContent = full ? 'Fit to the window' : 'Show at full size';
  });
  caption.append(toggle);
  figure.append(frame, caption);
  row.append(figure);
}

function showResult(result) {
  const entry = rows.get(result.id);
  const {row, line, bar, file} = entry;
  bar.hidden = true;
  row.removeAttribute('aria-busy');
  if (result.refused) {
    line.className = 'line refused';
    line.textContent =
      'Not repaired here: ' + file.name + ' is ' + mebibytes(result.refused.size) +
      ' (' + result.refused.size + ' bytes); the page takes missions up to ' +
      mebibytes(result.refused.largest) + '. Use the missionfix program for it.';
    row.dataset.result = 'refused';
  } else {
    line.textContent = result.line;
    const ok = result.line === 'OK!';
    line.className = 'line ' + (ok ? 'ok' : 'fail');
    row.dataset.result = ok ? 'ok' : 'fail';
    if (ok) {
      const links = element('p', 'downloads');
      links.append(download(result.repaired), download(result.picture));
      row.append(links);
      showLand(row, result.picture, file.name);
    } else {
      row.append(element('p', 'hint', 'Nothing to download: the mission could not be repaired.'));
    }
  }
  ++done;
  stopReading(entry);
  entry.file = null;
  if (done === waiting) {
    say('Done: ' + done + (done === 1 ? ' mission.' : ' missions.'));
    waiting = 0;
    done = 0;
  }
}

// The mission's File as a byte stream, read into the buffers the worker lends (worker.js says
// why here): with a reader that fills the buffer itself where the engine has one, else from
// the chunks the engine gives.
function openReading(file) {
  const reading = {reader: null, byob: false, leftover: null, done: false, chain: Promise.resolve(),
                   read: 0, shown: 0};
  try {
    const stream = file.stream();
    try {
      reading.reader = stream.getReader({mode: 'byob'});
      reading.byob = true;
    } catch (error) {
      reading.reader = stream.getReader();
    }
  } catch (error) {
    reading.failure = error;
  }
  return reading;
}

// Fills buffer from the stream's next bytes; answers the buffer (a BYOB read hands over the one
// it is given and gives it back) and how much of it was filled, less only at the end.
async function fill(reading, buffer) {
  if (reading.failure) throw reading.failure;
  const size = buffer.byteLength;
  let filled = 0;
  if (reading.byob) {
    while (filled < size && !reading.done) {
      const {value, done} = await reading.reader.read(new Uint8Array(buffer, filled, size - filled));
      buffer = value ? value.buffer : new ArrayBuffer(size);
      filled += value ? value.byteLength : 0;
      reading.done = done;
    }
    return {buffer, filled};
  }
  const into = new Uint8Array(buffer);
  while (filled < size) {
    if (!reading.leftover || reading.leftover.length === 0) {
      if (reading.done) break;
      const {value, done} = await reading.reader.read();
      reading.done = done;
      reading.leftover = value || null;
      continue;
    }
    const n = Math.min(size - filled, reading.leftover.length);
    into.set(reading.leftover.subarray(0, n), filled);
    reading.leftover = reading.leftover.subarray(n);
    filled += n;
  }
  return {buffer, filled};
}

// The worker's read of a mission: the buffer filled and given back, in the order asked. A read
// that fails gives back a new buffer, the one lent being lost with the read.
function serveRead({id, buffer}) {
  const entry = rows.get(id);
  if (!entry.reading) entry.reading = openReading(entry.file);
  const {reading, bar, file} = entry;
  const size = buffer.byteLength;
  reading.chain = reading.chain.then(async () => {
    let answer;
    try {
      const filled = await fill(reading, buffer);
      answer = {kind: 'piece', id, buffer: filled.buffer, length: filled.filled};
    } catch (error) {
      answer = {kind: 'piece', id, buffer: new ArrayBuffer(size), length: 0, failed: String(error)};
    }
    reading.read += answer.length;
    showProgress(bar, file, reading);
    worker.postMessage(answer, [answer.buffer]);
  });
}

function showProgress(bar, file, reading) {
  const now = performance.now();
  if (now - reading.shown < kProgressInterval && reading.read < file.size) return;
  reading.shown = now;
  bar.hidden = false;
  bar.max = file.size;
  bar.value = reading.read;
  say('Repairing ' + file.name + ': ' + mebibytes(reading.read) + ' of ' +
      mebibytes(file.size) + ' read.');
}

// The mission's stream is let go once its reads are answered.
function stopReading(entry) {
  const reading = entry.reading;
  if (!reading) return;
  entry.reading = null;
  reading.chain.then(() => {
    if (reading.reader && !reading.done) reading.reader.cancel().catch(() => {});
  });
}

worker.onmessage = (event) => {
  const message = event.data;
  if (message.kind === 'read') {
    serveRead(message);
  } else if (message.kind === 'ready') {
    ready = true;
    document.getElementById('largest').textContent = (message.largest / 1048576) + ' MiB';
    if (waiting === done) say('Ready. Choose or drop missions.');
  } else if (message.kind === 'failed') {
    say('The page could not start its repair code: ' + message.message);
  } else if (message.kind === 'result') {
    showResult(message);
  }
};
worker.onerror = (event) => {
  say('The page could not start its repair code: ' + (event.message || 'unknown error'));
};

function take(files) {
  const codePage = Number(select.value);
  for (const file of files) {
    const id = addRow(file);
    rows.get(id).row.setAttribute('aria-busy', 'true');
    ++waiting;
    worker.postMessage({kind: 'mission', id, name: file.name, size: file.size, codePage});
  }
  if (files.length > 0) {
    say('Repairing ' + (waiting - done) + (waiting - done === 1 ? ' mission…' : ' missions…'));
  }
}

input.addEventListener('change', () => {
  take(Array.from(input.files));
  input.value = '';
});
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  take(Array.from(event.dataTransfer.files));
});
// A file dropped beside the zone is taken too, instead of the browser opening it.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  if (!drop.contains(event.target)) {
    event.preventDefault();
    take(Array.from(event.dataTransfer.files));
  }
});
