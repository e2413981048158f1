/**
 * Spreadsheet-cell text functions shared by every reader of workbooks
 * (intake sheets, other prime contractors' forms, template analysis).
 *
 * They accept the value of an ExcelJS cell, but are typed loosely on purpose:
 * values read back from stored JSON or produced by other libraries take the
 * same road and must never throw.
 */

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/** "YYYY-MM-DD" from the UTC parts: ExcelJS hands out serial dates as UTC midnights. */
function utcDateText(d: Date): string {
  if (Number.isNaN(d.getTime())) return '';
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}`;
}

function rawText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) return utcDateText(value);
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') {
    return String(value);
  }
  if (typeof value === 'object') {
    const v = value as Record<string, unknown>;
    if (Array.isArray(v.richText)) {
      return v.richText.map((run) => (run && typeof run === 'object' ? rawText((run as { text?: unknown }).text) : '')).join('');
    }
    // Formula cells (plain or shared) show their cached result, never the formula.
    if ('formula' in v || 'sharedFormula' in v) return rawText(v.result);
    // Hyperlinks and other text-bearing objects; a hyperlink's text may itself be rich text.
    if ('text' in v) return rawText(v.text);
    // Error values (#N/A …) and unknown objects carry no readable content.
    return '';
  }
  return '';
}

/** Trimmed display text of a cell value; empty text for null, errors and unknown objects. */
export function cellText(value: unknown): string {
  return rawText(value).trim();
}

/**
 * Comparison key of a label cell: the cell text, NFKC-normalised, without any
 * white space or asterisks (forms mark required labels with ＊ or *).
 */
export function labelKey(value: unknown): string {
  return cellText(value)
    .normalize('NFKC')
    .replace(/[\s＊*]/gu, '');
}
