// Text clean-ups of the master-data forms.

/** Pasted tabs and line breaks in a one-line field become blanks. */
export function oneLine(value: string): string {
  return value.replace(/[\t\r\n]+/g, ' ');
}

/** Full-width digits and the dashes people type in numbers become ASCII (phone, FAX, postal code, ids, amounts). */
export function foldFieldText(value: string): string {
  return value
    .replace(/[０-９]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xff10 + 0x30))
    .replace(/[－ー―‐−–—]/g, '-')
    .trim();
}
