/**
 * Matching the company names that other prime contractors' forms report with
 * the companies registered here. The folding is looser than the one used to
 * compare names within one workbook: it also drops brackets of every kind.
 */

const LEGAL_WORDS = ['株式会社', '有限会社', '合同会社', '合資会社', '合名会社', '(株)', '(有)', '(同)', '(資)', '(名)'];

/** A company name folded for matching against registered companies. */
export function foldReportedCompanyName(name: string): string {
  let t = String(name ?? '')
    .normalize('NFKC')
    .toLowerCase();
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

/** The members of an analysed sheet that the renaming touches. */
export interface RenamableSheet {
  context: Record<string, string | number>;
  records: { kind: string; values: Record<string, string | number> }[];
}

interface ReportedEntryValues {
  companyName: string;
  tier: string;
  parentCompanyName: string;
}

/** A company reported in imported workbooks, to be matched with a registered one. */
export interface ReportedEntry<S extends RenamableSheet = RenamableSheet> extends ReportedEntryValues {
  sheets: S[];
  matchedCompanyId?: number | null;
  sourceCompanyName?: string;
  itemKey?: string;
  /** The entry's values before it was matched, for undoing the match. */
  candidateOriginal?: ReportedEntryValues;
}

export interface ReportedProjectData {
  primeName: string;
  assignments: readonly { companyId: number; role: string; parentCompanyName: string }[];
}

function same(a: unknown, b: string): boolean {
  return (
    String(a ?? '')
      .normalize('NFKC')
      .trim() === b.normalize('NFKC').trim()
  );
}

function renameSheet<S extends RenamableSheet>(sheet: S, from: string, to: string): S {
  const context = same(sheet.context.company_name, from) ? { ...sheet.context, company_name: to } : sheet.context;
  const records = sheet.records.map((r) =>
    r.kind === 'company' && same(r.values.company_name, from) ? { ...r, values: { ...r.values, company_name: to } } : r,
  );
  return { ...sheet, context, records };
}

function isTierOne(role: string): boolean {
  return /^(?:1|一)次?$/u.test(role.normalize('NFKC').trim());
}

/**
 * Renames a reported company to the registered one it was matched with (or
 * back to what it was before an earlier match), taking tier and parent from
 * the project when the company has exactly one assignment.
 */
export function resolveReportedCompany<S extends RenamableSheet>(
  entries: readonly ReportedEntry<S>[],
  reportedName: string,
  matched: { id: number; name: string } | null,
  project: ReportedProjectData,
): ReportedEntry<S>[] {
  const target = entries.find((e) => same(e.companyName, reportedName));
  if (!target) return [...entries];
  const before = target.candidateOriginal;
  const newName = matched?.name ?? before?.companyName ?? reportedName;
  let tier = before?.tier ?? target.tier;
  let parent = before?.parentCompanyName ?? target.parentCompanyName;
  if (matched) {
    tier = target.tier;
    parent = target.parentCompanyName;
    const assignments = project.assignments.filter((a) => a.companyId === matched.id);
    if (assignments.length === 1) {
      tier = assignments[0].role;
      parent = isTierOne(assignments[0].role) ? project.primeName : assignments[0].parentCompanyName;
    }
  }
  return entries.map((e) => {
    if (e !== target) {
      const renamed = same(e.parentCompanyName, reportedName) ? { ...e, parentCompanyName: newName } : e;
      return renamed;
    }
    const next: ReportedEntry<S> = {
      ...e,
      companyName: newName,
      tier,
      parentCompanyName: parent,
      sheets: e.sheets.map((s) => renameSheet(s, reportedName, newName)),
      matchedCompanyId: matched ? matched.id : null,
      sourceCompanyName: e.sourceCompanyName ?? reportedName,
      itemKey: '',
    };
    if (matched) next.candidateOriginal = before ?? { companyName: e.companyName, tier: e.tier, parentCompanyName: e.parentCompanyName };
    else delete next.candidateOriginal;
    return next;
  });
}

/** One sheet of a matched entry, renamed from the reported name to the entry's name. */
export function remapSheetCompany<S extends RenamableSheet>(sheet: S, entry: Pick<ReportedEntry, 'companyName' | 'sourceCompanyName' | 'matchedCompanyId'>): S {
  if (!entry.sourceCompanyName || entry.matchedCompanyId === null || entry.matchedCompanyId === undefined) return sheet;
  return renameSheet(sheet, entry.sourceCompanyName, entry.companyName);
}
