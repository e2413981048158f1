// Restores that fail leave the data as it was; an older backup keeps the
// tables it lacks and removes their rows that would point nowhere.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { SqlHandle, SqlInput } from '../../host/sql';
import { runExclusive } from '../../core/exclusive';
import { backupList } from './backup_store';
import { saveBackupNow } from './backup';
import { dumpAllTables } from './dump';
import { getRestoreFlag, restoreBackup, restoreFromBackupName, restoreFromText, runRestoreExclusive } from './restore';
import { restoreResultMessage } from './restore_result';
import { RESTORE_ABORTED_TEXT } from './restore_messages';
import { startFreshHost, type FreshHost } from './testing/host';
import { seedVariedRows, tableContents } from './testing/seed';

let fresh: FreshHost;
beforeAll(async () => {
  fresh = await startFreshHost();
});
afterAll(async () => {
  await fresh?.stop();
});

async function resetDatabase(): Promise<void> {
  const db = await fresh.use();
  const tables = (await db.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")).map((r) => r.name);
  await db.execute(['PRAGMA foreign_keys = OFF', ...tables.map((t) => `DELETE FROM ${t}`), 'PRAGMA foreign_keys = ON'].join(';\n'));
  await seedVariedRows(db);
  await db.execute("DELETE FROM app_settings WHERE key = 'restore_in_progress'");
}

function backupOf(data: Record<string, unknown>): string {
  return JSON.stringify({ version: '1.1.0', exported_at: '2026-05-01T00:00:00.000Z', app: 'Calverond', data });
}

describe('a restore that fails', () => {
  beforeEach(resetDatabase);

  const company = (id: number | string, extra: Record<string, unknown> = {}) => ({ id, company_name: `会社${id}`, representative: '代表', ...extra });

  it.each([
    [
      'two companies share an id',
      { companies: [company(1), company(1)] },
      /^復元できませんでした。データは復元する前のままです（途中までの変更は取り消しました）。バックアップの中に、同じ番号や同じ組み合わせの記録が重なっています（.*UNIQUE.*）$/,
      true,
    ],
    [
      'a worker points to a company the backup lacks',
      { companies: [company(1)], workers: [{ id: 1, company_id: 999, last_name: 'a', first_name: 'b', birth_date: '2000-01-01' }] },
      /^復元できませんでした。データは復元する前のままです（途中までの変更は取り消しました）。バックアップの中に、入っていない会社・作業員・工事を指す記録があります（.*FOREIGN KEY.*）$/,
      true,
    ],
    [
      'a company has an item this version lacks',
      { companies: [company(1, { fax_number: '03' })] },
      new RegExp(
        `^バックアップの「会社」に、この版に無い項目（fax_number）があります。新しい版の Calverond で作ったバックアップかもしれません。${RESTORE_ABORTED_TEXT.replace(/[()（）]/g, '.')}$`,
      ),
      false,
    ],
    [
      'a worker lacks its last name',
      { companies: [company(1)], workers: [{ company_id: 1, first_name: 'b', birth_date: '2000-01-01' }] },
      /^バックアップの「作業員」の1件目に、必ず要る項目（last_name）がありません。/,
      false,
    ],
    ['an id is no number', { companies: [company('12a')] }, /^バックアップの「会社」の1件目の番号（id）が正しくありません。/, false],
    ['a member is no table', { companies: {} }, /^バックアップの「会社」が表になっていません。/, false],
    ['no member is a table of this system', { notes: [] }, /^このファイルには戻せるデータが入っていません。/, false],
  ])('%s: data unchanged, no flag, writes go on', async (_, data, message, copied) => {
    const db = await fresh.use();
    const before = await tableContents(db);
    const copiesBefore = (await backupList()).filter((b) => b.kind === 'before-restore').length;

    const result = await restoreFromText(backupOf(data), { beforeApply: () => saveBackupNow('restore') });

    expect(result.success).toBe(false);
    expect(result.errors).toHaveLength(1);
    expect(result.errors[0]).toMatch(message);
    expect(restoreResultMessage(result)).toEqual({ message: result.errors[0], type: 'error', details: [] });
    expect(await tableContents(db)).toEqual(before);
    expect(await getRestoreFlag()).toBeNull();
    // The copy is saved only once every check passed.
    const copiesAfter = (await backupList()).filter((b) => b.kind === 'before-restore').length;
    expect(copiesAfter - copiesBefore).toBe(copied ? 1 : 0);
    // The write lock was given back.
    await db.execute("INSERT INTO custom_docs (title) VALUES ('after the failed restore')");
    expect(await db.select("SELECT title FROM custom_docs WHERE title = 'after the failed restore'")).toHaveLength(1);
  });

  it('reports the first fault in table order, a later table whose columns cannot be read included', async () => {
    const db = await fresh.use();
    const before = await tableContents(db);
    // A database in which the last table of the backup does not exist.
    const lacking: SqlHandle = {
      execute: (query, values) => db.execute(query, values),
      select: async <T>(query: string, values?: readonly SqlInput[]) =>
        /table_info\(pellumo_safety_photos\)/.test(query) ? [] : await db.select<T>(query, values),
    };
    const unreadable = await restoreBackup({ companies: [company(1)], pellumo_safety_photos: [] }, { db: lacking });
    expect(unreadable.errors).toEqual([expect.stringMatching(/^今のデータベースの形を読めなかったため、.*（no such table: pellumo_safety_photos）$/)]);
    const earlier = await restoreBackup({ companies: [company('12a')], pellumo_safety_photos: [] }, { db: lacking });
    expect(earlier.errors).toEqual([expect.stringMatching(/^バックアップの「会社」の1件目の番号（id）が正しくありません。/)]);
    expect(await tableContents(db)).toEqual(before);
    expect(await getRestoreFlag()).toBeNull();
  });

  it('saves nothing and changes nothing when the copy before it cannot be saved', async () => {
    const db = await fresh.use();
    const before = await tableContents(db);
    const result = await restoreBackup({ companies: [company(1)] }, { beforeApply: () => Promise.reject('バックアップのフォルダを作れません（テスト）') });
    expect(result.errors).toEqual([
      '戻す前の控えを保存できなかったため復元を中止しました（既存データは変更していません）: バックアップのフォルダを作れません（テスト）',
    ]);
    expect(await tableContents(db)).toEqual(before);
    expect(await getRestoreFlag()).toBeNull();
  });

  it('is refused while another exclusive operation runs, without saving a copy', async () => {
    const name = await saveBackupNow('delete-worker');
    const listed = (await backupList()).length;
    let release!: () => void;
    const other = runExclusive('外部様式の取込', () => new Promise<void>((r) => (release = r)));
    try {
      const byName = await restoreFromBackupName(name);
      const byText = await restoreFromText(backupOf({ companies: [] }));
      for (const result of [byName, byText]) {
        expect(result).toEqual({
          success: false,
          tables: {},
          errors: ['「外部様式の取込」の最中です。終わってからもう一度操作してください。'],
          keptTables: [],
          orphansRemoved: {},
        });
      }
    } finally {
      release();
      await other;
    }
    expect((await backupList()).length).toBe(listed);
  });
});

/** How a stand-in connection treats one statement: refuse it, or run it and then lose the answer. */
type Fault = { when: RegExp; mode: 'refuse' | 'lose-answer' };

/** The real database behind a connection that fails the statements the faults name. */
function faulty(db: SqlHandle, faults: readonly Fault[]): SqlHandle {
  const fault = (query: string) => faults.find((f) => f.when.test(query));
  return {
    async execute(query: string, values?: readonly SqlInput[]) {
      const f = fault(query);
      if (f?.mode === 'refuse') throw 'disk I/O error';
      const answer = await db.execute(query, values);
      if (f?.mode === 'lose-answer') throw 'connection reset';
      return answer;
    },
    async select<T>(query: string, values?: readonly SqlInput[]) {
      if (fault(query)) throw 'disk I/O error';
      return await db.select<T>(query, values);
    },
  };
}

describe('a restore whose database calls fail', () => {
  beforeEach(resetDatabase);

  const A = RESTORE_ABORTED_TEXT;
  const BATCH = /^BEGIN IMMEDIATE/;
  const FLAG_READ = /^SELECT value FROM app_settings/;
  const CHECK_BACKUP = '（違っていれば［設定とデータ］→［バックアップと復元］の「復元する前」の控えから戻せます）。';

  it.each<[string, Fault[], string, 'unchanged' | 'replaced', boolean]>([
    [
      'a column map cannot be read',
      [{ when: /^PRAGMA table_info\(companies\)/, mode: 'refuse' }],
      `今のデータベースの形を読めなかったため、${A}（disk I/O error）`,
      'unchanged',
      false,
    ],
    [
      'the links of a kept table cannot be read',
      [{ when: /^PRAGMA foreign_key_list/, mode: 'refuse' }],
      `今のデータベースの形を読めなかったため、${A}（disk I/O error）`,
      'unchanged',
      false,
    ],
    [
      'the flag cannot be written',
      [{ when: /^INSERT INTO app_settings/, mode: 'refuse' }],
      `復元の準備（目印の書き込み）ができなかったため、${A}（disk I/O error）`,
      'unchanged',
      false,
    ],
    [
      'the batch is refused',
      [{ when: BATCH, mode: 'refuse' }],
      '復元できませんでした。データは復元する前のままです（途中までの変更は取り消しました）。（disk I/O error）',
      'unchanged',
      false,
    ],
    [
      'the batch is refused and the flag cannot be read back',
      [
        { when: BATCH, mode: 'refuse' },
        { when: FLAG_READ, mode: 'refuse' },
      ],
      `復元できませんでした（disk I/O error）。データの状態を確かめられませんでした。Calverond を閉じて開き直し、データを確かめてください${CHECK_BACKUP}`,
      'unchanged',
      true,
    ],
    [
      'the batch commits but its answer is lost',
      [{ when: BATCH, mode: 'lose-answer' }],
      `復元の結果を確かめられませんでした（connection reset）。データを確かめてください${CHECK_BACKUP}`,
      'replaced',
      false,
    ],
  ])('%s: the one message that says so, and the data as it really is', async (_, faults, message, data, flagLeft) => {
    const db = await fresh.use();
    const before = await tableContents(db);
    const backup = JSON.parse(await dumpAllTables()).data;
    backup.companies[0].company_name = '戻した名前';
    // A table the backup lacks, so the links of a kept table are read.
    delete backup.pellumo_safety_photos;

    const result = await restoreBackup(backup, { db: faulty(db, faults) });

    expect(result).toMatchObject({ success: false, errors: [message] });
    const after = await tableContents(db);
    after.app_settings = after.app_settings.filter((r) => (r as { key: string }).key !== 'restore_in_progress');
    if (data === 'unchanged') expect(after).toEqual(before);
    else expect(after).toEqual({ ...before, companies: [{ ...(before.companies[0] as object), company_name: '戻した名前' }, ...before.companies.slice(1)] });
    // Only a flag that could not be read back stays, for the notice at the next start.
    expect(await getRestoreFlag()).toEqual(flagLeft ? expect.stringMatching(/^\d{4}-\d\d-\d\d \d\d:\d\d$/) : null);
    await db.execute("INSERT INTO custom_docs (title) VALUES ('after the failed restore')");
  });

  it('turns any other failure of the restore work into the refusal that changed nothing', async () => {
    const result = await runRestoreExclusive(() => Promise.reject(new Error('想定外')));
    expect(result).toEqual({
      success: false,
      tables: {},
      errors: [`復元できませんでした。${RESTORE_ABORTED_TEXT}（想定外）`],
      keptTables: [],
      orphansRemoved: {},
    });
  });
});

describe('restoring an automatic copy', () => {
  beforeEach(resetDatabase);

  it('brings back the data of the copy and keeps a copy of what it replaced', async () => {
    const db = await fresh.use();
    const before = await tableContents(db);
    const name = await saveBackupNow('delete-worker');
    await db.execute("INSERT INTO companies (company_name, representative) VALUES ('後から', 'x')");
    await db.execute('DELETE FROM qualifications');
    const result = await restoreFromBackupName(name);
    expect(result.success).toBe(true);
    expect(await tableContents(db)).toEqual(before);
    const copy = (await backupList()).find((b) => b.kind === 'before-restore');
    expect(copy).toBeDefined();
    expect(restoreResultMessage(result)).toMatchObject({
      type: 'success',
      message: expect.stringMatching(/^復元しました: 会社 2件、作業員 2件、資格 1件、工事 2件、/),
    });
  });

  it('answers the reading failure of a name the store refuses', async () => {
    const result = await restoreFromBackupName('../calverond.db');
    expect(result.success).toBe(false);
    expect(result.errors[0]).toBe(`復元できませんでした。${RESTORE_ABORTED_TEXT}（バックアップのファイル名が正しくありません（../calverond.db））`);
  });
});

describe('rows that carry fewer items than the table has', () => {
  beforeEach(resetDatabase);

  it('are inserted with the column defaults, and an id written as text becomes the number', async () => {
    const db = await fresh.use();
    const full = JSON.parse(await dumpAllTables()).data;
    const backup = { ...full, companies: [...full.companies, { id: '12', company_name: '項目の少ない会社', representative: '代表' }] };

    const result = await restoreFromText(backupOf(backup));

    expect(result.errors).toEqual([]);
    const [row] = await db.select<Record<string, unknown>>('SELECT * FROM companies WHERE id = 12');
    expect(row).toMatchObject({ id: 12, company_name: '項目の少ない会社', is_own_company: 0, fax: '', ccus_jigyousha_id: '' });
    expect(row.created_at).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  });
});

describe('a backup from an older version', () => {
  beforeEach(resetDatabase);

  it('keeps the hand-off tables and removes their rows that point to projects and companies the backup lacks', async () => {
    const db = await fresh.use();
    // A second project with its own hand-off rows; the backup knows only project 5 and company 1.
    await db.execute(
      "INSERT INTO projects (id, project_name) VALUES (7, '消える工事');\n" +
        "INSERT INTO pellumo_project_links (pellumo_uuid, project_id) VALUES ('u-7', 7);\n" +
        "INSERT INTO pellumo_safety_photos (handoff_id, item_id, project_id, scene, taken_at, attach_to, file_name, file_path, sha256, file_size) VALUES ('h-1', 'i-7', 7, 'KY', '2026-04-03', 'plan', 'c.jpg', '/x/c.jpg', 'ef', 30);\n" +
        "INSERT INTO pellumo_copies (handoff_id, item_id, worker_id, company_id, doc_type, taken_at, file_name, file_path, sha256, file_size) VALUES ('h-1', 'i-9', 11, 2, 'license', '2026-04-01', 'd.jpg', '/x/d.jpg', 'gh', 40)",
    );
    const full = JSON.parse(await dumpAllTables()).data;
    const old: Record<string, unknown> = {};
    for (const [table, rows] of Object.entries(full)) if (!table.startsWith('pellumo_')) old[table] = rows;
    old.projects = full.projects.filter((p: { id: number }) => p.id === 5);
    // Project ids as texts, as another program may have written them.
    old.projects = (old.projects as { id: number }[]).map((p) => ({ ...p, id: String(p.id) }));
    old.companies = full.companies.filter((c: { id: number }) => c.id === 1);
    old.workers = full.workers.filter((w: { company_id: number }) => w.company_id === 1);
    old.foreign_worker_info = [];
    old.project_companies = full.project_companies.filter((r: { company_id: number }) => r.company_id === 1);
    old.project_machines = [];
    old.submission_requests = [];
    old.request_items = [];
    old.request_reminders = [];
    old.project_chemicals = [];
    const handoffBefore = await tableContents(db, ['pellumo_handoffs']);

    const result = await restoreFromText(backupOf(old));

    expect(result.errors).toEqual([]);
    expect(result.success).toBe(true);
    expect(result.keptTables).toEqual(['pellumo_handoffs', 'pellumo_project_links', 'pellumo_copies', 'pellumo_safety_photos']);
    expect(result.orphansRemoved).toEqual({ pellumo_project_links: 1, pellumo_copies: 1, pellumo_safety_photos: 1 });
    expect(await db.select('SELECT pellumo_uuid FROM pellumo_project_links')).toEqual([{ pellumo_uuid: 'u-5' }]);
    expect(await db.select('SELECT item_id FROM pellumo_safety_photos')).toEqual([{ item_id: 'i-2' }]);
    expect(await db.select('SELECT item_id FROM pellumo_copies')).toEqual([{ item_id: 'i-1' }]);
    expect(await tableContents(db, ['pellumo_handoffs'])).toEqual(handoffBefore);
    expect(await db.select('SELECT id FROM projects')).toEqual([{ id: 5 }]);
    expect(restoreResultMessage(result)).toEqual({
      message: expect.stringMatching(/^復元しました: 会社 1件、作業員 1件、資格 1件、工事 1件、/),
      type: 'warning',
      details: [
        '今のままにした表（このバックアップに入っていないため、入れ替えていません）: Pellumoの受領記録・Pellumoの工事対応表・Pellumoから受け取った書類の写し・Pellumoから受け取った安全写真。古い版のバックアップには、あとから増えた表が入っていません。',
        '今のままにした表のうち、戻した後には無い工事などにつながっていた記録を消しました: Pellumoの工事対応表 1件、Pellumoから受け取った書類の写し 1件、Pellumoから受け取った安全写真 1件（消す前の状態は［バックアップと復元］の「復元する前」から戻せます）。',
      ],
    });
  });

  it("keeps request records only where a request or the prime contractor's own project still owns them", async () => {
    const db = await fresh.use();
    await db.execute(
      "INSERT INTO request_items (request_id, item_key) VALUES ('prime-6', 'a'), ('gone', 'b');\n" +
        "INSERT INTO request_attachments (request_id, doc_key) VALUES ('prime-6', 'x'), ('prime-6', 'y')",
    );
    const full = JSON.parse(await dumpAllTables()).data;
    const old = { ...full };
    delete old.request_items;
    delete old.request_attachments;
    delete old.request_reminders;
    old.projects = full.projects.filter((p: { id: number }) => p.id === 5);
    for (const t of ['project_chemicals']) old[t] = [];

    const result = await restoreFromText(backupOf(old));

    expect(result.success).toBe(true);
    expect(result.keptTables).toEqual(['request_attachments', 'request_items', 'request_reminders']);
    // prime-6 lost its project, "gone" never had a request; prime-5 and req-5-2 stay.
    expect(result.orphansRemoved).toEqual({ request_attachments: 2, request_items: 2 });
    expect(await db.select('SELECT request_id, item_key FROM request_items ORDER BY id')).toEqual([{ request_id: 'req-5-2', item_key: 'roster' }]);
    expect(await db.select('SELECT request_id FROM request_attachments')).toEqual([{ request_id: 'prime-5' }]);
    expect(await db.select('SELECT request_id FROM request_reminders')).toEqual([{ request_id: 'req-5-2' }]);
  });
});
