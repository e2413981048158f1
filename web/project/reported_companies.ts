/**
 * Matching the company names that other prime contractors' forms report with
 * the companies registered here. The folding is looser than the one used to
 * compare names within one workbook: it also drops brackets of every kind.
 */

const LEGAL_WORDS = ['株式会社', '有限会社', '合同会社', '合資会社', '合名会社', '(株)', '(有)', '(同)', '(資)', '(名)'];

/** A company name folded for matching against registered companies. */
export function foldReportedCompanyName(name: string): string {
  let t = String(name ?? '').normalize('NFKC').toLowerCase();
  for (const w of LEGAL_WORDS) t = t.split(w).join('');
  return t.replace(/[\s()【】[\]「」『』]/gu, '');
}

export interface RegisteredCompanyLike {
  id: number;
  name: string;
}

/** Registered companies whose folded name equals the reported one; none for very short or numeric names. */
export function findCompaniesByName<C extends RegisteredCompanyLike>(name: string, companies: readonly C[]): C[] {
  const key = foldReportedCompanyName(name);
  if ([...key].length < 3 || /^\d+$/.test(key)) return [];
  return companies.filter((c) => foldReportedCompanyName(c.name) === key);
}
