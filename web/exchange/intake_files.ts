// The intake sheet and the package as files the user picks or saves.
import { getDb } from '../data/connection';
import { todayIso } from '../data/dates';
import { open, save } from '../host/dialog';
import { readFile, stat, writeFile } from '../host/fs';
import { defaultSavePath } from '../core/file_names';
import { scalarText } from './intake_values';
import { readIntakeSheet } from './intake_sheet_read';
import { writeIntakeSheet } from './intake_sheet_write';
import { parsePackageText, type PackageSummary, type SubmissionPackage } from './package';
import { fileNamePart } from './package_db';
import { assertReadableSize } from './workbook_load';

const INTAKE_FILE_FILTER = { name: 'Excel ブック', extensions: ['xlsx'] };
const RETURN_FILE_FILTER = { name: '提出ファイル（.json）／入力用シート（.xlsx）', extensions: ['json', 'xlsx'] };

/** "入力用シート_{project}_{company}_{date}.xlsx"; an empty project part is "工事", a blank company part is left out. */
export function blankIntakeFileName(projectName: string, companyName: string, today: string): string {
  const project = fileNamePart(projectName) || '工事';
  const company = fileNamePart(companyName);
  return `入力用シート_${project}_${company ? `${company}_` : ''}${today}.xlsx`;
}

/** Who asks: the project's company with role 元請, else the own company, else the project's prime contractor. */
async function blankSheetRequester(projectId: number): Promise<{ projectName: string; requester: string }> {
  const db = await getDb();
  const project = (await db.select<Record<string, unknown>>('SELECT * FROM projects WHERE id = $1', [projectId]))[0];
  if (!project) throw new Error('工事が見つかりません');
  const prime = await db.select<{ company_name: string }>(
    "SELECT c.company_name FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 AND pc.role = '元請' ORDER BY pc.id LIMIT 1",
    [projectId],
  );
  const own = await db.select<{ company_name: string }>('SELECT company_name FROM companies WHERE is_own_company = 1 ORDER BY id LIMIT 1');
  const requester = prime[0]?.company_name || own[0]?.company_name || scalarText(project.prime_contractor);
  return { projectName: scalarText(project.project_name), requester };
}

/** An intake sheet without a request for one project; the saved path, or null when cancelled. */
export async function saveBlankIntakeSheet(input: { projectId: number; companyName?: string; note?: string }, now: Date = new Date()): Promise<string | null> {
  const { projectName, requester } = await blankSheetRequester(input.projectId);
  const today = todayIso(now);
  const bytes = await writeIntakeSheet({
    projectName,
    requesterName: requester,
    createdAt: today,
    companyName: input.companyName ?? '',
    note: input.note ?? '',
  });
  const path = await save({
    defaultPath: await defaultSavePath(blankIntakeFileName(projectName, input.companyName ?? '', today)),
    filters: [INTAKE_FILE_FILTER],
  });
  if (path === null) return null;
  await writeFile(path, bytes);
  return path;
}

export interface PickedReturn {
  pkg: SubmissionPackage;
  summary: PackageSummary;
  filePath: string;
  source: 'intake-sheet' | 'package';
  warnings: string[];
}

/**
 * Asks for a returned file and reads it: .xlsx as an intake sheet, anything
 * else as a package file. Null when cancelled; problems are thrown joined by
 * line breaks.
 */
export async function pickReturnFile(): Promise<PickedReturn | null> {
  const picked = await open({ multiple: false, filters: [RETURN_FILE_FILTER] });
  const filePath = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (filePath === null) return null;
  assertReadableSize((await stat(filePath)).size);
  const bytes = await readFile(filePath);
  if (/\.xlsx$/iu.test(filePath)) {
    const read = await readIntakeSheet(bytes);
    if (!read.ok || !read.pkg || !read.summary) throw new Error(read.errors.join('\n'));
    return { pkg: read.pkg, summary: read.summary, filePath, source: 'intake-sheet', warnings: read.warnings };
  }
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new Error('ファイルを読み取れませんでした（JSONとして解析できません）');
  }
  const read = parsePackageText(text);
  if (!read.ok || !read.pkg || !read.summary) throw new Error(read.errors.join('\n'));
  return { pkg: read.pkg, summary: read.summary, filePath, source: 'package', warnings: [] };
}
