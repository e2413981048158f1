// The shared company-profile store against real test hosts: two installations
// (own homes, one shared folder from OBRIVAN_SHARED_DIR) and the default folder.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { dataHomeOf, startTestHost, type TestHost } from '../../tests/host/testhost';
import { fsClientFor, type FsClient } from '../host/fs';
import { invoke } from '../host/invoke';
import { saveProfileWithImages } from './own_profile_store';
import { ProfileError } from './profile_error';
import {
  ConflictError,
  emptyCompanyProfile,
  emptyProfileDocument,
  profileFileStore,
  readProfile,
  saveProfile,
  type Obj,
  type ProfileFileStore,
  type SaveResult,
  type StoreTiming,
} from './profile_store';
import type { SharedDirState } from './shared_dir';

const NOW = '2026-05-10T09:30:00+09:00';
const root = mkdtempSync(join(tmpdir(), 'calverond-profile-'));
const shared = join(root, '共有');
let a: TestHost;
let b: TestHost;

async function stateOf(host: TestHost): Promise<SharedDirState> {
  return await invoke<SharedDirState>('get_shared_dir', {}, { endpoint: host });
}

/** Sleeps recorded, not waited. */
function fakeTiming(): StoreTiming & { slept: number[] } {
  let clock = 1_000_000;
  const slept: number[] = [];
  return {
    slept,
    sleep: async (ms) => {
      slept.push(ms);
      clock += ms;
    },
    nowMs: () => clock,
  };
}

/**
 * Real sleeps on a clock that stands still: a writer waits for the lock for as
 * long as the other holds it. The lock's time limit counts wall-clock time, so
 * with the real clock a loser on a slow or loaded machine (a save under Wine
 * can hold the lock for seconds) gets the busy text instead of the revision
 * check's answer, and the test would measure the machine. The busy text after
 * a whole wait has its own test on the recorded clock below; a lock that is
 * never released shows as a hang, which the suite's scaled limit catches.
 */
function patientTiming(): StoreTiming {
  return { sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)), nowMs: () => 1_000_000 };
}

/** The operation failing with the given texts first, then doing its work. */
function failingFirst<A extends unknown[]>(failures: readonly string[], real: (...args: A) => Promise<void>): (...args: A) => Promise<void> {
  let calls = 0;
  return async (...args) => {
    calls += 1;
    if (calls <= failures.length) throw failures[calls - 1];
    await real(...args);
  };
}

async function storeOf(host: TestHost, timing?: StoreTiming): Promise<ProfileFileStore> {
  return profileFileStore(await stateOf(host), fsClientFor(host), timing);
}

function docWith(name: string, extra: Obj = {}): Obj {
  const p = emptyCompanyProfile('p1');
  (p.basic as Obj).name = name;
  return { ...emptyProfileDocument(), defaultProfileId: 'p1', profiles: [{ ...p, ...extra }] };
}

function file(name: string): string {
  return join(shared, name);
}

function clearShared(): void {
  rmSync(shared, { recursive: true, force: true });
}

function py(script: string, ...args: string[]): string {
  return execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' });
}

beforeAll(async () => {
  a = await startTestHost({ env: { OBRIVAN_SHARED_DIR: shared } });
  b = await startTestHost({ env: { OBRIVAN_SHARED_DIR: shared } });
});

afterAll(async () => {
  await a?.stop();
  await b?.stop();
  rmSync(root, { recursive: true, force: true });
});

beforeEach(clearShared);

describe('saving and reading the file', () => {
  it('first save creates the folder, revision 1, no .bak, a history line of additions; the file as python reads it', async () => {
    const store = await storeOf(a);
    const saved = await saveProfile(store, docWith('基礎工業株式会社'), 0, 'Calverond 1.0.0', { now: NOW });
    expect(saved.revision).toBe(1);
    expect(existsSync(file('company-profile.json.bak'))).toBe(false);
    const text = readFileSync(file('company-profile.json'), 'utf8');
    expect(text.endsWith('}\n')).toBe(true);
    const checked = JSON.parse(
      py(
        `import json,sys
t=open(sys.argv[1],encoding='utf-8').read()
d=json.loads(t,object_pairs_hook=lambda p:p)
print(json.dumps({"keys":[k for k,_ in d],"indent":t.split("\\n")[1][:4]}))`,
        file('company-profile.json'),
      ),
    );
    expect(checked.keys).toEqual(['format', 'formatVersion', 'revision', 'updatedAt', 'updatedBy', 'defaultProfileId', 'profiles']);
    expect(checked.indent).toBe('  "f');
    const lines = readFileSync(file('history/2026-05.jsonl'), 'utf8').split('\n');
    expect(lines).toHaveLength(2);
    const entry = JSON.parse(lines[0]);
    expect(Object.keys(entry)).toEqual(['at', 'by', 'revisionFrom', 'revisionTo', 'changes']);
    expect(entry.changes).toContainEqual({ path: 'profiles[p1]', op: 'added' });
    expect(entry.changes.some((c: { op: string }) => c.op === 'removed')).toBe(false);
    expect(readdirSync(shared).sort()).toEqual(['company-profile.json', 'history']);
  });

  it('keeps unknown members in their order after the header, and writes no history for an unchanged save', async () => {
    const store = await storeOf(a);
    const doc = { zeta: 1, ...docWith('甲', { futureMember: { x: [1] } }), alpha: 'keep' };
    const first = await saveProfile(store, doc, 0, 'Calverond 1.0.0', { now: NOW });
    const keys = Object.keys(JSON.parse(readFileSync(file('company-profile.json'), 'utf8')));
    expect(keys).toEqual(['format', 'formatVersion', 'revision', 'updatedAt', 'updatedBy', 'zeta', 'defaultProfileId', 'profiles', 'alpha']);
    const second = await saveProfile(store, first.document, 1, 'Calverond 1.0.0', { now: '2026-05-11T10:00:00+09:00' });
    expect(second.historyEntry).toBeNull();
    expect(readFileSync(file('history/2026-05.jsonl'), 'utf8').trim().split('\n')).toHaveLength(1);
    expect((await readProfile(store)).document.profiles).toEqual([expect.objectContaining({ futureMember: { x: [1] } })]);
    expect(readFileSync(file('company-profile.json.bak'), 'utf8')).toContain('"revision": 1');
  });

  it('masks account numbers in the history to their last four digits', async () => {
    const store = await storeOf(a);
    const account = {
      id: 'b1',
      bankName: '見本銀行',
      bankCode: '0001',
      branchName: '本店',
      branchCode: '001',
      accountType: 'ordinary',
      accountNumber: '1234567',
      holderKana: 'ﾐﾎﾝ',
      isDefault: true,
    };
    await saveProfile(store, docWith('甲', { bankAccounts: [account] }), 0, 'Calverond 1.0.0', { now: NOW });
    const history = readFileSync(file('history/2026-05.jsonl'), 'utf8');
    expect(history).not.toContain('1234567');
    const masked = JSON.parse(
      py(
        `import json,sys
print(json.dumps(json.loads(open(sys.argv[1]).readline())["bankAccounts"]))`,
        file('history/2026-05.jsonl'),
      ),
    );
    expect(masked[0].after[0].accountNumberLast4).toBe('4567');
  });

  // Files another product (or damage) left: what reading answers, and what a save then does.
  const FILES: {
    name: string;
    main: string | Buffer | null;
    bak?: string;
    status: string;
    revision: number;
    readOnly?: boolean;
    save?: 'ok' | 'E_NEWER_FORMAT';
  }[] = [
    { name: 'byte-order mark', main: '\uFEFF' + JSON.stringify({ ...docWith('甲'), revision: 3 }), status: 'ok', revision: 3, save: 'ok' },
    {
      name: 'invalid UTF-8 (never read with replacement characters)',
      main: Buffer.concat([
        Buffer.from('{"format":"obrivan-company-profile","formatVersion":1,"revision":2,"profiles":[],"x":"'),
        Buffer.from([0xff, 0xfe]),
        Buffer.from('"}'),
      ]),
      status: 'corrupt',
      revision: 0,
      save: 'ok',
    },
    { name: 'not JSON', main: '{"format":', status: 'corrupt', revision: 0, save: 'ok' },
    { name: 'another format', main: JSON.stringify({ ...docWith('甲'), format: 'other' }), status: 'corrupt', revision: 0, save: 'ok' },
    { name: 'a revision that is not whole', main: JSON.stringify({ ...docWith('甲'), revision: 1.5 }), status: 'corrupt', revision: 0, save: 'ok' },
    { name: 'damaged main, good .bak', main: 'garbage', bak: JSON.stringify({ ...docWith('乙'), revision: 5 }), status: 'recovered', revision: 5, save: 'ok' },
    {
      name: 'formatVersion 2',
      main: JSON.stringify({ ...docWith('甲'), formatVersion: 2, revision: 4 }),
      status: 'ok',
      revision: 4,
      readOnly: true,
      save: 'E_NEWER_FORMAT',
    },
    { name: 'no file', main: null, status: 'missing', revision: 0, save: 'ok' },
  ];
  it.each(FILES)('$name', async ({ main, bak, status, revision, readOnly, save }) => {
    mkdirSync(shared, { recursive: true });
    if (main !== null) writeFileSync(file('company-profile.json'), main);
    if (bak) writeFileSync(file('company-profile.json.bak'), bak);
    const store = await storeOf(a);
    const read = await readProfile(store);
    expect([read.status, read.revision, read.readOnly]).toEqual([status, revision, readOnly ?? false]);
    const before = main === null ? null : readFileSync(file('company-profile.json'));
    const attempt = saveProfile(store, docWith('丙'), revision, 'Calverond 1.0.0', { now: NOW });
    if (save === 'E_NEWER_FORMAT') {
      await expect(attempt).rejects.toMatchObject({ code: 'E_NEWER_FORMAT' });
      expect(readFileSync(file('company-profile.json'))).toEqual(before);
      return;
    }
    expect((await attempt).revision).toBe(revision + 1);
    const damaged = status === 'corrupt' || status === 'recovered';
    if (damaged) expect(readFileSync(file('company-profile.json.corrupt'))).toEqual(before);
    else expect(existsSync(file('company-profile.json.corrupt'))).toBe(false);
    expect(readdirSync(shared).filter((n) => n.includes('.tmp-') || n.endsWith('.lock'))).toEqual([]);
  });

  it('refuses a save from an old revision and writes nothing', async () => {
    const store = await storeOf(a);
    await saveProfile(store, docWith('甲'), 0, 'Calverond 1.0.0', { now: NOW });
    const before = readFileSync(file('company-profile.json'), 'utf8');
    const e = await saveProfile(store, docWith('乙'), 0, 'Calverond 1.0.0', { now: NOW }).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(ConflictError);
    expect(e).toMatchObject({
      expectedRevision: 0,
      currentRevision: 1,
      message: 'E_REVISION_CONFLICT: ほかの製品で自社情報が変更されました。読み直してから保存してください。',
    });
    expect(readFileSync(file('company-profile.json'), 'utf8')).toBe(before);
  });

  it('a validation error stops the save with its code and issues', async () => {
    const store = await storeOf(a);
    const e = (await saveProfile(store, docWith(''), 0, 'Calverond 1.0.0', { now: NOW }).catch((x: unknown) => x)) as ProfileError;
    expect(e.code).toBe('E_NAME_REQUIRED');
    expect(e.issues.length).toBeGreaterThan(0);
    expect(existsSync(shared)).toBe(false);
  });

  it('a failed append of the history is reported, the save stands', async () => {
    mkdirSync(shared, { recursive: true });
    writeFileSync(file('history'), 'a file where the folder belongs');
    const saved = await saveProfile(await storeOf(a), docWith('甲'), 0, 'Calverond 1.0.0', { now: NOW });
    expect(saved.revision).toBe(1);
    expect(saved.historyError).toMatch(/history/);
  });

  it('a save whose rename fails keeps the quarantined main file in place and leaves no temporary file', async () => {
    mkdirSync(shared, { recursive: true });
    writeFileSync(file('company-profile.json'), 'garbage');
    // A folder where the quarantine goes makes that rename fail.
    mkdirSync(file('company-profile.json.corrupt/x'), { recursive: true });
    const e = (await saveProfile(await storeOf(a), docWith('甲'), 0, 'Calverond 1.0.0', { now: NOW }).catch((x: unknown) => x)) as ProfileError;
    expect(e.code).toBe('E_IO');
    expect(e.message).toMatch(/^E_IO: 保存できませんでした: /);
    expect(readFileSync(file('company-profile.json'), 'utf8')).toBe('garbage');
    expect(readdirSync(shared).filter((n) => n.includes('.tmp-') || n.endsWith('.lock'))).toEqual([]);
  });
});

describe('images saved with the profile', () => {
  it('writes referenced new images, skips removed ones, refuses an existing name, and removes its images when the save fails', async () => {
    const store = await storeOf(a);
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const doc = docWith('甲', { assets: { sealRound: 'assets/seal-round-1.png', sealSquare: '', logo: '' } });
    const images = new Map([
      ['assets/seal-round-1.png', png],
      ['assets/dropped.png', png],
    ]);
    await saveProfileWithImages(store, doc, 0, images, 'Calverond 1.0.0', { now: NOW });
    expect(readdirSync(file('assets'))).toEqual(['seal-round-1.png']);
    await expect(saveProfileWithImages(store, doc, 1, new Map([['assets/seal-round-1.png', png]]), 'Calverond 1.0.0')).rejects.toThrow(
      '同名の画像が既にあります。選び直してください',
    );
    const doc2 = docWith('', { assets: { sealRound: 'assets/seal-round-2.png', sealSquare: '', logo: '' } });
    await expect(saveProfileWithImages(store, doc2, 1, new Map([['assets/seal-round-2.png', png]]), 'Calverond 1.0.0')).rejects.toMatchObject({
      code: 'E_NAME_REQUIRED',
    });
    expect(readdirSync(file('assets'))).toEqual(['seal-round-1.png']);
  });
});

describe('two installations on one shared folder', () => {
  it('30 rounds of simultaneous saves from one revision: one winner each round, consecutive history, nothing left behind', async () => {
    const sa = await storeOf(a, patientTiming());
    const sb = await storeOf(b, patientTiming());
    let current = await saveProfile(sa, docWith('始まり'), 0, 'Calverond A', { now: NOW });
    for (let round = 0; round < 30; round++) {
      const n = current.revision;
      const results = await Promise.allSettled([
        saveProfile(sa, docWith(`A${round}`), n, 'Calverond A', { now: NOW }),
        saveProfile(sb, docWith(`B${round}`), n, 'Calverond B', { now: NOW }),
      ]);
      const won = results.filter((r) => r.status === 'fulfilled');
      const lost = results.filter((r) => r.status === 'rejected');
      expect(won).toHaveLength(1);
      expect(lost).toHaveLength(1);
      const reason = lost[0].reason;
      expect(reason).toBeInstanceOf(ConflictError);
      expect([reason.expectedRevision, reason.currentRevision]).toEqual([n, n + 1]);
      current = won[0].value;
      const winner = results[0].status === 'fulfilled' ? 'A' : 'B';
      const onDisk = JSON.parse(readFileSync(file('company-profile.json'), 'utf8'));
      expect(onDisk.revision).toBe(n + 1);
      expect(onDisk.profiles[0].basic.name).toBe(`${winner}${round}`);
      expect(onDisk.updatedBy).toBe(`Calverond ${winner}`);
      expect(JSON.parse(readFileSync(file('company-profile.json.bak'), 'utf8')).revision).toBe(n);
    }
    const lines = readFileSync(file('history/2026-05.jsonl'), 'utf8')
      .trim()
      .split('\n')
      .map((l) => JSON.parse(l));
    expect(lines.map((l) => l.revisionTo)).toEqual(Array.from({ length: 31 }, (_, i) => i + 1));
    expect(lines.every((l, i) => l.revisionFrom === i)).toBe(true);
    expect(readdirSync(shared).filter((n) => n.includes('.tmp-') || n.includes('.lock'))).toEqual([]);
  });

  it('a save paused after its re-read still lets only one win; the loser reloads and saves N+2', async () => {
    const sa = await storeOf(a, patientTiming());
    const sb = await storeOf(b, patientTiming());
    await saveProfile(sa, docWith('始まり'), 0, 'Calverond A', { now: NOW });
    // B starts while A holds the lock after its re-read; A goes on once B has found the lock taken.
    let lockSeenByB!: () => void;
    const bFoundTheLock = new Promise<void>((resolve) => (lockSeenByB = resolve));
    const watchedB: ProfileFileStore = {
      ...sb,
      async mkdirExclusive(name) {
        const made = await sb.mkdirExclusive(name);
        if (!made) lockSeenByB();
        return made;
      },
    };
    let fast: Promise<SaveResult> | undefined;
    const slow = saveProfile(sa, docWith('遅いA'), 1, 'Calverond A', {
      now: NOW,
      afterReread: async () => {
        fast = saveProfile(watchedB, docWith('速いB'), 1, 'Calverond B', { now: NOW });
        await Promise.race([bFoundTheLock, fast.catch(() => undefined)]);
      },
    });
    const [rs] = await Promise.allSettled([slow]);
    expect(rs.status).toBe('fulfilled');
    expect(fast).toBeDefined();
    const [rf] = await Promise.allSettled([fast!]);
    expect(rf.status === 'rejected' && rf.reason instanceof ConflictError).toBe(true);
    const reread = await readProfile(sb);
    expect(reread.revision).toBe(2);
    expect((await saveProfile(sb, docWith('速いB'), reread.revision, 'Calverond B', { now: NOW })).revision).toBe(3);
  });

  it('a lock left behind does not block: an old owner record at once, no owner record after one wait', async () => {
    mkdirSync(file('company-profile.json.lock'), { recursive: true });
    writeFileSync(file('company-profile.json.lock/owner.json'), JSON.stringify({ by: 'gone', at: 1 }));
    const t1 = fakeTiming();
    expect((await saveProfile(await storeOf(a, t1), docWith('甲'), 0, 'Calverond A', { now: NOW })).revision).toBe(1);
    expect(t1.slept).toEqual([]);
    mkdirSync(file('company-profile.json.lock'), { recursive: true });
    const t2 = fakeTiming();
    expect((await saveProfile(await storeOf(a, t2), docWith('乙'), 1, 'Calverond A', { now: NOW })).revision).toBe(2);
    expect(t2.slept.reduce((s, x) => s + x, 0)).toBe(5000);
    expect(existsSync(file('company-profile.json.lock'))).toBe(false);
  });

  it('a live lock held over the whole wait refuses with the busy text', async () => {
    mkdirSync(file('company-profile.json.lock'), { recursive: true });
    const t = fakeTiming();
    writeFileSync(file('company-profile.json.lock/owner.json'), JSON.stringify({ by: 'other', at: t.nowMs() }));
    const e = await saveProfile(await storeOf(a, t), docWith('甲'), 0, 'Calverond A', { now: NOW }).catch((x: unknown) => x);
    expect(e).toMatchObject({ code: 'E_IO', message: 'E_IO: ほかの製品が自社情報を保存しています。少し待ってからもう一度保存してください。' });
    expect(existsSync(file('company-profile.json'))).toBe(false);
  });

  it('a writer ignoring the lock between the publish and the check: ConflictError and no history line', async () => {
    const sa = await storeOf(a);
    await saveProfile(sa, docWith('始まり'), 0, 'Calverond A', { now: NOW });
    // A rogue writer replaces the file with revision 2 right after our rename.
    const rogue: ProfileFileStore = {
      ...sa,
      async rename(from, to) {
        await sa.rename(from, to);
        if (to === 'company-profile.json' && from.includes('.tmp-')) {
          writeFileSync(file('company-profile.json'), JSON.stringify({ ...docWith('無視した製品'), revision: 2 }, null, 2) + '\n');
        }
      },
    };
    await expect(saveProfile(rogue, docWith('甲'), 1, 'Calverond A', { now: NOW })).rejects.toMatchObject({ expectedRevision: 1, currentRevision: 2 });
    expect(readFileSync(file('history/2026-05.jsonl'), 'utf8').trim().split('\n')).toHaveLength(1);
  });
});

describe('renames and removals retried while another process holds the file', () => {
  const cases = [
    ['os error 32 twice, then success', ['failed (os error 32)', 'failed (os error 32)'], [50, 100], true],
    ['EBUSY as a word', ['EBUSY: resource busy'], [50], true],
    ['os error 320 is not a sharing violation', ['failed (os error 320)'], [], false],
    ['six failures', Array(6).fill('Access is denied. (os error 5)'), [50, 100, 150, 200, 250], false],
  ] as const;
  it.each((['rename', 'remove'] as const).flatMap((op) => cases.map((c) => [op, ...c] as const)))('%s: %s', async (op, _label, failures, waits, succeeds) => {
    const t = fakeTiming();
    const fs = fsClientFor(a);
    const flaky: FsClient = op === 'rename' ? { ...fs, rename: failingFirst(failures, fs.rename) } : { ...fs, remove: failingFirst(failures, fs.remove) };
    mkdirSync(shared, { recursive: true });
    writeFileSync(file('x'), 'x');
    const store = profileFileStore(await stateOf(a), flaky, t);
    const attempt = op === 'rename' ? store.rename('x', 'y') : store.remove('x');
    if (succeeds) await attempt;
    else await expect(attempt).rejects.toBeDefined();
    expect(t.slept).toEqual(waits);
    expect(existsSync(file('x'))).toBe(!succeeds);
  });

  it('a save whose lock release meets a reader of the owner record leaves no lock behind', async () => {
    // On Windows the other writer, polling for the lock, may hold owner.json
    // open for reading just when this writer removes it.
    const fs = fsClientFor(a);
    let refused = 0;
    const busyOwner: FsClient = {
      ...fs,
      remove: async (path, o) => {
        if (path.endsWith('company-profile.json.lock/owner.json') && refused === 0) {
          refused += 1;
          throw `failed to remove ${path}: The process cannot access the file because it is being used by another process. (os error 32)`;
        }
        await fs.remove(path, o);
      },
    };
    const store = profileFileStore(await stateOf(a), busyOwner, fakeTiming());
    expect((await saveProfile(store, docWith('甲'), 0, 'Calverond A', { now: NOW })).revision).toBe(1);
    expect(refused).toBe(1);
    expect(existsSync(file('company-profile.json.lock'))).toBe(false);
    const t = fakeTiming();
    expect((await saveProfile(await storeOf(b, t), docWith('乙'), 1, 'Calverond B', { now: NOW })).revision).toBe(2);
    expect(t.slept).toEqual([]);
  });
});

describe('the default shared folder', () => {
  it('lives in Obrivan/Shared under the data folder', async () => {
    const host = inject('host');
    const endpoint = { base: host.base, token: host.token };
    const state = await invoke<SharedDirState>('get_shared_dir', {}, { endpoint });
    expect(state.path).toBeNull();
    const store = profileFileStore(state, fsClientFor(endpoint));
    expect(store.describe()).toBe('$DATA/Obrivan/Shared');
    const read = await readProfile(store);
    await saveProfile(store, docWith('既定'), read.revision, 'Calverond 1.0.0', { now: NOW });
    expect(existsSync(join(dataHomeOf(host.home), 'Obrivan', 'Shared', 'company-profile.json'))).toBe(true);
  });
});
