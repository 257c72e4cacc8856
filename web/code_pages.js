// The ANSI code pages the page offers, and their tables, made in the browser from its own
// decoders of the same names (the Encoding standard's windows-125x, shift_jis, gbk, euc-kr and
// big5). A character goes into a page only when bytes of the page decode to it alone, as
// Windows converts names (WC_NO_BEST_FIT_CHARS: an exact round trip or nothing, never a
// lookalike). Where bytes of two places decode to one character, the one Windows writes is
// kept. Where the decoders know more than Windows' page, that part is left out.
//
// A table has an entry for every character of the Basic Multilingual Plane: 0 when the page
// lacks it, a byte below 0x100, else the lead byte times 0x100 plus the trail byte.
'use strict';

const missionfixCodePages = [
  {codePage: 1252, label: 'windows-1252', title: 'Western (1252)'},
  {codePage: 1250, label: 'windows-1250', title: 'Central European (1250)'},
  {codePage: 1251, label: 'windows-1251', title: 'Cyrillic (1251)'},
  {codePage: 1253, label: 'windows-1253', title: 'Greek (1253)'},
  {codePage: 1254, label: 'windows-1254', title: 'Turkish (1254)'},
  {codePage: 1257, label: 'windows-1257', title: 'Baltic (1257)'},
  {codePage: 932, label: 'shift_jis', title: 'Japanese (932)', doubleByte: true},
  {codePage: 936, label: 'gbk', title: 'Simplified Chinese (936)', doubleByte: true},
  {codePage: 949, label: 'euc-kr', title: 'Korean (949)', doubleByte: true},
  {codePage: 950, label: 'big5', title: 'Traditional Chinese (950)', doubleByte: true},
];

// Which bytes of a double-byte page Windows holds, beyond what the decoders tell.
const missionfixDoubleByteRules = {
  // Rows 0xED and 0xEE repeat, for NEC's machines, characters of rows 0xFA to 0xFC; Windows
  // writes those characters in the later rows.
  932: {laterLeads: [0xed, 0xee]},
  // Windows' page 936 is GBK, and the decoder GB18030's, whose two-byte part is GBK with the
  // euro sign at 0x80, as in Windows' page. At these places Windows' page holds characters of
  // private use, to which GB18030 later gave others (vertical forms, ḿ, ǹ, ideographic
  // description characters, radicals and ideographs of extension A): the decoder's character
  // there is kept only when it is of private use too, as Windows writes none of the others.
  // Found by comparing with the Windows program under wine (scripts/compare-web-codepages.sh).
  936: {
    privateUseOnly: [[0xa6d9, 0xa6df], [0xa6ec, 0xa6ed], [0xa6f3, 0xa6f3], [0xa8bc, 0xa8bc],
                     [0xa8bf, 0xa8bf], [0xa989, 0xa995], [0xfe50, 0xfea0]],
  },
  949: {},
  // Windows' page 950 is Big5 with the ETEN additions of row 0xF9; the decoder adds Hong Kong's
  // characters below 0xA140, from 0xC6A1 to 0xC8FE and above 0xF9FE, which Windows' page gives
  // to the user's own characters. Six characters stand in two places; Windows writes the later.
  950: {
    keep: (lead, trail) => {
      const place = lead * 0x100 + trail;
      return lead >= 0xa1 && lead <= 0xf9 && !(place >= 0xc6a1 && place <= 0xc8fe);
    },
    later: [0x2550, 0x255e, 0x2561, 0x256a, 0x5341, 0x5345],
  },
};

function missionfixCodePageTable(codePage) {
  const page = missionfixCodePages.find((p) => p.codePage === codePage);
  const decoder = new TextDecoder(page.label);
  const table = new Uint16Array(0x10000);
  const one = (bytes) => {
    const text = decoder.decode(bytes);
    if (text.length !== 1 || text === '\ufffd') return -1;
    const unit = text.charCodeAt(0);
    return unit >= 0xd800 && unit <= 0xdfff ? -1 : unit;
  };
  for (let byte = 1; byte < 0x100; ++byte) {
    const unit = one(Uint8Array.of(byte));
    if (unit > 0 && table[unit] === 0) table[unit] = byte;
  }
  if (!page.doubleByte) return table;

  const rules = missionfixDoubleByteRules[codePage];
  const laterLeads = rules.laterLeads || [];
  const later = new Set(rules.later || []);
  const privateUseOnly = (place, unit) => (rules.privateUseOnly || []).some(
    ([first, last]) => place >= first && place <= last) && !(unit >= 0xe000 && unit <= 0xf8ff);
  const leads = [];
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    if (!laterLeads.includes(lead)) leads.push(lead);
  }
  leads.push(...laterLeads);
  const pair = new Uint8Array(2);
  for (const lead of leads) {
    // A single byte that the decoder reads as a character is no lead byte.
    if (one(Uint8Array.of(lead)) > 0) continue;
    pair[0] = lead;
    for (let trail = 0x40; trail <= 0xfe; ++trail) {
      if (rules.keep && !rules.keep(lead, trail)) continue;
      pair[1] = trail;
      const unit = one(pair);
      if (unit < 0x80 || privateUseOnly(lead * 0x100 + trail, unit)) continue;
      if (table[unit] === 0 || later.has(unit)) table[unit] = lead * 0x100 + trail;
    }
  }
  return table;
}
