// The backup-first rule, the daily copy and the manual backup file, against
// the real backup store.
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ExclusiveBusyError, runExclusive } from '../../core/exclusive';
import { todayIso } from '../dates';
import { exportBackupFile, runDailyBackup, saveBackupNow, withBackupFirst } from './backup';
import { backupList } from './backup_store';
import { dumpAllTables } from './dump';
import { importBackupFile } from './restore';
import { hostPath } from '../../../tests/host/testhost';
import { queueDialogAnswers, startFreshHost, type FreshHost } from './testing/host';
import { seedVariedRows, tableContents } from './testing/seed';

let fresh: FreshHost;
let backups: string;
beforeAll(async () => {
  fresh = await startFreshHost();
  backups = join(fresh.host.appData, 'backups');
  await seedVariedRows(fresh.db);
  await fresh.db.execute("DELETE FROM app_settings WHERE key = 'restore_in_progress'");
});
afterAll(async () => {
  await fresh?.stop();
});
beforeEach(async () => {
  await fresh.use();
  rmSync(backups, { recursive: true, force: true });
});

/** Holds an exclusive operation open until the returned function is called. */
function holdExclusive(label: string): { release: () => Promise<void> } {
  let done!: () => void;
  const running = runExclusive(label, () => new Promise<void>((r) => (done = r)));
  return {
    async release() {
      done();
      await running;
    },
  };
}

describe('withBackupFirst', () => {
  it('runs the operation only once its copy is on disk', async () => {
    const seen: string[][] = [];
    const answer = await withBackupFirst('delete-worker', async () => {
      seen.push(readdirSync(backups));
      return 'done';
    });
    expect(answer).toBe('done');
    expect(seen).toHaveLength(1);
    expect(seen[0]).toEqual([expect.stringMatching(/^before-delete-worker_\d{4}-\d\d-\d\d_\d{9}\.json$/)]);
    const saved = JSON.parse(readFileSync(join(backups, seen[0][0]), 'utf8'));
    expect(saved.data.companies).toHaveLength(2);
  });

  it('does not run the operation when the store refuses, and says why', async () => {
    // A file where the folder should be: the store cannot create its folder.
    mkdirSync(fresh.host.appData, { recursive: true });
    writeFileSync(backups, 'not a folder');
    let ran = false;
    const attempt = withBackupFirst('delete-company', async () => {
      ran = true;
    });
    await expect(attempt).rejects.toThrow(
      /^操作の前の控え（自動バックアップ）を保存できなかったため、実行していません（バックアップのフォルダを作れません（.+）$/,
    );
    expect(ran).toBe(false);
  });

  it("refuses with the running operation's message while an exclusive operation runs, saving nothing", async () => {
    const held = holdExclusive('データの復元');
    let ran = false;
    try {
      const attempt = withBackupFirst('delete-worker', async () => {
        ran = true;
      });
      await expect(attempt).rejects.toBeInstanceOf(ExclusiveBusyError);
      await expect(attempt).rejects.toThrow('「データの復元」の最中です。終わってからもう一度操作してください。');
      // The copy of the restore itself is still allowed.
      expect(await saveBackupNow('restore')).toMatch(/^before-restore_/);
    } finally {
      await held.release();
    }
    expect(ran).toBe(false);
    expect((await backupList()).map((b) => b.kind)).toEqual(['before-restore']);
  });
});

describe('runDailyBackup', () => {
  it("saves today's compact copy once and then answers that it exists", async () => {
    expect(await runDailyBackup()).toBe('saved');
    const file = join(backups, `daily_${todayIso()}.json`);
    expect(existsSync(file)).toBe(true);
    const text = readFileSync(file, 'utf8');
    expect(text).not.toContain('\n');
    expect(JSON.parse(text).data.projects).toHaveLength(2);
    expect(await runDailyBackup()).toBe('exists');
    expect(readFileSync(file, 'utf8')).toBe(text);
  });
});

describe('the manual backup file', () => {
  it('writes the indented dump where the user chose, and nothing when cancelled', async () => {
    const target = join(fresh.host.home, 'Documents', 'mine.json');
    mkdirSync(join(fresh.host.home, 'Documents'), { recursive: true });
    await queueDialogAnswers(fresh.host, [null, target]);
    expect(await exportBackupFile()).toBeNull();
    expect(existsSync(target)).toBe(false);

    expect(await exportBackupFile()).toBe(hostPath(target));
    const text = readFileSync(target, 'utf8');
    expect(text.split('\n')[1]).toBe('  "version": "1.1.0",');
    const { exported_at: _a, ...written } = JSON.parse(text);
    const { exported_at: _b, ...dumped } = JSON.parse(await dumpAllTables());
    expect(written).toEqual(dumped);
  });

  it('restores from a chosen file after saving a copy of what it replaces', async () => {
    const db = fresh.db;
    const source = join(fresh.host.home, 'Documents', 'restore-me.json');
    mkdirSync(join(fresh.host.home, 'Documents'), { recursive: true });
    const before = await tableContents(db);
    writeFileSync(source, await dumpAllTables(true));
    await db.execute("UPDATE companies SET company_name = '書き換えた'");

    await queueDialogAnswers(fresh.host, [null]);
    expect(await importBackupFile()).toBeNull();
    expect(await backupList()).toEqual([]);

    await queueDialogAnswers(fresh.host, [source]);
    const result = await importBackupFile();
    expect(result?.success).toBe(true);
    expect(await tableContents(db)).toEqual(before);
    const copies = await backupList();
    expect(copies.map((c) => c.kind)).toEqual(['before-restore']);
  });
});
