// Registering a prime's forms and saving the filled copies through the real
// test host and its queued dialogs; the files are read back by Python
// (hashlib, openpyxl), the stored requests by SQL.
import { execFileSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { runExclusive } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { queueDialogAnswers, startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { seedRequestProject, type RequestProject } from '../exchange/testing/request_project';
import { uniqueName } from '../data/testing/seed';
import { NO_PROJECT_DATA } from '../exchange/prime_form_fill';
import { foreignFixture } from '../exchange/testing/foreign_fixtures';
import { TEMPLATE_TOO_LARGE, chooseWriteTemplates, templateFromBytes } from '../exchange/write_templates';
import { saveWriteState, updateWriteState } from '../exchange/write_state';
import { XLS_REFUSED } from '../exchange/external_workbook';
import { FOLDER_TOO_DEEP, NOTHING_TO_WRITE, planForeignOutput, prepareDownstreamIntake, saveForeignOutput } from './prime_form_output';

const PYTHON = '/usr/bin/python3';
const TODAY = '2026-06-01';
const MIB = 1024 * 1024;
let h: FreshHost;
let p: RequestProject;
let dir = '';

beforeAll(async () => {
  h = await startFreshHost();
  p = await seedRequestProject();
  dir = join(h.host.home, 'forms');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, '元請様式.xlsx'), foreignFixture('prime_blank.xlsx'));
  const db = await getDb();
  const checklist = [{ title: '作業員名簿', key: '', first: true, all: true, viewpoint: '', note: '', source: '', companyChoices: {} }];
  await db.execute('UPDATE projects SET foreign_checklist_json = $1, prime_contractor = $2 WHERE id = $3', [
    JSON.stringify(checklist),
    '元請建設株式会社',
    p.projectId,
  ]);
});

afterAll(async () => {
  await h?.stop();
});

/** A copy of the blank prime form padded with a stored member to exactly `size` bytes. */
function paddedForm(path: string, size: number): void {
  writeFileSync(path.replace(/\.xlsx$/u, '.src.xlsx'), foreignFixture('prime_blank.xlsx'));
  execFileSync(PYTHON, [
    '-c',
    `import sys, os, zipfile
src, out, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
def write(n):
    with zipfile.ZipFile(src) as a, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as b:
        for item in a.infolist():
            b.writestr(item, a.read(item.filename))
        b.writestr(zipfile.ZipInfo('docProps/pad.bin'), b'\\0' * n, compress_type=zipfile.ZIP_STORED)
write(0)
base = os.path.getsize(out)
write(size - base)
assert os.path.getsize(out) == size, os.path.getsize(out)`,
    path.replace(/\.xlsx$/u, '.src.xlsx'),
    path,
    String(size),
  ]);
}

function sha256(path: string): string {
  return execFileSync(PYTHON, ['-c', 'import sys, hashlib; print(hashlib.sha256(open(sys.argv[1], "rb").read()).hexdigest())', path], {
    encoding: 'utf8',
  }).trim();
}

describe('chooseWriteTemplates', () => {
  test('a cancelled dialog answers null', async () => {
    await queueDialogAnswers(h.host, [null]);
    expect(await chooseWriteTemplates(TODAY)).toBeNull();
  });

  test('a form of exactly 20 MiB is taken, with its digest in the source and the ids of its bases', async () => {
    const path = join(dir, 'ちょうど20MB.xlsx');
    paddedForm(path, 20 * MIB);
    await queueDialogAnswers(h.host, [[path]]);
    const [entry] = (await chooseWriteTemplates(TODAY))!;
    const digest = sha256(path);
    expect(entry.name).toBe('ちょうど20MB.xlsx');
    expect(entry.forms).toEqual(expect.arrayContaining(['作業員名簿', '持込機械使用届']));
    expect(entry.bases.map((b) => b.form).sort()).toEqual(['machine', 'roster', 'system_diagram'].sort());
    for (const b of entry.bases) {
      expect(b.source).toBe(`ちょうど20MB.xlsx／SHA-256:${digest}`);
      expect(b.id).toMatch(new RegExp(`^${digest}:\\d+$`, 'u'));
    }
    expect(Buffer.from(entry.data, 'base64').equals(readFileSync(path))).toBe(true);
  });

  test('one byte more is refused, and a huge file is refused without being read', async () => {
    const path = join(dir, '大きすぎ.xlsx');
    paddedForm(path, 20 * MIB + 1);
    await queueDialogAnswers(h.host, [[path]]);
    await expect(chooseWriteTemplates(TODAY)).rejects.toThrow(`大きすぎ.xlsx：${TEMPLATE_TOO_LARGE}`);
    // A sparse file of 8 GiB: reading it would take the page down, the size alone refuses it.
    const sparse = join(dir, '巨大.xlsx');
    const fd = openSync(sparse, 'w');
    closeSync(fd);
    execFileSync('truncate', ['-s', '8G', sparse]);
    await queueDialogAnswers(h.host, [[sparse]]);
    await expect(chooseWriteTemplates(TODAY)).rejects.toThrow(`巨大.xlsx：${TEMPLATE_TOO_LARGE}`);
  });

  test('.xls and archive bombs are refused with their names', async () => {
    const bombs = join(dir, 'bombs');
    execFileSync(PYTHON, [join(process.cwd(), 'scripts/fixtures/zip_bombs.py'), bombs]);
    for (const name of readdirSync(bombs)) {
      await queueDialogAnswers(h.host, [[join(bombs, name)]]);
      await expect(chooseWriteTemplates(TODAY)).rejects.toThrow(new RegExp(`^${name}：`, 'u'));
    }
    const xls = join(dir, '古い.xls');
    writeFileSync(xls, Buffer.from([0xd0, 0xcf, 0x11, 0xe0]));
    await queueDialogAnswers(h.host, [[xls]]);
    await expect(chooseWriteTemplates(TODAY)).rejects.toThrow(`古い.xls：${XLS_REFUSED}`);
  });
});

describe('planning and saving', () => {
  beforeAll(async () => {
    await queueDialogAnswers(h.host, [[join(dir, '元請様式.xlsx')]]);
    const templates = (await chooseWriteTemplates(TODAY))!;
    await runExclusive(EXCLUSIVE_LABELS.primeFormPreparation, () => updateWriteState(p.projectId, (s) => ({ ...s, templates, completed: [1] })));
  });

  test('a company that is not on the project is refused', async () => {
    await expect(planForeignOutput(p.projectId, [p.primeId + 100000], 'filled', TODAY)).rejects.toThrow('出力する会社が施工体制にありません');
  });

  test('the plan holds a filled roster per company, with the assigned workers of the project and its notes as lines', async () => {
    const plan = await planForeignOutput(p.projectId, [p.firstA, p.child], 'filled', TODAY);
    expect(plan.plans.map((e) => e.name)).toEqual([`${p.firstName}_元請様式.xlsx`, expect.stringMatching(/^孫請設備.*_元請様式\.xlsx$/u)]);
    const path = join(dir, 'plan.xlsx');
    writeFileSync(path, plan.plans[0].bytes);
    const cells = JSON.parse(
      execFileSync(
        PYTHON,
        [
          '-c',
          'import sys, json, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])["作業員名簿"]\nprint(json.dumps([ws["A8"].value, ws["A10"].value, ws["A12"].value, ws["A14"].value, ws["B2"].value, ws["F3"].value]))',
          path,
        ],
        { encoding: 'utf8' },
      ),
    ) as string[];
    // Assigned, not retired workers, by name; the project's name and the prime's.
    expect(cells.slice(0, 4)).toEqual(['NGUYEN AN', '安藤 花子', '山田 太郎', null]);
    expect(cells[4]).toBe(p.projectName);
    expect(cells[5]).toBe('元請建設株式会社');
    expect(plan.warnings.some((w) => w.startsWith(`${p.firstName}／元請様式.xlsx／メモ／不明な様式：`))).toBe(true);
  });

  test('nothing asked of the company gives the warning and no entry', async () => {
    const db = await getDb();
    const before = await db.select<{ j: string }>('SELECT foreign_checklist_json AS j FROM projects WHERE id = $1', [p.projectId]);
    await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [
      JSON.stringify([{ title: '作業員名簿', key: '', first: false, all: false, viewpoint: '', note: '', source: '', companyChoices: {} }]),
      p.projectId,
    ]);
    try {
      const plan = await planForeignOutput(p.projectId, [p.firstA], 'filled', TODAY);
      expect(plan.plans).toEqual([]);
      expect(plan.warnings).toContain(NOTHING_TO_WRITE);
    } finally {
      await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [before[0].j, p.projectId]);
    }
  });

  test('a second save into the same folder adds a suffix; a deep folder writes nothing', async () => {
    const plan = await planForeignOutput(p.projectId, [p.firstA], 'filled', TODAY);
    const out = join(h.host.home, 'returns');
    mkdirSync(out, { recursive: true });
    await queueDialogAnswers(h.host, [out]);
    const first = (await saveForeignOutput(plan.plans))!;
    await queueDialogAnswers(h.host, [out]);
    const second = (await saveForeignOutput(plan.plans))!;
    expect(first).toEqual([join(out, p.firstName, `${p.firstName}_元請様式.xlsx`)]);
    expect(second).toEqual([join(out, p.firstName, `${p.firstName}_元請様式_2.xlsx`)]);
    expect(readFileSync(second[0]).equals(Buffer.from(plan.plans[0].bytes))).toBe(true);

    const deep = join(h.host.home, 'd'.repeat(120), 'e'.repeat(60));
    mkdirSync(deep, { recursive: true });
    await queueDialogAnswers(h.host, [deep]);
    await expect(saveForeignOutput(plan.plans)).rejects.toThrow(FOLDER_TOO_DEEP);
    expect(readdirSync(deep)).toEqual([]);

    await queueDialogAnswers(h.host, [null]);
    expect(await saveForeignOutput(plan.plans)).toBeNull();
  });

  test('the intake sheet for a company below is saved and its request stored', async () => {
    const entry = await prepareDownstreamIntake(p.projectId, p.child, TODAY);
    expect(entry.name).toMatch(/^孫請設備.*_入力用シート\.xlsx$/u);
    expect(entry.request?.note).toBe('配下の会社の分もまとめて返送してください。');
    expect(entry.request?.due_date).toBe('2026-06-15');
    const out = join(h.host.home, 'intake');
    mkdirSync(out, { recursive: true });
    await queueDialogAnswers(h.host, [out]);
    const [path] = (await saveForeignOutput([entry]))!;
    expect(existsSync(path)).toBe(true);
    const db = await getDb();
    const rows = await db.select<{ request_id: string; due_date: string; status: string }>(
      'SELECT request_id, due_date, status FROM submission_requests WHERE project_id = $1 AND company_id = $2',
      [p.projectId, p.child],
    );
    expect(rows).toEqual([{ request_id: entry.request!.request_id, due_date: '2026-06-15', status: 'sent' }]);
  });

  test('a company that is not among the requested ones has no intake sheet', async () => {
    await expect(prepareDownstreamIntake(p.projectId, p.primeId + 100000, TODAY)).rejects.toThrow('依頼先の会社がありません');
  });
});

describe('records of forms returned earlier', () => {
  test('the retirement report takes the counts the company returned; a company without them is noted', async () => {
    const q = await seedRequestProject();
    const db = await getDb();
    const title = '建設業退職金共済制度加入労働者数報告書';
    await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [
      JSON.stringify([{ title, key: '', first: true, all: true, viewpoint: '', note: '', source: '', companyChoices: {} }]),
      q.projectId,
    ]);
    const entry = (id: string, outcome: string, count: number) => ({
      id,
      outcome,
      companyId: q.firstB,
      sheets: [{ form: 'retirement', title, records: [{ kind: 'company', values: { enrolled_workers: count, worker_count: 8 }, cells: [] }] }],
    });
    // A later round replaces the earlier one; a failed entry counts for nothing.
    const rounds = {
      rounds: [
        { number: 1, receivedAt: '2026-05-01', state: 'complete', entries: [entry('a', 'imported', 3)] },
        { number: 2, receivedAt: '2026-05-10', state: 'complete', entries: [entry('b', 'imported', 5), entry('c', 'failed', 9)] },
      ],
    };
    await db.execute(
      "INSERT INTO submission_requests (request_id, project_id, company_id, status, due_date, request_json, foreign_json) VALUES ($1, $2, $3, 'sent', '', '', $4)",
      [uniqueName('req-'), q.projectId, q.firstB, JSON.stringify(rounds)],
    );
    const template = await templateFromBytes('建退共.xlsx', foreignFixture('prime_retirement.xlsx'), TODAY);
    await runExclusive(EXCLUSIVE_LABELS.primeFormPreparation, () => saveWriteState(q.projectId, { templates: [template], completed: [1] }));
    const plan = await planForeignOutput(q.projectId, [q.firstB, q.firstA], 'filled', TODAY);
    const path = join(dir, 'retirement.xlsx');
    writeFileSync(path, plan.plans[0].bytes);
    const values = JSON.parse(
      execFileSync(
        PYTHON,
        ['-c', 'import sys, json, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])["建退共"]\nprint(json.dumps([ws["B7"].value, ws["B8"].value]))', path],
        {
          encoding: 'utf8',
        },
      ),
    ) as unknown[];
    expect(values).toEqual([5, 8]);
    expect(plan.warnings).toContain(`${q.firstName}／建退共.xlsx／建退共／${title}：${NO_PROJECT_DATA}`);
  });
});
