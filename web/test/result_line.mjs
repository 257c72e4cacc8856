// @ts-check
// The line that ends a run of the program on one mission, as its console shows it: "OK!", or
// the "FAIL:" line among the failure lines; "(none)" when the output holds neither. The page's
// rows show the same line.
/** @param {string} stdout */
export function resultLineOf(stdout) {
  const lines = stdout.split('\r\n');
  return lines.find((line) => line === 'OK!' || line.startsWith('FAIL:')) ?? '(none)';
}
