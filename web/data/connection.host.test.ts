// Work that spans many calls as one transaction, on a real test host: the
// table is read back with the sqlite3 CLI on the database file.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb, inOneTransaction, runBatch, undoOnFailure, UndoIncompleteError } from './connection';
import { useOwnHostForFile } from './testing/hosts';

const host = useOwnHostForFile();

function cli(query: string): string {
  return execFileSync('sqlite3', [join(host.appData, 'calverond.db'), query], { encoding: 'utf8' }).trim();
}

const rows = () => cli('SELECT name FROM held_probe ORDER BY id');

async function insert(name: string): Promise<number> {
  const db = await getDb();
  return (await db.execute('INSERT INTO held_probe (name) VALUES ($1)', [name])).lastInsertId;
}

beforeAll(async () => {
  await getDb();
  cli("CREATE TABLE held_probe (id INTEGER PRIMARY KEY, name TEXT NOT NULL CHECK (name != 'refused'))");
});

describe('inOneTransaction', () => {
  it('lets its reads see its writes, answers their ids and counts, and commits them together at the end', async () => {
    cli('DELETE FROM held_probe');
    const seen = await inOneTransaction(async () => {
      const first = await insert('一');
      await runBatch(
        await getDb(),
        ['INSERT OR ROLLBACK INTO held_probe (name) VALUES ($1)', 'INSERT OR ROLLBACK INTO held_probe (name) VALUES ($2)'],
        ['二', '三'],
      );
      const db = await getDb();
      const changed = await db.execute("UPDATE held_probe SET name = name || '!' WHERE id > $1", [first]);
      // Not yet in the file: the writes are held back until the end.
      expect(rows()).toBe('');
      return { first, changed: changed.rowsAffected, names: await db.select<{ name: string }>('SELECT name FROM held_probe ORDER BY id') };
    });
    expect(seen.changed).toBe(2);
    expect(seen.names.map((r) => r.name)).toEqual(['一', '二!', '三!']);
    expect(rows()).toBe('一\n二!\n三!');
    expect(cli(`SELECT name FROM held_probe WHERE id = ${seen.first}`)).toBe('一');
  });

  it.each([
    [
      'the work throws after writing',
      async () => {
        await insert('残らない');
        throw new Error('途中で失敗');
      },
      /途中で失敗/,
    ],
    [
      'a write is refused by the database',
      async () => {
        await insert('残らない');
        await insert('refused');
      },
      /CHECK constraint failed/,
    ],
  ])('keeps nothing when %s, and undoes the steps done outside the database', async (_name, work, message) => {
    cli("DELETE FROM held_probe; INSERT INTO held_probe (name) VALUES ('前から')");
    const undone: string[] = [];
    await expect(
      inOneTransaction(async () => {
        undoOnFailure('a.pdf', async () => {
          undone.push('a.pdf');
        });
        await work();
      }),
    ).rejects.toThrow(message);
    expect(rows()).toBe('前から');
    expect(undone).toEqual(['a.pdf']);
  });

  it('drops only the writes of an inner part that fails; the outer one commits the rest', async () => {
    cli('DELETE FROM held_probe');
    await inOneTransaction(async () => {
      await insert('外');
      await expect(
        inOneTransaction(async () => {
          await insert('内');
          throw new Error('内側の失敗');
        }),
      ).rejects.toThrow('内側の失敗');
      const db = await getDb();
      expect((await db.select<{ name: string }>('SELECT name FROM held_probe')).map((r) => r.name)).toEqual(['外']);
    });
    expect(rows()).toBe('外');
  });

  it('names the outside steps it could not undo', async () => {
    cli('DELETE FROM held_probe');
    const failure = await inOneTransaction(async () => {
      undoOnFailure('消せる.pdf', async () => {});
      undoOnFailure('消せない.pdf', async () => {
        throw new Error('forbidden path');
      });
      await insert('残らない');
      throw new Error('途中で失敗');
    }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(UndoIncompleteError);
    expect((failure as UndoIncompleteError).message).toBe('途中で失敗');
    expect((failure as UndoIncompleteError).leftOver).toEqual(['消せない.pdf']);
    expect(rows()).toBe('');
  });

  it('writes straight through once it has ended', async () => {
    cli('DELETE FROM held_probe');
    await inOneTransaction(async () => {
      await insert('中');
    });
    await insert('後');
    expect(rows()).toBe('中\n後');
  });
});
