/**
 * Sheet-level cells that no record covers, and the split of an analysed sheet
 * into one sheet per reporting company.
 */
import { companyNameKey, parseTier } from '../rules/name_keys';
import type { FormField } from './form_types';
import type { AnalysedRecord, AnalysedSheet } from './external_types';

const ORGANISATION_FORMS = new Set(['subcontract', 'organization', 'ledger']);
const OTHER_OWNERS = new Set(['parent', 'prime', 'child', 'common']);

/** The context cells and the cells owned by others than the reporter, once each, that no record cell stands on. */
export function sheetChecks(sheet: AnalysedSheet): FormField[] {
  const used = new Set(sheet.records.flatMap((r) => r.cells.filter((c) => !c.derived).map((c) => c.address)));
  const seen = new Set<string>();
  const namedByRecord = ORGANISATION_FORMS.has(sheet.form) && sheet.records.some((r) => String(r.values.company_name ?? '') !== '');
  const out: FormField[] = [];
  const candidates = [
    ...sheet.contextCells.filter((c) => !(namedByRecord && c.key === 'company_name')),
    ...sheet.cells.filter((c) => c.owner !== undefined && OTHER_OWNERS.has(c.owner)),
  ];
  for (const c of candidates) {
    const id = `${c.address}\u0000${c.key}`;
    if (seen.has(id) || used.has(c.address)) continue;
    seen.add(id);
    out.push(c);
  }
  return out;
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** One analysed sheet per reporting company named by the company records. */
export function splitRecordsByCompany(sheet: AnalysedSheet, keyOf: (name: string) => string = companyNameKey, fallbackName = ''): AnalysedSheet[] {
  const companyRecords = sheet.records.filter((r) => r.kind === 'company' && keyOf(text(r.values.company_name)) !== '');
  const checks = sheetChecks(sheet);
  if (companyRecords.length === 0) return [sheet];
  const companies: { key: string; record?: AnalysedRecord; name: string }[] = [];
  for (const r of companyRecords) {
    const key = keyOf(text(r.values.company_name));
    if (!companies.some((c) => c.key === key)) companies.push({ key, record: r, name: text(r.values.company_name) });
  }
  const tierOne = companyRecords.find((r) => parseTier(text(r.values.tier)) === 1);
  const mainName =
    text(sheet.context.first_company_name) || text(tierOne?.values.company_name) || fallbackName || text(sheet.context.company_name) || companies[0].name;
  let mainKey = keyOf(mainName);
  if (!companies.some((c) => c.key === mainKey)) {
    const needed = checks.some((c) => c.required && text(c.value) === '');
    if (needed && mainKey !== '') companies.unshift({ key: mainKey, name: mainName });
    else mainKey = companies[0].key;
  }
  return companies.map((company) => {
    const isMain = company.key === mainKey;
    const records = sheet.records.filter((r) => {
      const name = text(r.values.company_name);
      return name === '' || keyOf(name) === '' ? isMain : keyOf(name) === company.key;
    });
    const source = company.record?.values ?? {};
    const context = { ...sheet.context };
    context.company_name = company.record ? text(source.company_name) : company.name;
    for (const key of ['tier', 'parent_company_name']) {
      const v = text(source[key]) || text(sheet.context[key]);
      if (v !== '') context[key] = v;
      else delete context[key];
    }
    const checkAddresses = new Set(checks.map((c) => c.address));
    const recordCells = records.flatMap((r) => r.cells);
    return {
      ...sheet,
      records,
      context,
      contextCells: isMain ? sheet.contextCells : sheet.contextCells.filter((c) => !checkAddresses.has(c.address)),
      cells: isMain ? [...recordCells, ...checks] : recordCells,
    };
  });
}
