// The seven parameters as the page names and shows them: the names every format shows, and each
// value as the plug-in's display text puts it.
export const kParameterNames = ['FrqTarg', 'FrqOSht', 'FrqRate', 'AmpDcy', 'AmpTarg', 'AmpOSht', 'AmpRate'];
export const kParameterSymbols = ['frq_targ', 'frq_osht', 'frq_rate', 'amp_dcy', 'amp_targ', 'amp_osht', 'amp_rate'];
export const kAutomatable = [false, true, true, true, false, true, true];
export const kUpperLimits = [106 / 96, 1, 1, 1, 1, 1, 1];

export function displayText(index, value) {
  return Number.isFinite(value) ? value.toFixed(3) : '';
}
