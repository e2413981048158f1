// Importing reviewed received entries on a real test host: into a request as
// return rounds, and as receipts. Rows are read with sqlite3 on the database
// file and placed files with sha256sum, not through our own code.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { listBackups } from '../data/backup';
import { queueDialogAnswers } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { planItemFolder } from '../data/file_name_rules';
import { getProjectRequests } from '../data/db_requests';
import type { ProjectRecord } from '../data/records';
import { uniqueName, withTrigger } from '../data/testing/seed';
import { useOwnHostForFile } from '../data/testing/hosts';
import { open } from '../host/dialog';
import type { AnalysedRecord, AnalysedSheet, ExternalChecklistRow } from '../exchange/external_types';
import { loadCompanyPackageData } from '../exchange/request_workflow';
import { readStoredRequest } from '../exchange/submission_request';
import { requestItemsFor } from '../rules/request_items';
import type { CopyFieldSet } from './copy_fields';
import { ROUNDS_BROKEN, type ReturnRounds } from './foreign_rounds';
import type { ReceivedEntry } from './pick_received';
import { importForRequest, importReceivedDocuments } from './received_import';
import { APPROVE_EXISTING_REQUEST } from './import_texts';
import { recheckReturn } from './request_returns';
import { seedReceivingSite, type ReceivingSite } from './testing/receiving_site';

const host = useOwnHostForFile();
const TODAY = '2026-04-01';
let root = '';
let inbox = '';

function sql<T = Record<string, unknown>>(query: string): T[] {
  const out = execFileSync('sqlite3', ['-json', join(host.appData, 'calverond.db'), query], { encoding: 'utf8' }).trim();
  return out === '' ? [] : (JSON.parse(out) as T[]);
}

function q(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

function sha256(path: string): string {
  return execFileSync('sha256sum', [path], { encoding: 'utf8' }).split(' ')[0];
}

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((d) => d.isFile())
    .map((d) => join(d.parentPath, d.name));
}

function rec(kind: string, values: Record<string, string>): AnalysedRecord {
  return { kind, values, cells: [] };
}

function sheet(form: string, records: AnalysedRecord[], extra: Partial<AnalysedSheet> = {}): AnalysedSheet {
  return {
    choiceShape: `shape-${form}`,
    form,
    title: form === 'roster' ? '作業員名簿' : form,
    sheet: form === 'roster' ? '名簿' : form,
    score: 1,
    records,
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
    ...extra,
  };
}

let nextFile = 0;
function file(name: string, content = `${name}-${nextFile++}`): string {
  const path = join(inbox, `${nextFile}-${name}`);
  writeFileSync(path, content);
  return path;
}

function excel(companyName: string, tier: string, parentName: string, sheets: AnalysedSheet[], extra: Partial<ReceivedEntry> = {}): ReceivedEntry {
  const path = extra.path ?? file(`${companyName}.xlsx`);
  return {
    id: String(nextFile),
    path,
    filename: path.split('/').pop() ?? '',
    type: 'excel',
    sheets,
    companyName,
    tier,
    parentName,
    docKey: 'worker_roster',
    itemKey: '',
    enabled: true,
    warnings: [],
    ...extra,
  };
}

type Site = ReceivingSite;

async function projectRow(id: number): Promise<ProjectRecord> {
  const db = await getDb();
  return (await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [id]))[0];
}

/** A project with its prime and one first-tier company that has a request; the document folder already set; the prime's checklist when given. */
function seedSite(withRequest = true, checklist: readonly ExternalChecklistRow[] = []): Promise<Site> {
  return seedReceivingSite({ root, today: TODAY, withRequest, checklist });
}

async function itemKeyOf(site: Site, docKey: string, placeholders = false): Promise<string> {
  const data = await loadCompanyPackageData(site.project.id, site.firstId);
  const all = requestItemsFor(readStoredRequest(site.row), data, { placeholders });
  const item = all.find((i) => i.docKey === docKey);
  if (!item) throw new Error(`no item ${docKey} in ${all.map((i) => i.key).join(',')}`);
  return item.key;
}

function roundsOf(requestId: string): ReturnRounds {
  return JSON.parse(
    sql<{ foreign_json: string }>(`SELECT foreign_json FROM submission_requests WHERE request_id = ${q(requestId)}`)[0].foreign_json,
  ) as ReturnRounds;
}

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), 'calverond-received-'));
  inbox = join(root, 'inbox');
  mkdirSync(inbox);
  // The user's pick of the folder makes it readable and writable, as in the application.
  await queueDialogAnswers(host, [root]);
  await open({ directory: true, recursive: true });
});

describe('importForRequest', () => {
  it('records the round first; a failing group is reported and the others are imported', async () => {
    const site = await seedSite();
    const lower = uniqueName('鈴木設備');
    const entries = [
      excel(site.firstName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '山田 太郎', birth_date: '1980-01-01', occupation: '大工' })])]),
      excel(lower, '2次', site.firstName, [sheet('roster', [rec('worker', { name: '鈴木 次郎', birth_date: '1990-02-02' })])]),
    ];
    const outcome = await withTrigger(
      'refuse_lower',
      `CREATE TRIGGER refuse_lower BEFORE INSERT ON companies WHEN NEW.company_name = ${q(lower)} BEGIN SELECT RAISE(ABORT, '登録を拒否しました'); END`,
      () => importForRequest({ project: site.project, row: site.row, entries }),
    );
    expect(outcome.round).toBe(1);
    expect(outcome.errors).toHaveLength(1);
    expect(outcome.errors[0]).toMatch(new RegExp(`^${lower}：.*登録を拒否しました`));
    const rounds = roundsOf(site.row.request_id);
    expect(rounds.rounds.map((r) => [r.number, r.state])).toEqual([[1, 'partial']]);
    expect(rounds.rounds[0].entries.map((e) => e.outcome)).toEqual(['imported', 'failed']);
    expect(sql(`SELECT last_name FROM workers WHERE company_id = ${site.firstId}`)).toEqual([{ last_name: '山田' }]);
    expect(sql(`SELECT COUNT(*) AS n FROM companies WHERE company_name = ${q(lower)}`)).toEqual([{ n: 0 }]);
    const [req] = sql<{ received_at: string }>(`SELECT received_at FROM submission_requests WHERE request_id = ${q(site.row.request_id)}`);
    expect(req.received_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
  });

  it('places the same file only once when it is imported twice, and numbers the rounds', async () => {
    const site = await seedSite();
    const path = file('名簿.xlsx', 'the same roster bytes');
    const make = () => [
      excel(site.firstName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '山田 花子', birth_date: '1985-05-05' })])], { path }),
    ];
    const first = await importForRequest({ project: site.project, row: site.row, entries: make() });
    const second = await importForRequest({ project: site.project, row: site.row, entries: make() });
    expect([first.round, second.round, first.errors, second.errors]).toEqual([1, 2, [], []]);
    const placed = filesUnder(site.folder);
    expect(placed).toHaveLength(1);
    expect(sha256(placed[0])).toBe(sha256(path));
    const attachments = sql<{ sha256: string; file_path: string }>(
      `SELECT sha256, file_path FROM request_attachments WHERE request_id = ${q(site.row.request_id)}`,
    );
    expect(attachments).toEqual([{ sha256: sha256(path), file_path: placed[0] }]);
    const rounds = roundsOf(site.row.request_id).rounds;
    expect(rounds.map((r) => [r.number, r.state, r.entries[0].storedPath])).toEqual([
      [1, 'complete', placed[0]],
      [2, 'complete', placed[0]],
    ]);
  });

  it('marks the item of a sheet returned blank as waived', async () => {
    const site = await seedSite();
    const itemKey = await itemKeyOf(site, 'social_insurance_proof');
    const entry = excel(site.firstName, '1次', site.primeName, [sheet('social_insurance', [], { status: 'blank' })], {
      itemKey,
      docKey: 'social_insurance_proof',
    });
    expect((await importForRequest({ project: site.project, row: site.row, entries: [entry] })).errors).toEqual([]);
    expect(sql(`SELECT status, note FROM request_items WHERE request_id = ${q(site.row.request_id)} AND item_key = ${q(itemKey)}`)).toEqual([
      { status: 'waived', note: '該当なし（空で返送）' },
    ]);
  });

  it('files an unreviewed copy as received without registering its values', async () => {
    const site = await seedSite();
    const itemKey = await itemKeyOf(site, 'license_copy', true);
    const copyFields: CopyFieldSet = {
      kind: 'construction_license',
      fields: { licenseNumber: { value: '第99999号', evidence: [] }, licenseAuthority: { value: '東京都知事', evidence: [] } },
      reviewed: false,
    };
    const path = file('許可証.pdf', '%PDF-1.4 not really');
    const entry: ReceivedEntry = { ...excel(site.firstName, '1次', site.primeName, [], { path }), type: 'copy', docKey: 'license_copy', itemKey, copyFields };
    expect((await importForRequest({ project: site.project, row: site.row, entries: [entry] })).errors).toEqual([]);
    expect(sql(`SELECT status, note FROM request_items WHERE request_id = ${q(site.row.request_id)} AND item_key = ${q(itemKey)}`)).toEqual([
      { status: 'received', note: '値は未確認' },
    ]);
    expect(sql(`SELECT license_number FROM companies WHERE id = ${site.firstId}`)).toEqual([{ license_number: '' }]);
    expect(filesUnder(site.folder).map(sha256)).toEqual([sha256(path)]);
  });

  it('stops before writing when the rounds record is damaged, and keeps it as it was', async () => {
    const site = await seedSite();
    const db = await getDb();
    await db.execute("UPDATE submission_requests SET foreign_json = '{not json' WHERE id = $1", [site.row.id]);
    const entry = excel(site.firstName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '壊 記録', birth_date: '1980-01-01' })])]);
    await expect(importForRequest({ project: site.project, row: site.row, entries: [entry] })).rejects.toThrow(ROUNDS_BROKEN);
    expect(sql(`SELECT foreign_json FROM submission_requests WHERE id = ${site.row.id}`)).toEqual([{ foreign_json: '{not json' }]);
    expect(sql(`SELECT COUNT(*) AS n FROM workers WHERE last_name = '壊'`)).toEqual([{ n: 0 }]);
  });

  it("files a confirmed qualification copy whose worker it registers: once, in one round, under the item that took the chosen one's place", async () => {
    const site = await seedSite();
    // Whichever of the two qualification documents the request asks for.
    const docKey = await itemKeyOf(site, 'worker_qual_copies', true).then(
      () => 'worker_qual_copies',
      () => 'work_quals',
    );
    const itemKey = await itemKeyOf(site, docKey, true);
    const copyFields: CopyFieldSet = {
      kind: 'skill_training',
      fields: { name: { value: '鈴木次郎', evidence: [] }, qualification: { value: '玉掛け技能講習修了証', evidence: [] } },
      reviewed: true,
    };
    const path = file('玉掛け.pdf', '%PDF-1.4 a certificate');
    const copy: ReceivedEntry = { ...excel(site.firstName, '1次', site.primeName, [], { path }), type: 'copy', docKey, itemKey, copyFields };
    const roster = excel(site.firstName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '山田 一郎', birth_date: '1970-07-07' })])]);
    const outcome = await importForRequest({ project: site.project, row: site.row, entries: [roster, copy] });
    expect(outcome.errors).toEqual([]);
    expect(roundsOf(site.row.request_id).rounds.map((r) => [r.state, r.entries.map((e) => e.outcome)])).toEqual([['complete', ['imported', 'imported']]]);
    expect(sql(`SELECT last_name, first_name FROM workers WHERE company_id = ${site.firstId} ORDER BY id`)).toEqual([
      { last_name: '山田', first_name: '一郎' },
      { last_name: '鈴木次郎', first_name: '' },
    ]);
    const filed = sql<{ item_key: string; status: string }>(
      `SELECT item_key, status FROM request_items WHERE request_id = ${q(site.row.request_id)} AND status = 'received'`,
    );
    expect(filed).toHaveLength(1);
    expect(filed[0].item_key.startsWith('qual:') || filed[0].item_key === itemKey).toBe(true);
    expect(filesUnder(site.folder).map(sha256)).toContain(sha256(path));
    // Imported again, on the item the review now offers: the same worker, not a second one.
    const again = { ...copy, itemKey: await itemKeyOf(site, docKey, true), outcome: undefined };
    expect((await importForRequest({ project: site.project, row: site.row, entries: [again] })).errors).toEqual([]);
    expect(sql(`SELECT COUNT(*) AS n FROM workers WHERE company_id = ${site.firstId} AND last_name = '鈴木次郎'`)).toEqual([{ n: 1 }]);
  });
});

describe('refusals leave the database, the folder and the rounds as they were', () => {
  const dump = () => execFileSync('sqlite3', [join(host.appData, 'calverond.db'), '.dump'], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  const digests = (dir: string) =>
    filesUnder(dir)
      .sort()
      .map((f) => `${f} ${sha256(f)}`);

  type Refusal = [name: string, entries: (site: Site) => Promise<ReceivedEntry[]>, message: RegExp];
  const goodRoster = (site: Site) =>
    excel(site.firstName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '書込 禁止', birth_date: '1981-01-01' })])]);
  const copyOf = (site: Site, name: string, extra: Partial<ReceivedEntry>): ReceivedEntry => ({
    ...excel(site.firstName, '1次', site.primeName, [], { path: file(name, `%PDF-1.4 ${name}`) }),
    type: 'copy',
    filename: name,
    ...extra,
  });
  const refusals: Refusal[] = [
    [
      'copies without a kind or an item, named up to three and counted beyond',
      async (site) => [goodRoster(site), ...['a.pdf', 'b.pdf', 'c.pdf', 'd.pdf', 'e.pdf'].map((n) => copyOf(site, n, { docKey: '', itemKey: '' }))],
      /^写しの書類種類と受領する明細を選んでください（a\.pdf、b\.pdf、c\.pdfほか2件）$/,
    ],
    [
      'a workbook sheet of an unknown form',
      async (site) => [goodRoster(site), excel(site.firstName, '1次', site.primeName, [sheet('unknown', [])], { filename: '謎.xlsx' })],
      /^不明な様式は取込対象から外してください（謎\.xlsx）$/,
    ],
    [
      'a copy whose item the company does not have',
      async (site) => [goodRoster(site), copyOf(site, '保険.pdf', { docKey: 'social_insurance_proof', itemKey: 'doc:nothing-like-this' })],
      /^受領する明細が見つかりません。確認画面で明細を選び直してください（保険\.pdf）$/,
    ],
    [
      'a file gone before the import',
      async (site) => [
        goodRoster(site),
        excel(site.firstName, '1次', site.primeName, [sheet('roster', [])], { path: join(inbox, 'gone.xlsx'), filename: 'gone.xlsx' }),
      ],
      /^受け取ったファイルを読めません。移動・削除されていないか確認してください（gone\.xlsx）$/,
    ],
    [
      'a lower-tier company that reaches no first-tier company',
      async (site) => [
        goodRoster(site),
        excel(uniqueName('孤立設備'), '2次', '', [sheet('roster', [rec('worker', { name: '孤立 太郎', birth_date: '1990-01-01' })])]),
      ],
      /一次会社までつながる親会社を指定してください/,
    ],
  ];

  it.each(refusals)('%s', async (_name, make, message) => {
    const site = await seedSite();
    const entries = await make(site);
    const before = { db: dump(), files: digests(root) };
    await expect(importForRequest({ project: site.project, row: site.row, entries })).rejects.toThrow(message);
    expect(dump()).toBe(before.db);
    expect(digests(root)).toEqual(before.files);
  });

  it('keeps the vehicle item of a company below the requested one in the next check once its copy is filed', async () => {
    // The prime's checklist asks every tier for the vehicle documents.
    const vehicles: ExternalChecklistRow = {
      title: '工事・通勤用車両届',
      key: 'vehicles',
      first: true,
      all: true,
      viewpoint: '',
      note: '',
      source: '',
      companyChoices: {},
    };
    const site = await seedSite(true, [vehicles]);
    const lower = uniqueName('下位車両工業');
    const copy: ReceivedEntry = {
      ...excel(lower, '2次', site.firstName, [], { path: file('車検証.pdf', '%PDF-1.4 a certificate'), matchedCompanyId: null }),
      type: 'copy',
      docKey: 'vehicles',
      itemKey: 'doc:vehicles',
    };
    const outcome = await importForRequest({ project: site.project, row: site.row, entries: [copy], today: TODAY });
    expect(outcome).toEqual({ round: 1, errors: [] });
    const [{ id: lowerId }] = sql<{ id: number }>(`SELECT id FROM companies WHERE company_name = ${q(lower)}`);
    const key = `company:${lowerId}:doc:vehicles`;
    expect(sql(`SELECT item_key, status FROM request_items WHERE request_id = ${q(site.row.request_id)}`)).toEqual([{ item_key: key, status: 'received' }]);
    const lastCheck = () => {
      const [{ last_check_json: json }] = sql<{ last_check_json: string }>(
        `SELECT last_check_json FROM submission_requests WHERE request_id = ${q(site.row.request_id)}`,
      );
      return (JSON.parse(json) as { items: { key: string; status: string }[] }).items.filter((i) => i.key.endsWith('doc:vehicles'));
    };
    expect(lastCheck()).toEqual([expect.objectContaining({ key, status: 'received' })]);
    // The next check, made from what is stored, lists it again.
    const [row] = (await getProjectRequests(site.project.id)).filter((r) => r.request_id === site.row.request_id);
    await recheckReturn(site.project.id, row);
    expect(lastCheck()).toEqual([expect.objectContaining({ key, status: 'received' })]);
  });
});

describe('a write that fails in the middle of a company group leaves nothing of the group', () => {
  const db = () => join(host.appData, 'calverond.db');
  const dump = () => execFileSync('sqlite3', [db(), '.dump'], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  const listing = (dir: string) =>
    filesUnder(dir)
      .sort()
      .map((f) => `${f} ${sha256(f)}`);
  const cli = (text: string) => execFileSync('sqlite3', [db(), text], { encoding: 'utf8' });

  type Road = 'request' | 'receipt';
  /** Where the write fails: a trigger made with the sqlite3 CLI, or a regular file where the roster's folder must go. */
  type Stage = [name: string, road: Road, failure: (site: Site, companyName: string) => string, reason: RegExp];
  const raising = (name: string, on: string, when: string, text: string) =>
    `CREATE TRIGGER ${name} BEFORE ${on} WHEN ${when} BEGIN SELECT RAISE(ABORT, ${q(text)}); END;`;
  const stages: Stage[] = [
    [
      'the round record, after the registry rows, the files and the item states',
      'request',
      () => raising('fail_here', 'UPDATE OF foreign_json ON submission_requests', `NEW.foreign_json LIKE '%"outcome":"imported"%'`, '提出回を記録できません'),
      /提出回を記録できません/,
    ],
    [
      'an item state, after the registry rows and the first file',
      'request',
      (site) => raising('fail_here', 'INSERT ON request_items', `NEW.request_id = ${q(site.row.request_id)}`, '明細を記録できません'),
      /明細を記録できません/,
    ],
    [
      'an attachment row, after its file was written',
      'request',
      (site) => raising('fail_here', 'INSERT ON request_attachments', `NEW.request_id = ${q(site.row.request_id)}`, '添付を記録できません'),
      /添付を記録できません/,
    ],
    [
      "the roster's folder, after the copy's file was placed",
      'request',
      (site) => {
        const { itemFolder } = planItemFolder(site.folder, site.firstName, '作業員名簿')!;
        mkdirSync(dirname(itemFolder), { recursive: true });
        writeFileSync(itemFolder, 'a file in the way');
        return '';
      },
      /.+/,
    ],
    [
      'an item state of a receipt, after the new company, its receipt and its files',
      'receipt',
      () => raising('fail_here', 'INSERT ON request_items', `NEW.request_id LIKE 'REC-%'`, '明細を記録できません'),
      /明細を記録できません/,
    ],
  ];

  it.each(stages)('%s', async (_name, road, failure, reason) => {
    const site = await seedSite(road === 'request');
    const companyName = road === 'request' ? site.firstName : `${uniqueName('書込失敗工業')}株式会社`;
    const itemKey = road === 'request' ? await itemKeyOf(site, 'license_copy', true) : 'doc:license_copy';
    const company = road === 'request' ? {} : { matchedCompanyId: null };
    const copy: ReceivedEntry = {
      ...excel(companyName, '1次', site.primeName, [], { path: file('許可証.pdf', '%PDF-1.4 a licence'), ...company }),
      type: 'copy',
      docKey: 'license_copy',
      itemKey,
    };
    const roster = excel(companyName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '書込 失敗', birth_date: '1983-03-03' })])], company);
    const trigger = failure(site, companyName);
    if (trigger !== '') cli(trigger);
    try {
      const before = { db: dump(), files: listing(root) };
      const outcome =
        road === 'request'
          ? await importForRequest({ project: site.project, row: site.row, entries: [copy, roster], today: TODAY })
          : await importReceivedDocuments({ project: site.project, entries: [copy, roster], approvedRequestIds: [], sheetChoices: [], today: TODAY });
      expect(dump()).toBe(before.db);
      expect(listing(root)).toEqual(before.files);
      // One sentence for the company, and no round or receipt to speak of.
      expect(outcome.errors).toHaveLength(1);
      expect(outcome.errors[0]).toMatch(new RegExp(`^${companyName}：何も取り込んでいません（.+）$`));
      expect(outcome.errors[0]).toMatch(reason);
      expect(outcome.round).toBe(0);
      expect([copy.outcome, roster.outcome, copy.storedPath, roster.storedPath]).toEqual(['failed', 'failed', undefined, undefined]);
    } finally {
      cli('DROP TRIGGER IF EXISTS fail_here');
    }
  });

  it('names a placed file it may not remove again, and keeps nothing of the group in the database', async () => {
    // A project folder under Documents kept from an earlier session: the application writes there but removes nothing.
    const site = await seedSite();
    const folder = join(host.home, 'Documents', `工事-${site.project.id}`);
    mkdirSync(folder, { recursive: true });
    const database = await getDb();
    await database.execute('UPDATE projects SET doc_folder = $1 WHERE id = $2', [folder, site.project.id]);
    const project = await projectRow(site.project.id);
    const path = file('許可証.pdf', '%PDF-1.4 a licence kept');
    const copy: ReceivedEntry = {
      ...excel(site.firstName, '1次', site.primeName, [], { path }),
      type: 'copy',
      docKey: 'license_copy',
      itemKey: await itemKeyOf(site, 'license_copy', true),
    };
    cli(raising('fail_here', 'INSERT ON request_items', `NEW.request_id = ${q(site.row.request_id)}`, '明細を記録できません'));
    try {
      const before = dump();
      const outcome = await importForRequest({ project, row: site.row, entries: [copy], today: TODAY });
      expect(dump()).toBe(before);
      const left = filesUnder(folder);
      expect(left.map(sha256)).toEqual([sha256(path)]);
      expect(outcome.errors).toEqual([
        `${site.firstName}：何も取り込んでいません（明細を記録できません。置いたファイルを消せなかったため残っています：${left[0]}）`,
      ]);
    } finally {
      cli('DROP TRIGGER IF EXISTS fail_here');
    }
  });
});

describe('importReceivedDocuments', () => {
  it('registers a new company as first tier under the prime with a receipt row, after a backup', async () => {
    const site = await seedSite(false);
    const name = uniqueName('新規工業');
    const before = (await listBackups()).filter((b) => b.kind === 'before-import').length;
    const entry = excel(name, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '新井 一', birth_date: '1975-07-07' })])], {
      matchedCompanyId: null,
    });
    const outcome = await importReceivedDocuments({ project: site.project, entries: [entry], approvedRequestIds: [], sheetChoices: [], today: TODAY });
    expect(outcome).toEqual({ round: 1, errors: [] });
    expect((await listBackups()).filter((b) => b.kind === 'before-import').length).toBe(before + 1);
    const [company] = sql<{ id: number }>(`SELECT id FROM companies WHERE company_name = ${q(name)}`);
    const [primeRow] = sql<{ company_id: number }>(`SELECT company_id FROM project_companies WHERE project_id = ${site.project.id} AND role = '元請'`);
    expect(sql(`SELECT role, parent_company_id FROM project_companies WHERE project_id = ${site.project.id} AND company_id = ${company.id}`)).toEqual([
      { role: '1次', parent_company_id: primeRow.company_id },
    ]);
    const receipts = sql<{ request_id: string; record_kind: string; status: string; due_date: string; sent_at: string }>(
      `SELECT request_id, record_kind, status, due_date, sent_at FROM submission_requests WHERE company_id = ${company.id}`,
    );
    expect(receipts).toHaveLength(1);
    expect(receipts[0].request_id).toMatch(/^REC-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect([receipts[0].record_kind, receipts[0].due_date, receipts[0].sent_at]).toEqual(['receipt', '', '']);
    expect(roundsOf(receipts[0].request_id).rounds.map((r) => r.state)).toEqual(['complete']);
    expect(sql(`SELECT last_name, first_name FROM workers WHERE company_id = ${company.id}`)).toEqual([{ last_name: '新井', first_name: '一' }]);
  });

  it('files a vehicle copy of a company whose questionnaire never said vehicles would come, and keeps its item in the check', async () => {
    const site = await seedSite(false);
    const name = uniqueName('車両工業');
    const path = file('任意保険証券.pdf', '%PDF-1.4 a policy');
    const copy: ReceivedEntry = {
      ...excel(name, '1次', site.primeName, [], { path, matchedCompanyId: null }),
      type: 'copy',
      docKey: 'vehicles',
      itemKey: 'doc:vehicles',
    };
    const outcome = await importReceivedDocuments({ project: site.project, entries: [copy], approvedRequestIds: [], sheetChoices: [], today: TODAY });
    expect(outcome).toEqual({ round: 1, errors: [] });
    const [receipt] = sql<{ request_id: string; answers_json: string; last_check_json: string }>(
      `SELECT r.request_id, r.answers_json, r.last_check_json FROM submission_requests r JOIN companies c ON c.id = r.company_id WHERE c.company_name = ${q(name)}`,
    );
    expect(sql(`SELECT item_key, status FROM request_items WHERE request_id = ${q(receipt.request_id)}`)).toEqual([
      { item_key: 'doc:vehicles', status: 'received' },
    ]);
    expect(JSON.parse(receipt.answers_json)).toMatchObject({ vehicles_planned: 'あり' });
    const items = (JSON.parse(receipt.last_check_json) as { items: { key: string; status: string }[] }).items;
    expect(items.find((i) => i.key === 'doc:vehicles')?.status).toBe('received');
  });

  it('refuses a company with an open request until the user approves importing into it', async () => {
    const site = await seedSite(true);
    const make = () => [
      excel(site.firstName, '1次', site.primeName, [sheet('roster', [rec('worker', { name: '承認 待ち', birth_date: '1982-02-02' })])], {
        matchedCompanyId: site.firstId,
      }),
    ];
    await expect(importReceivedDocuments({ project: site.project, entries: make(), approvedRequestIds: [], sheetChoices: [], today: TODAY })).rejects.toThrow(
      APPROVE_EXISTING_REQUEST,
    );
    expect(sql(`SELECT COUNT(*) AS n FROM workers WHERE last_name = '承認'`)).toEqual([{ n: 0 }]);
    expect(roundsOf(site.row.request_id).rounds).toEqual([]);
    const outcome = await importReceivedDocuments({
      project: site.project,
      entries: make(),
      approvedRequestIds: [site.row.request_id],
      sheetChoices: [],
      today: TODAY,
    });
    expect(outcome).toEqual({ round: 1, errors: [] });
    expect(roundsOf(site.row.request_id).rounds).toHaveLength(1);
    expect(sql(`SELECT COUNT(*) AS n FROM submission_requests WHERE company_id = ${site.firstId}`)).toEqual([{ n: 1 }]);
  });

  it('refuses to register a new company under a name that is already registered', async () => {
    const site = await seedSite(false);
    const entry = excel(site.firstName, '1次', site.primeName, [sheet('roster', [])], { matchedCompanyId: null });
    await expect(importReceivedDocuments({ project: site.project, entries: [entry], approvedRequestIds: [], sheetChoices: [], today: TODAY })).rejects.toThrow(
      '同じ名前の登録会社があります。同じ会社なら候補を選び、別会社なら名前を区別してください',
    );
  });

  it('saves the sheet choices of the wizard last, a choice replacing the stored one of its shape', async () => {
    const site = await seedSite(false);
    const db = await getDb();
    await db.execute('UPDATE projects SET foreign_templates_json = $1 WHERE id = $2', [
      JSON.stringify({
        templates: [],
        completed: [],
        sheetChoices: [{ id: 'old', form: 'roster', sheet: 'A', source: '', version: '', shape: 'S1', fields: [], checkedBy: '', checkedAt: '' }],
      }),
      site.project.id,
    ]);
    const entry = excel(uniqueName('選択工業'), '1次', site.primeName, [sheet('roster', [])], { matchedCompanyId: null });
    await importReceivedDocuments({
      project: site.project,
      entries: [entry],
      approvedRequestIds: [],
      sheetChoices: [
        { shape: 'S1', form: 'reference' },
        { shape: 'S2', form: 'machine' },
      ],
      today: TODAY,
    });
    const [{ foreign_templates_json }] = sql<{ foreign_templates_json: string }>(`SELECT foreign_templates_json FROM projects WHERE id = ${site.project.id}`);
    const stored = JSON.parse(foreign_templates_json) as { sheetChoices: { shape: string; form: string }[] };
    expect(stored.sheetChoices.map((c) => [c.shape, c.form])).toEqual([
      ['S1', 'reference'],
      ['S2', 'machine'],
    ]);
  });

  it('refuses before writing anything when the stored write state cannot be read and choices are to be saved', async () => {
    const site = await seedSite(false);
    const db = await getDb();
    await db.execute("UPDATE projects SET foreign_templates_json = '{broken' WHERE id = $1", [site.project.id]);
    const name = uniqueName('状態工業');
    const entry = excel(name, '1次', site.primeName, [sheet('roster', [])], { matchedCompanyId: null });
    await expect(
      importReceivedDocuments({
        project: site.project,
        entries: [entry],
        approvedRequestIds: [],
        sheetChoices: [{ shape: 'S1', form: 'reference' }],
        today: TODAY,
      }),
    ).rejects.toThrow('元請様式の保存記録を読めません');
    expect(sql(`SELECT COUNT(*) AS n FROM companies WHERE company_name = ${q(name)}`)).toEqual([{ n: 0 }]);
    expect(sql(`SELECT foreign_templates_json FROM projects WHERE id = ${site.project.id}`)).toEqual([{ foreign_templates_json: '{broken' }]);
  });
});
